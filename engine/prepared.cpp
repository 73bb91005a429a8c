// The prepared tables and DELKOR's two jobs read from them. Every step
// repeats the arithmetic of DELKOR and F5090 in the same order and the same
// precision; a test compares the two on a million points, bit for bit.
#include "engine/prepared.h"

#include <cfloat>
#include <cmath>

#include "engine/curve_tables.h"
#include "engine/working_tables.h"

namespace {

struct PreparedSet {
    PreparedTable tables[3][2];  // [band][curve]
};

PreparedSet prepare_all() {
    PreparedSet set;
    for (int16_t band = BAND_LOW_VHF_FM; band <= BAND_UHF; ++band) {
        for (int16_t curve = 0; curve <= 1; ++curve) {
            const WorkingTable W = working_table(band, curve);
            PreparedTable& P = set.tables[band][curve];
            P.LX = W.LX;
            P.X = W.X;
            for (int IY = 1; IY <= PreparedTable::LY + 1; ++IY) {
                for (int IX = 1; IX <= W.LX + 1; ++IX) {
                    itplbv_build_patch(IX, IY, W.LX, NHGT, W.X, HGRID, W.Z);
                    P.patches[(IY - 1) * (W.LX + 1) + (IX - 1)] = itplbv_current_patch();
                }
            }
        }
    }
    return set;
}

// The values the checked arithmetic of the engine delivers, without its
// reports. Only the cases the engine can meet are kept: positive arguments
// of the logarithm and the square root, a positive base of the power.
float quiet_log10(float x) { return std::log10(x); }

float quiet_sqrt(float x) { return x == 0.0f ? 0.0f : std::sqrt(x); }

// The natural logarithm of 10 as the checked power computes it at run time
// (not as the compiler would fold it).
float runtime_ln10() {
    volatile float ten = 10.0f;
    return std::log(ten);
}

float quiet_pow10(float exponent) {
    static const float LN10 = runtime_ln10();
    const float r = std::exp(exponent * LN10);
    if (r != 0.0f && std::fabs(r) < FLT_MIN) return 0.0f;
    return r;
}

float quiet_div(float a, float b) {
    if (b == 0.0f) return std::signbit(a) ? -INFINITY : INFINITY;
    const float r = a / b;
    if (a != 0.0f && !std::isinf(b) && std::fabs(r) < FLT_MIN) return 0.0f;
    return r;
}

// As in DELKOR: a power of ten is safe below this bound of y ln 10, and a
// distance whose logarithm lies below the other is 0.
constexpr float LN_POW_LIMIT = 88.72f;
constexpr float LOG10_SMALLEST = -37.9f;

float quiet_free_space_distance(float ERP, float FIELD) {
    const float ROOTP = quiet_sqrt(ERP * 1000.0f);
    const float Y = FIELD / 20.0f;
    if (Y * std::log(10.0f) < LN_POW_LIMIT) {
        const float E = 1e-6f * quiet_pow10(Y);
        return quiet_div(0.007014271f * ROOTP, E);
    }
    const float LOGD = quiet_log10(0.007014271f * ROOTP) - (Y - 6.0f);
    if (LOGD < LOG10_SMALLEST) return 0.0f;
    return quiet_pow10(LOGD);
}

float quiet_near_field_distance(float ERP, float FIELD) {
    const float d = quiet_free_space_distance(ERP, FIELD);
    return d > 1.5f ? 1.5f : d;
}

// One height of one table read at increasing distances: the distance
// interval moves forward from the last one, and the height interval is
// found once.
class Sweep {
public:
    Sweep(const PreparedTable& T, float HAATC, float ERPDB)
        : T_(T), V_(HAATC), ERPDB_(ERPDB), IY_(prepared_interval(HAATC, HGRID, NHGT)) {}

