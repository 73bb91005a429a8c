#pragma once
// The rules of the engine, each written once for both of its paths: DELKOR
// and F5090, which read the working tables through ITPLBV with the checked
// arithmetic of the interactive program, and their prepared twins of the
// library, which read prepared patches with quiet arithmetic. The two
// differ only in the Arithmetic they are given, so they give the same
// values bit for bit.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "engine/codes.h"
#include "engine/curve_tables.h"
#include "engine/limits.h"
#include "runtime/checked_math.h"

namespace rarovar::detail {

// What the engine is asked for: SWITCH 1 finds FIELD at DISTANCE, SWITCH 2
// DISTANCE to FIELD.
constexpr int16_t FIND_FIELD = 1;
constexpr int16_t FIND_DISTANCE = 2;

// The curve numbers of the two families the engine holds tables for.
constexpr int16_t CURVE_50_50 = 0;
constexpr int16_t CURVE_50_10 = 1;

// The distance search: a sweep of 201 points 0.5 km apart, moved outwards
// by 100 km at a time, as far as a field may be asked for (500 km) on
// every curve family. A distance found beyond that is not found.
constexpr int16_t NSWEEP = 201;
constexpr float SWEEP_STEP_KM = 0.5f;
constexpr float SWEEP_MOVE_KM = 100.0f;
constexpr float SEARCH_END_KM = float(DISTANCE_KM_MAX);

constexpr int16_t code(Code c) { return static_cast<int16_t>(c); }

// A refusal: the call ended at an argument test and wrote nothing else.
constexpr bool is_refusal(int16_t IERR) {
    return (IERR >= code(Code::BAD_CHANNEL) && IERR <= code(Code::BAD_ERP)) || IERR == code(Code::BAD_DISTANCE);
}

// ---------------------------------------------------------------------------
// The two kinds of arithmetic. Each checked call site passes its own
// location, which the checked arithmetic prints in its reports.

// The interactive program's: reports on the console, and the end of the
// program where the runtime would end it.
struct CheckedArithmetic {
    static float log10(float x, uint16_t where) { return checked_log10(x, where); }
    static float sqrt(float x, uint16_t where) { return checked_sqrt(x, where); }
    static float pow10(float y, uint16_t where) { return checked_pow(10.0f, y, where); }
    static float div(float a, float b, uint16_t where) { return checked_div(a, b, where); }
};

// The library's: the values the checked arithmetic delivers, without its
// reports. Only the cases the engine can meet are kept: positive arguments
// of the logarithm and the square root, a positive base of the power.
struct QuietArithmetic {
    static float log10(float x, uint16_t) { return std::log10(x); }
    static float sqrt(float x, uint16_t) { return x == 0.0f ? 0.0f : std::sqrt(x); }
    static float pow10(float y, uint16_t) {
        const float r = std::exp(y * ln10());
        if (r != 0.0f && std::fabs(r) < FLT_MIN) return 0.0f;
        return r;
    }
    static float div(float a, float b, uint16_t) {
        if (b == 0.0f) return std::signbit(a) ? -INFINITY : INFINITY;
        const float r = a / b;
        if (a != 0.0f && !std::isinf(b) && std::fabs(r) < FLT_MIN) return 0.0f;
        return r;
    }

private:
    // The natural logarithm of 10 as the checked power computes it at run
    // time (not as the compiler would fold it).
    static float ln10() {
        static const float LN10 = [] {
            volatile float ten = 10.0f;
            return std::log(ten);
        }();
        return LN10;
    }
};

// ---------------------------------------------------------------------------
// The argument tests, in their order: power, channel, curve, switch, and
// the distance of a field at a distance. The code of the first that fails,
// or 0.
inline int16_t refusal(float ERP, int16_t CHANNEL, int16_t CURVE, int16_t SWITCH, float DISTANCE) {
    if (!(ERP > 0.0f)) return code(Code::BAD_ERP);
    if (!valid_channel(CHANNEL)) return code(Code::BAD_CHANNEL);
    if (CURVE != CURVE_50_50 && CURVE != CURVE_50_10) return code(Code::BAD_CURVE);
    if (SWITCH != FIND_FIELD && SWITCH != FIND_DISTANCE) return code(Code::BAD_SWITCH);
    if (SWITCH == FIND_FIELD && !(DISTANCE > 0.0f)) return code(Code::BAD_DISTANCE);
    return 0;
}

// The height used for the curves, limited in a working copy only: both
// tests look at the caller's HAAT, and a limited height sets its code.
inline float curve_height(float HAAT, int16_t& IERR) {
    float HAATC = HAAT;
    if (HAAT < HAAT_M_MIN) {
        HAATC = HAAT_M_MIN;
        IERR = code(Code::HAAT_RAISED);
    }
    if (HAAT > HAAT_M_MAX) {
        HAATC = HAAT_M_MAX;
        IERR = code(Code::HAAT_LOWERED);
    }
    return HAATC;
}

// The ERP in dB above 1 kW, the amount every 1 kW curve value is raised by.
template <class Arithmetic>
float erp_db(float ERP, uint16_t where) {
    return 10.0f * Arithmetic::log10(ERP, where);
}

// The end of a curve family's tables (km): beyond it an answer carries
// Code::BEYOND_CURVES.
inline float curve_end(int16_t CURVE) { return CURVE == CURVE_50_50 ? F50_50_END_KM : F50_10_END_KM; }

// The table a reading at DISTANCE uses: F(50,10) requests close to the
// station are served from F(50,50).
inline int16_t table_curve(int16_t CURVE, float DISTANCE) {
    return (CURVE == CURVE_50_10 && DISTANCE >= F50_10_START_KM) ? CURVE_50_10 : CURVE_50_50;
}

// Where the distance search of a curve family starts: where its own table
// is read, 1.5 km for F(50,50) and 15 km for F(50,10).
inline float sweep_start(int16_t CURVE) { return CURVE == CURVE_50_50 ? FREE_SPACE_END_KM : F50_10_START_KM; }

inline float sweep_distance(float start, int16_t k) { return start + float(k) * SWEEP_STEP_KM; }

// F(50,90) = F(50,50) - [F(50,10) - F(50,50)], the field exceeded at 50 %
// of locations for 90 % of the time.
inline float f5090_field(float F50, float F10) { return 2.0f * F50 - F10; }

// F(50,90) at DISTANCE from two readings of DELKOR (or its prepared twin),
// each term read as DELKOR reads it with SWITCH 1 at that distance.
// F(50,50) gives every code F(50,10) can (its end, 300 km, is the nearer
// one), so its code stands for both.
template <class Delkor>
void f5090_at_distance(Delkor delkor, float ERP, float HAAT, int16_t CHANNEL, float& FIELD, float& DISTANCE,
                       int16_t& IERR) {
    float F50 = 0.0f;
    float F10 = 0.0f;
    int16_t IERR10 = 0;
    delkor(ERP, HAAT, CHANNEL, F50, DISTANCE, FIND_FIELD, CURVE_50_50, IERR);
    if (is_refusal(IERR)) return;
    delkor(ERP, HAAT, CHANNEL, F10, DISTANCE, FIND_FIELD, CURVE_50_10, IERR10);
    FIELD = f5090_field(F50, F10);
}

// What the F(50,90) distance search starts from: the ERP in dBk, the height
// for the curves and the band. The argument tests are DELKOR's: one reading
// at 1.5 km makes them in their order (power, channel) and gives the height
// warning; a bad SWITCH comes after those, as in DELKOR. False when the
// call ends here, with IERR set.
template <class Arithmetic, class Delkor>
bool f5090_search_inputs(Delkor delkor, float ERP, float HAAT, int16_t CHANNEL, int16_t SWITCH, int16_t& IERR,
                         float& ERPDB, float& HAATC, int16_t& band) {
    float F50START = 0.0f;
    float D = FREE_SPACE_END_KM;
    delkor(ERP, HAAT, CHANNEL, F50START, D, FIND_FIELD, CURVE_50_50, IERR);
    if (is_refusal(IERR)) return false;  // 1.5 km gives neither 1 nor 2
    if (SWITCH != FIND_DISTANCE) {
        IERR = code(Code::BAD_SWITCH);
        return false;
    }
    ERPDB = erp_db<Arithmetic>(ERP, 0x0209);
    int16_t height_code = 0;  // already given by the reading
    HAATC = curve_height(HAAT, height_code);
    band = band_number(band_of_channel(CHANNEL));
    return true;
}

// ---------------------------------------------------------------------------
// Free space.

// The free-space field (dBu) at DISTANCE (km) for ERPDB (dBk).
template <class Arithmetic>
float free_space_field(float ERPDB, float DISTANCE) {
    return 106.92f - 20.0f * Arithmetic::log10(DISTANCE, 0x0202) + ERPDB;
}

// A power of ten is computed as exp(y ln 10) in single precision, which
// overflows once y ln 10 passes ln(FLT_MAX) = 88.7228. Below this bound
// 10^y is safely representable.
constexpr float LN_POW_LIMIT = 88.72f;
// The common logarithm of the smallest normal single-precision value
// (1.1755e-38), rounded up: a distance below it is returned as 0.
constexpr float LOG10_SMALLEST = -37.9f;

// The free-space distance (km) to FIELD (dBu) for ERP (kW):
// 0.007014271 * sqrt(ERP * 1000) / E with E = 1e-6 * 10^(FIELD / 20) V/m.
// A field so strong that 10^(FIELD / 20) would overflow (above about
// 770.6 dBu) is answered through the logarithm of the same formula,
// log10 d = log10(0.007014271 * sqrt(ERP * 1000)) - (FIELD / 20 - 6),
// and a distance too small for a normal single-precision value is 0.
template <class Arithmetic>
float free_space_distance(float ERP, float FIELD) {
    const float ROOTP = Arithmetic::sqrt(ERP * 1000.0f, 0x0203);
    const float Y = FIELD / 20.0f;
    if (Y * std::log(10.0f) < LN_POW_LIMIT) {
        const float E = 1e-6f * Arithmetic::pow10(Y, 0x0204);
        return Arithmetic::div(0.007014271f * ROOTP, E, 0x0205);
    }
    const float LOGD = Arithmetic::log10(0.007014271f * ROOTP, 0x0206) - (Y - 6.0f);
    if (LOGD < LOG10_SMALLEST) return 0.0f;
    return Arithmetic::pow10(LOGD, 0x0207);
}

// The distance to a field stronger than the curves give at 1.5 km: the
// free-space distance, but never beyond 1.5 km. Free space holds inside
// 1.5 km and the curves from there on, so a field weaker than free space
// at 1.5 km (yet stronger than the curves there) is passed exactly at the
// step, 1.5 km; answering with the free-space distance would put it where
// the curves already give less.
template <class Arithmetic>
float near_field_distance(float ERP, float FIELD) {
    const float d = free_space_distance<Arithmetic>(ERP, FIELD);
    return d > FREE_SPACE_END_KM ? FREE_SPACE_END_KM : d;
}

// ---------------------------------------------------------------------------
// Reading the curves. read(curve, U, V) is the interpolated surface of the
// band's table for a curve number at U km and V m, for 1 kW.

// The last two distances of a table's grid.
inline float last_distance(int16_t curve) { return curve == CURVE_50_50 ? DGRID50[NDIST50 - 1] : DGRID10[NDIST10 - 1]; }
inline float distance_before_last(int16_t curve) {
    return curve == CURVE_50_50 ? DGRID50[NDIST50 - 2] : DGRID10[NDIST10 - 2];
}

// Beyond the last distance of its table (DL, where the table gives FL) a
// curve goes on falling along the slope of its last interval in dB per km
// (from DP, where it gives FP), at the height read. The interpolation's own
// extension follows the bend of the last rows, and over the 180 km from
// the end of the F(50,50) tables to 500 km it turns up again.
inline float beyond_table(float FL, float FP, float DL, float DP, float D) {
    const float SLOPE = (FL - FP) / (DL - DP);
    return FL + SLOPE * (D - DL);
}

// A table's field for 1 kW at (D, H): its surface up to its last
// distance, the straight continuation beyond.
template <class Read>
float table_field(Read read, int16_t curve, float D, float H) {
    const float DL = last_distance(curve);
    if (!(D > DL)) return read(curve, D, H);
    const float DP = distance_before_last(curve);
    return beyond_table(read(curve, DL, H), read(curve, DP, H), DL, DP, D);
}

// F(50,10) from its table's value T10, with F50 the F(50,50) field at the
// same point and F50AT15 the F(50,50) field at 15 km, all for 1 kW. A field
// exceeded 10 % of the time is never weaker than the one exceeded 50 % of
// the time, so F(50,10) is never below F(50,50), where the printed ten-mile
// rows of UHF put it a tenth below at two heights and the tables' reach back
// from ten miles to 15 km can put it below too. And F(50,10) does not
// rise where it leaves the F(50,50) curve at 15 km: where its table gives
// more than F(50,50) does at 15 km, it is held there until the table falls
// below. Both bounds fall with distance, so the result does too.
inline float f5010_field(float T10, float F50, float F50AT15) {
    const float held = T10 < F50AT15 ? T10 : F50AT15;
    return held > F50 ? held : F50;
}

// The field for 1 kW of curve family CURVE at (D, H): F(50,50), or
// F(50,10), which inside 15 km is F(50,50).
template <class Read>
float curve_field(Read read, int16_t CURVE, float D, float H) {
    const float F50 = table_field(read, CURVE_50_50, D, H);
    if (table_curve(CURVE, D) == CURVE_50_50) return F50;
    return f5010_field(table_field(read, CURVE_50_10, D, H), F50, read(CURVE_50_50, F50_10_START_KM, H));
}

// F(50,90) of a station at (D, H) from the readings of its two tables, as
// the sum of two SWITCH 1 readings of DELKOR gives it.
template <class Read>
float f5090_reading(Read read, float D, float H, float ERPDB) {
    return f5090_field(curve_field(read, CURVE_50_50, D, H) + ERPDB, curve_field(read, CURVE_50_10, D, H) + ERPDB);
}

// ---------------------------------------------------------------------------
// The field at a distance: free space inside 1.5 km, the curves from there
// on, with a warning beyond their end.
template <class Arithmetic, class Read>
void field_at_distance(Read read, float ERPDB, float HAATC, float DISTANCE, int16_t CURVE, float& FIELD,
                       int16_t& IERR) {
    if (DISTANCE < FREE_SPACE_END_KM) {
        FIELD = free_space_field<Arithmetic>(ERPDB, DISTANCE);
        IERR = code(Code::FREE_SPACE);
        return;
    }
    if (DISTANCE > curve_end(CURVE)) IERR = code(Code::BEYOND_CURVES);
    FIELD = curve_field(read, CURVE, DISTANCE, HAATC) + ERPDB;
}

// ---------------------------------------------------------------------------
// The distance at which the field falls through FIELD between two sweep
// points (D0, F0) and (D1, F1), F0 >= FIELD > F1: the straight line between
// them.
template <class Arithmetic>
float crossing(float FIELD, float D0, float F0, float D1, float F1, uint16_t where) {
    return Arithmetic::div(FIELD - F0, F1 - F0, where) * (D1 - D0) + D0;
}

// The crossing of a pair of sweep points as above, where field(D) is the
// station's field on the curve searched. A pair that spans the last
// distance of a table is taken as two, split there: on each side the curve
// is smooth, and beyond the last distance the answer is then the inverse
// of the table's straight continuation.
template <class Arithmetic, class Field>
float pair_crossing(Field field, float FIELD, float D0, float F0, float D1, float F1, uint16_t where) {
    for (int16_t curve : {CURVE_50_50, CURVE_50_10}) {
        const float E = last_distance(curve);
        if (!(D0 < E && E < D1)) continue;
        const float FE = field(E);
        if (FIELD > FE) return crossing<Arithmetic>(FIELD, D0, F0, E, FE, where);
        D0 = E;
        F0 = FE;
    }
    return crossing<Arithmetic>(FIELD, D0, F0, D1, F1, where);
}

// A distance the search found, for a curve family whose curves end at
// DMAX: beyond DMAX it carries its warning, and beyond the end of the
// search it is not found (0, with the same code).
inline void found_distance(float D, float DMAX, float& DISTANCE, int16_t& IERR) {
    if (D > SEARCH_END_KM) {
        IERR = code(Code::BEYOND_CURVES);
        DISTANCE = 0.0f;
        return;
    }
    DISTANCE = D;
    if (D > DMAX) IERR = code(Code::BEYOND_CURVES);
}

}  // namespace rarovar::detail
