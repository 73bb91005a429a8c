// The library face of the engine: DELKOR and F5090 on the prepared tables,
// behind plain values.
#include "engine/rarovar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/prepared.h"
#include "engine/rules.h"

namespace rarovar {

namespace {

using namespace detail;

// A channel outside the 16-bit range is no channel at all; it is handed to
// the engine as 0, which the channel test refuses.
int16_t engine_channel(int channel) {
    return channel >= TV_CHANNEL_FIRST && channel <= FM_CHANNEL_LAST ? int16_t(channel) : int16_t(0);
}

// The engine's curve number, or one it refuses (BAD_CURVE, in the order of
// its argument tests) for a value that is none of the enumerators.
int16_t engine_curve(Curve curve) {
    switch (curve) {
    case Curve::F50_50: return CURVE_50_50;
    case Curve::F50_10: return CURVE_50_10;
    default: return -1;
    }
}

Answer refused(Code code) {
    Answer a;
    a.code = code;
    return a;
}

// The inputs the engine must not see: they would overflow its single-
// precision arithmetic, or are not numbers. Zero and negative powers and
// distances go through, for the engine's own codes.
bool out_of_range(const Station& s, int16_t SWITCH, double in) {
    if (!std::isfinite(s.erp_kw) || !std::isfinite(s.haat_m) || !std::isfinite(in)) return true;
    if (s.erp_kw > 0.0 && (s.erp_kw < ERP_KW_MIN || s.erp_kw > ERP_KW_MAX)) return true;
    if (SWITCH == FIND_FIELD) return in > 0.0 && (in < DISTANCE_KM_MIN || in > DISTANCE_KM_MAX);
    return in < FIELD_DBU_MIN || in > FIELD_DBU_MAX;
}

Answer call(const Station& s, Curve curve, int16_t SWITCH, double in) {
    if (out_of_range(s, SWITCH, in)) return refused(Code::OUT_OF_RANGE);
    const float ERP = s.erp_kw > 0.0 ? float(s.erp_kw) : s.erp_kw < 0.0 ? -1.0f : 0.0f;
    // Any height beyond these bounds is limited by the engine all the same;
    // the bound keeps the conversion to single precision in range.
    const float HAAT = float(std::clamp(s.haat_m, -1e6, 1e6));
    const int16_t CHANNEL = engine_channel(s.channel);
    const float IN = in > 0.0 || SWITCH == FIND_DISTANCE ? float(in) : in < 0.0 ? -1.0f : 0.0f;
    float FIELD = SWITCH == FIND_DISTANCE ? IN : 0.0f;
    float DISTANCE = SWITCH == FIND_FIELD ? IN : 0.0f;
    int16_t IERR = 0;
    bool complete = true;
    if (curve == Curve::F50_90) {
        prepared_f5090(ERP, HAAT, CHANNEL, FIELD, DISTANCE, SWITCH, IERR);
    } else if (SWITCH == FIND_FIELD) {
        prepared_field_at(ERP, HAAT, CHANNEL, DISTANCE, engine_curve(curve), FIELD, IERR);
    } else {
        complete = prepared_delkor(ERP, HAAT, CHANNEL, FIELD, DISTANCE, SWITCH, engine_curve(curve), IERR);
    }
    Answer a;
    a.code = Code(IERR);
    a.value = SWITCH == FIND_FIELD ? FIELD : DISTANCE;
    const bool not_found = SWITCH == FIND_DISTANCE && a.code == Code::BEYOND_CURVES && DISTANCE == 0.0f;
    a.answered = complete && !is_refusal(IERR) && !not_found;
    if (!a.answered) a.value = 0.0;
    return a;
}

}  // namespace

std::string_view message(Code code) {
    switch (code) {
    case Code::CURVES: return "";
    case Code::FREE_SPACE: return "free-space equation used to find the requested value";
    case Code::BEYOND_CURVES: return "distance exceeds the greatest value on the curves";
    case Code::BAD_CHANNEL: return "invalid channel number";
    case Code::BAD_CURVE: return "invalid curve selected";
    case Code::BAD_SWITCH: return "invalid switch value";
    case Code::BAD_ERP: return "ERP less than or equal to 0 kW";
    case Code::HAAT_RAISED: return "HAAT less than 30 m, set to 30 m";
    case Code::HAAT_LOWERED: return "HAAT exceeds 1600 m, set to 1600 m";
    case Code::BAD_DISTANCE: return "invalid distance for the field at a distance";
    case Code::OUT_OF_RANGE: return "input not a finite number or outside the range the engine takes";
    }
    return "unknown code";
}

// Flattened: the checks, the reading and the patch are one body, with no
// call between them but the table lookup.
[[gnu::flatten]] Answer field_at(const Station& station, Curve curve, double distance_km) {
    return call(station, curve, FIND_FIELD, distance_km);
}

Answer distance_to(const Station& station, Curve curve, double field_dbu) {
    return call(station, curve, FIND_DISTANCE, field_dbu);
}

std::optional<int> channel_for_mhz(double mhz) {
    if (!std::isfinite(mhz)) return std::nullopt;
    // FM, 87.9 to 107.9 MHz: a channel every 0.2 MHz, or none between them.
    // The band's ends are taken with the same tolerance as the raster, so
    // that 87.9 and 107.9 typed as decimals are the band's first and last.
    constexpr double RASTER_TOLERANCE = 1e-6;
    const double fm = (mhz - FM_FIRST_MHZ) / FM_STEP_MHZ;
    const int fm_channels = FM_CHANNEL_LAST - FM_CHANNEL_FIRST;
    if (fm > -RASTER_TOLERANCE && fm < fm_channels + RASTER_TOLERANCE) {
        const double n = std::round(fm);
        if (std::fabs(fm - n) < RASTER_TOLERANCE) return FM_CHANNEL_FIRST + int(n);
        return std::nullopt;
    }
    // TV channels, 6 MHz wide: 2-4 from 54 MHz, 5-6 from 76, 7-13 from 174,
    // 14-83 from 470.
    struct Block {
        double low;
        int first;
        int last;
    };
    const Block blocks[] = {
        {54.0, 2, 4}, {76.0, 5, 6}, {174.0, HIGH_VHF_FIRST, HIGH_VHF_LAST}, {470.0, UHF_FIRST, TV_CHANNEL_LAST}};
    for (const Block& b : blocks) {
        const double high = b.low + 6.0 * (b.last - b.first + 1);
        if (mhz >= b.low && mhz < high) return b.first + int((mhz - b.low) / 6.0);
    }
    return std::nullopt;
}

double dbu_from_mvm(double mv_per_m) { return 20.0 * std::log10(mv_per_m * 1000.0); }
double mvm_from_dbu(double dbu) { return std::pow(10.0, dbu / 20.0) / 1000.0; }
double km_from_mi(double mi) { return mi * 1.609344; }
double mi_from_km(double km) { return km / 1.609344; }
double kw_from_dbk(double dbk) { return std::pow(10.0, dbk / 10.0); }
double dbk_from_kw(double kw) { return 10.0 * std::log10(kw); }

}  // namespace rarovar
