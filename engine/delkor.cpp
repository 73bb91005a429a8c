// DELKOR: argument tests, the field at a distance and the distance to a
// field, read from the curve tables through ITPLBV.
#include "engine/delkor.h"

#include <cmath>

#include "runtime/checked_math.h"
#include "runtime/format.h"
#include "engine/curve_tables.h"
#include "engine/working_tables.h"
#include "interp/itplbv.h"

using rarovar::checked_div;
using rarovar::checked_log10;
using rarovar::checked_pow;
using rarovar::checked_sqrt;
using rarovar::write_formatted;

int16_t band_of(int16_t CHANNEL) {
    if (CHANNEL >= 7 && CHANNEL <= 13) return BAND_HIGH_VHF;
    if (CHANNEL >= 14 && CHANNEL <= 83) return BAND_UHF;
    return BAND_LOW_VHF_FM;  // 2 to 6, and the FM channels 200 to 300
}

void read_table(int16_t band, int16_t curve, int16_t N, const float* U, const float* V, float* W) {
    constexpr int16_t IU = 1;  // the console, where ITPLBV writes its reports
    const WorkingTable T = working_table(band, curve);
    ITPLBV(IU, T.LX, NHGT, T.X, HGRID, T.Z, N, U, V, W);
}

namespace {

constexpr int16_t NSWEEP = 201;

// Working storage of the distance search: one sweep of 201 points, reused
// by every call.
float SWEEPD[NSWEEP];
float SWEEPH[NSWEEP];
float SWEEPF[NSWEEP];

// A power of ten is computed as exp(y ln 10) in single precision, which
// overflows once y ln 10 passes ln(FLT_MAX) = 88.7228. Below this bound
// 10^y is safely representable.
constexpr float LN_POW_LIMIT = 88.72f;
// The common logarithm of the smallest normal single-precision value
// (1.1755e-38), rounded up: a distance below it is returned as 0.
constexpr float LOG10_SMALLEST = -37.9f;

void field_at_distance(float ERPDB, float HAATC, int16_t band, float& FIELD, float DISTANCE,
                       int16_t CURVE, int16_t& IERR) {
    if (DISTANCE < 1.5f) {
        FIELD = 106.92f - 20.0f * checked_log10(DISTANCE, 0x0202) + ERPDB;
        IERR = 1;
        return;
    }
    if ((CURVE == 0 && DISTANCE > 300.0f) || (CURVE == 1 && DISTANCE > 500.0f)) IERR = 2;
    // F(50,10) requests close to the station are served from F(50,50).
    const int16_t ICURVE = (CURVE == 1 && DISTANCE >= 15.0f) ? 1 : 0;
    float W = 0.0f;
    read_table(band, ICURVE, 1, &DISTANCE, &HAATC, &W);
    FIELD = W + ERPDB;
}

}  // namespace

// 0.007014271 * sqrt(ERP * 1000) / E with E = 1e-6 * 10^(FIELD / 20) V/m.
// A field so strong that 10^(FIELD / 20) would overflow (above about
// 770.6 dBu) is answered through the logarithm of the same formula,
// log10 d = log10(0.007014271 * sqrt(ERP * 1000)) - (FIELD / 20 - 6),
// and a distance too small for a normal single-precision value is 0.
float free_space_distance(float ERP, float FIELD) {
    const float ROOTP = checked_sqrt(ERP * 1000.0f, 0x0203);
    const float Y = FIELD / 20.0f;
    if (Y * std::log(10.0f) < LN_POW_LIMIT) {
        const float E = 1e-6f * checked_pow(10.0f, Y, 0x0204);
        return checked_div(0.007014271f * ROOTP, E, 0x0205);
    }
    const float LOGD = checked_log10(0.007014271f * ROOTP, 0x0206) - (Y - 6.0f);
    if (LOGD < LOG10_SMALLEST) return 0.0f;
    return checked_pow(10.0f, LOGD, 0x0207);
}

float near_field_distance(float ERP, float FIELD) {
    const float d = free_space_distance(ERP, FIELD);
    return d > 1.5f ? 1.5f : d;
}

