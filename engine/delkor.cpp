// DELKOR: argument tests, the field at a distance and the distance to a
// field, read from the curve tables through ITPLBV.
#include "engine/delkor.h"

#include "engine/curve_tables.h"
#include "engine/rules.h"
#include "engine/working_tables.h"
#include "interp/itplbv.h"
#include "runtime/format.h"

namespace rarovar {

namespace detail {

void read_table(int16_t band, int16_t curve, int16_t N, const float* U, const float* V, float* W) {
    constexpr int16_t IU = 1;  // the console, where ITPLBV writes its reports
    const WorkingTable T = working_table(band, curve);
    ITPLBV(IU, T.LX, NHGT, T.X, HGRID, T.Z, N, U, V, W);
}

float read_point(int16_t band, int16_t curve, float U, float V) {
    float W = 0.0f;
    read_table(band, curve, 1, &U, &V, &W);
    return W;
}

namespace {

// The values W of a table read at the points U (at height H) that lie
// beyond its last distance replaced by the table's straight continuation.
void continue_beyond_table(int16_t band, int16_t curve, int16_t N, const float* U, float H, float* W) {
    const float DL = last_distance(curve);
    int16_t k = 0;
    while (k < N && !(U[k] > DL)) ++k;
    if (k == N) return;
    const float DP = distance_before_last(curve);
    const float FL = read_point(band, curve, DL, H);
    const float FP = read_point(band, curve, DP, H);
    for (; k < N; ++k) W[k] = beyond_table(FL, FP, DL, DP, U[k]);
}

// The F(50,10) table's values of a sweep, before they are bounded.
float SWEEPT10[NSWEEP];

}  // namespace

void read_sweep(int16_t band, int16_t N, const float* U, const float* V, float* F50, float* F10) {
    const float H = V[0];
    read_table(band, CURVE_50_50, N, U, V, F50);
    continue_beyond_table(band, CURVE_50_50, N, U, H, F50);
    if (F10 == nullptr) return;
    int16_t near = 0;
    while (near < N && table_curve(CURVE_50_10, U[near]) == CURVE_50_50) ++near;
    for (int16_t k = 0; k < near; ++k) F10[k] = F50[k];
    if (near == N) return;
    read_table(band, CURVE_50_10, N - near, U + near, V + near, SWEEPT10 + near);
    continue_beyond_table(band, CURVE_50_10, N - near, U + near, H, SWEEPT10 + near);
    const float F50AT15 = read_point(band, CURVE_50_50, F50_10_START_KM, H);
    for (int16_t k = near; k < N; ++k) F10[k] = f5010_field(SWEEPT10[k], F50[k], F50AT15);
}

}  // namespace detail

namespace {

using namespace detail;
using A = CheckedArithmetic;

// Working storage of the distance search: one sweep of 201 points, reused
// by every call, with the station's field on the curve searched, and the
// values of both curve families for 1 kW.
float SWEEPD[NSWEEP];
float SWEEPH[NSWEEP];
float SWEEPF[NSWEEP];
float SWEEP50[NSWEEP];
float SWEEP10[NSWEEP];

void logic_error_report() {
    write_formatted(
        "('0 LOGIC ERROR FROM DELKOR,'/"
        "'  PLEASE NOTE THE INPUTS SHOWN ON THE SCREEN'/"
        "'  AND REPORT THEM WITH THIS MESSAGE.')");
}

void distance_to_field(float ERP, float ERPDB, float HAATC, int16_t band, float FIELD, float& DISTANCE, int16_t CURVE,
                       int16_t& IERR) {
    int16_t ICURVE = CURVE;
    for (int16_t k = 0; k < NSWEEP; ++k) SWEEPH[k] = HAATC;
    float DMAX = 0.0f;
    bool new_curve = true;
    for (;;) {
        if (new_curve) {
            const float DSTART = sweep_start(ICURVE);
            DMAX = curve_end(ICURVE);
            for (int16_t k = 0; k < NSWEEP; ++k) SWEEPD[k] = sweep_distance(DSTART, k);
            new_curve = false;
        }
        read_sweep(band, NSWEEP, SWEEPD, SWEEPH, SWEEP50, ICURVE == CURVE_50_10 ? SWEEP10 : nullptr);
        const float* curve = ICURVE == CURVE_50_10 ? SWEEP10 : SWEEP50;
        for (int16_t k = 0; k < NSWEEP; ++k) SWEEPF[k] = curve[k] + ERPDB;

        // Field too strong for this sweep.
        if (!(FIELD < SWEEPF[0])) {
            if (ICURVE == CURVE_50_10) {
                ICURVE = CURVE_50_50;
                new_curve = true;
                continue;
            }
            IERR = code(Code::FREE_SPACE);
            DISTANCE = near_field_distance<A>(ERP, FIELD);
            return;
        }
        // Field too weak for this sweep: move it outwards.
        if (FIELD < SWEEPF[NSWEEP - 1]) {
            for (int16_t k = 0; k < NSWEEP; ++k) SWEEPD[k] = SWEEPD[k] + SWEEP_MOVE_KM;
            if (SWEEPD[0] < SEARCH_END_KM) continue;
            IERR = code(Code::BEYOND_CURVES);
            DISTANCE = 0.0f;
            return;
        }
        break;
    }

    // The first neighbouring pair, from the station outwards, between which
    // the field falls through FIELD.
    const auto field = [&](float D) { return curve_field(read_point_of(band), ICURVE, D, HAATC) + ERPDB; };
    for (int16_t k = 1; k < NSWEEP; ++k) {
        if (SWEEPF[k - 1] >= FIELD && FIELD > SWEEPF[k]) {
            found_distance(pair_crossing<A>(field, FIELD, SWEEPD[k - 1], SWEEPF[k - 1], SWEEPD[k], SWEEPF[k], 0x0208),
                           DMAX, DISTANCE, IERR);
            return;
        }
    }
    // A field equal to the last field of the sweep is reached at the last
    // sweep distance, the value the pair formula gives at equality.
    if (FIELD == SWEEPF[NSWEEP - 1]) {
        found_distance(SWEEPD[NSWEEP - 1], DMAX, DISTANCE, IERR);
        return;
    }
    logic_error_report();
}

}  // namespace

void DELKOR(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD, float& DISTANCE,
            const int16_t& SWITCH, const int16_t& CURVE, int16_t& IERR) {
    IERR = refusal(ERP, CHANNEL, CURVE, SWITCH, DISTANCE);
    if (IERR != 0) return;
    const float ERPDB = erp_db<A>(ERP, 0x0201);
    const float HAATC = curve_height(HAAT, IERR);
    const int16_t band = band_number(band_of_channel(CHANNEL));
    if (SWITCH == FIND_FIELD) {
        field_at_distance<A>(read_point_of(band), ERPDB, HAATC, DISTANCE, CURVE, FIELD, IERR);
    } else {
        distance_to_field(ERP, ERPDB, HAATC, band, FIELD, DISTANCE, CURVE, IERR);
    }
}

}  // namespace rarovar