    // The field of the station at distance U, not below the last one asked.
    float field(float U) {
        while (IX_ <= T_.LX && U >= T_.X[IX_ - 1]) ++IX_;
        return itplbv_value(T_.patch(IX_, IY_), U, V_) + ERPDB_;
    }

private:
    const PreparedTable& T_;
    float V_;
    float ERPDB_;
    int IY_;
    int IX_ = 1;
};

constexpr int16_t NSWEEP = 201;

float sweep_distance(float start, int16_t k) { return start + float(k) * 0.5f; }

// The sweep-and-search of DELKOR. The sweep values are computed only as the
// search reaches them: each depends on its own distance alone, and a moved
// sweep's first point is the last point of the one before it.
bool distance_to_field(float ERP, float ERPDB, float HAATC, int16_t band, float FIELD,
                       float& DISTANCE, int16_t CURVE, int16_t& IERR) {
    int16_t ICURVE = CURVE;
    for (;;) {
        const float DSTART = ICURVE == 0 ? 1.5f : 15.0f;
        const float DMAX = ICURVE == 0 ? 300.0f : 500.0f;
        Sweep ends(prepared_table(band, ICURVE), HAATC, ERPDB);
        float start = DSTART;
        const float first = ends.field(start);
        if (!(FIELD < first)) {
            if (ICURVE == 1) {
                ICURVE = 0;
                continue;
            }
            IERR = 1;
            DISTANCE = quiet_near_field_distance(ERP, FIELD);
            return true;
        }
        float last = ends.field(sweep_distance(start, NSWEEP - 1));
        while (FIELD < last) {
            start = start + 100.0f;
            if (!(start < DMAX)) {
                IERR = 2;
                DISTANCE = 0.0f;
                return true;
            }
            last = ends.field(sweep_distance(start, NSWEEP - 1));
        }
        Sweep search(prepared_table(band, ICURVE), HAATC, ERPDB);
        float before = search.field(start);
        for (int16_t k = 1; k < NSWEEP; ++k) {
            const float D0 = sweep_distance(start, k - 1);
            const float D1 = sweep_distance(start, k);
            const float after = k == NSWEEP - 1 ? last : search.field(D1);
            if (before >= FIELD && FIELD > after) {
                DISTANCE = quiet_div(FIELD - before, after - before) * (D1 - D0) + D0;
                if (DISTANCE > DMAX) IERR = 2;
                return true;
            }
            before = after;
        }
        if (FIELD == last) {
            DISTANCE = sweep_distance(start, NSWEEP - 1);
            if (DISTANCE > DMAX) IERR = 2;
            return true;
        }
        return false;
    }
}

int16_t band_for(int16_t CHANNEL) {
    if (CHANNEL >= 7 && CHANNEL <= 13) return BAND_HIGH_VHF;
    if (CHANNEL >= 14 && CHANNEL <= 83) return BAND_UHF;
    return BAND_LOW_VHF_FM;
}

}  // namespace

const PreparedTable& prepared_table(int16_t band, int16_t curve) {
    static const PreparedSet set = prepare_all();
    return set.tables[band][curve];
}

int prepared_interval(float u, const float* G, int n) {
    if (std::isnan(u)) return 2;
    int I = 1;
    while (I <= n && u >= G[I - 1]) ++I;
    return I;
}