namespace {

void logic_error_report() {
    write_formatted(
        "('0 LOGIC ERROR FROM DELKOR,'/"
        "'  PLEASE NOTE THE INPUTS SHOWN ON THE SCREEN'/"
        "'  AND REPORT THEM WITH THIS MESSAGE.')");
}

void distance_to_field(float ERP, float ERPDB, float HAATC, int16_t band, float FIELD,
                       float& DISTANCE, int16_t CURVE, int16_t& IERR) {
    int16_t ICURVE = CURVE;
    for (int16_t k = 0; k < NSWEEP; ++k) SWEEPH[k] = HAATC;
    float DMAX = 0.0f;
    bool new_curve = true;
    for (;;) {
        if (new_curve) {
            const float DSTART = ICURVE == 0 ? 1.5f : 15.0f;
            DMAX = ICURVE == 0 ? 300.0f : 500.0f;
            for (int16_t k = 0; k < NSWEEP; ++k) SWEEPD[k] = DSTART + float(k) * 0.5f;
            new_curve = false;
        }
        read_table(band, ICURVE, NSWEEP, SWEEPD, SWEEPH, SWEEPF);
        for (int16_t k = 0; k < NSWEEP; ++k) SWEEPF[k] = SWEEPF[k] + ERPDB;

        // Field too strong for this sweep.
        if (!(FIELD < SWEEPF[0])) {
            if (ICURVE == 1) {
                ICURVE = 0;
                new_curve = true;
                continue;
            }
            IERR = 1;
            DISTANCE = near_field_distance(ERP, FIELD);
            return;
        }
        // Field too weak for this sweep: move it outwards.
        if (FIELD < SWEEPF[NSWEEP - 1]) {
            for (int16_t k = 0; k < NSWEEP; ++k) SWEEPD[k] = SWEEPD[k] + 100.0f;
            if (SWEEPD[0] < DMAX) continue;
            IERR = 2;
            DISTANCE = 0.0f;
            return;
        }
        break;
    }

    // The first neighbouring pair, from the station outwards, between which
    // the field falls through FIELD.
    for (int16_t k = 1; k < NSWEEP; ++k) {
        if (SWEEPF[k - 1] >= FIELD && FIELD > SWEEPF[k]) {
            DISTANCE = checked_div(FIELD - SWEEPF[k - 1], SWEEPF[k] - SWEEPF[k - 1], 0x0208) *
                           (SWEEPD[k] - SWEEPD[k - 1]) +
                       SWEEPD[k - 1];
            if (DISTANCE > DMAX) IERR = 2;
            return;
        }
    }
    // A field equal to the last field of the sweep is reached at the last
    // sweep distance, the value the pair formula gives at equality.
    if (FIELD == SWEEPF[NSWEEP - 1]) {
        DISTANCE = SWEEPD[NSWEEP - 1];
        if (DISTANCE > DMAX) IERR = 2;
        return;
    }
    logic_error_report();
}

}  // namespace

void DELKOR(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD,
            float& DISTANCE, const int16_t& SWITCH, const int16_t& CURVE, int16_t& IERR) {
    IERR = 0;
    if (!(ERP > 0.0f)) {
        IERR = 6;
        return;
    }
    if (CHANNEL < 2 || CHANNEL > 300 || (CHANNEL > 83 && CHANNEL < 200)) {
        IERR = 3;
        return;
    }
    if (CURVE != 0 && CURVE != 1) {
        IERR = 4;
        return;
    }
    if (SWITCH != 1 && SWITCH != 2) {
        IERR = 5;
        return;
    }
    if (SWITCH == 1 && !(DISTANCE > 0.0f)) {
        IERR = 9;
        return;
    }
    const float ERPDB = 10.0f * checked_log10(ERP, 0x0201);
    // The height is limited in a working copy only; both tests look at the
    // caller's HAAT.
    float HAATC = HAAT;
    if (HAAT < 30.0f) {
        HAATC = 30.0f;
        IERR = 7;
    }
    if (HAAT > 1600.0f) {
        HAATC = 1600.0f;
        IERR = 8;
    }
    const int16_t band = band_of(CHANNEL);
    if (SWITCH == 1) {
        field_at_distance(ERPDB, HAATC, band, FIELD, DISTANCE, CURVE, IERR);
    } else {
        distance_to_field(ERP, ERPDB, HAATC, band, FIELD, DISTANCE, CURVE, IERR);
    }
}