bool prepared_delkor(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD,
                     float& DISTANCE, const int16_t& SWITCH, const int16_t& CURVE, int16_t& IERR) {
    IERR = 0;
    if (!(ERP > 0.0f)) {
        IERR = 6;
        return true;
    }
    if (CHANNEL < 2 || CHANNEL > 300 || (CHANNEL > 83 && CHANNEL < 200)) {
        IERR = 3;
        return true;
    }
    if (CURVE != 0 && CURVE != 1) {
        IERR = 4;
        return true;
    }
    if (SWITCH != 1 && SWITCH != 2) {
        IERR = 5;
        return true;
    }
    if (SWITCH == 1 && !(DISTANCE > 0.0f)) {
        IERR = 9;
        return true;
    }
    const float ERPDB = 10.0f * quiet_log10(ERP);
    float HAATC = HAAT;
    if (HAAT < 30.0f) {
        HAATC = 30.0f;
        IERR = 7;
    }
    if (HAAT > 1600.0f) {
        HAATC = 1600.0f;
        IERR = 8;
    }
    const int16_t band = band_for(CHANNEL);
    if (SWITCH == 2) return distance_to_field(ERP, ERPDB, HAATC, band, FIELD, DISTANCE, CURVE, IERR);

    if (DISTANCE < 1.5f) {
        FIELD = 106.92f - 20.0f * quiet_log10(DISTANCE) + ERPDB;
        IERR = 1;
        return true;
    }
    if ((CURVE == 0 && DISTANCE > 300.0f) || (CURVE == 1 && DISTANCE > 500.0f)) IERR = 2;
    const int16_t ICURVE = (CURVE == 1 && DISTANCE >= 15.0f) ? 1 : 0;
    const PreparedTable& T = prepared_table(band, ICURVE);
    const int IX = prepared_interval(DISTANCE, T.X, T.LX);
    const int IY = prepared_interval(HAATC, HGRID, NHGT);
    const float W = itplbv_value(T.patch(IX, IY), DISTANCE, HAATC);
    FIELD = W + ERPDB;
    return true;
}

void prepared_f5090(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD,
                    float& DISTANCE, const int16_t& SWITCH, int16_t& IERR) {
    const int16_t CURVE50 = 0;
    const int16_t CURVE10 = 1;
    const int16_t FIND_FIELD = 1;
    if (SWITCH == FIND_FIELD) {
        float F50 = 0.0f;
        float F10 = 0.0f;
        int16_t IERR10 = 0;
        prepared_delkor(ERP, HAAT, CHANNEL, F50, DISTANCE, FIND_FIELD, CURVE50, IERR);
        if (IERR != 0 && IERR != 1 && IERR != 2 && IERR != 7 && IERR != 8) return;
        prepared_delkor(ERP, HAAT, CHANNEL, F10, DISTANCE, FIND_FIELD, CURVE10, IERR10);
        FIELD = 2.0f * F50 - F10;
        return;
    }
    float F50START = 0.0f;
    float D = 1.5f;
    prepared_delkor(ERP, HAAT, CHANNEL, F50START, D, FIND_FIELD, CURVE50, IERR);
    if (IERR != 0 && IERR != 7 && IERR != 8) return;
    if (SWITCH != 2) {
        IERR = 5;
        return;
    }
    const float ERPDB = 10.0f * quiet_log10(ERP);
    const float HAATC = HAAT < 30.0f ? 30.0f : HAAT > 1600.0f ? 1600.0f : HAAT;
    const int16_t band = band_for(CHANNEL);
    Sweep s50(prepared_table(band, 0), HAATC, ERPDB);
    Sweep s10(prepared_table(band, 1), HAATC, ERPDB);
    // F(50,90) at a sweep distance: F(50,10) is read from F(50,50) inside
    // 15 km, as DELKOR reads it.
    auto f90 = [&](float U) {
        const float F50 = s50.field(U);
        const float F10 = U < 15.0f ? F50 : s10.field(U);
        return 2.0f * F50 - F10;
    };
    // The three sweeps from 1.5 km meet end to start, so their pairs are
    // the pairs of one walk from 1.5 km to 301.5 km in steps of 0.5 km.
    float start = 1.5f;
    float before = f90(start);
    if (!(FIELD < before)) {
        IERR = 1;
        DISTANCE = quiet_near_field_distance(ERP, FIELD);
        return;
    }
    for (;;) {
        for (int16_t k = 1; k < NSWEEP; ++k) {
            const float D0 = sweep_distance(start, k - 1);
            const float D1 = sweep_distance(start, k);
            const float after = f90(D1);
            if (before >= FIELD && FIELD > after) {
                DISTANCE = quiet_div(FIELD - before, after - before) * (D1 - D0) + D0;
                if (DISTANCE > 300.0f) IERR = 2;
                return;
            }
            before = after;
        }
        start = start + 100.0f;
        if (!(start < 300.0f)) {
            IERR = 2;
            DISTANCE = 0.0f;
            return;
        }
    }
}
