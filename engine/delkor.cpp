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

}  // namespace detail

namespace {

using namespace detail;
using A = CheckedArithmetic;

// Working storage of the distance search: one sweep of 201 points, reused
// by every call.
float SWEEPD[NSWEEP];
float SWEEPH[NSWEEP];
float SWEEPF[NSWEEP];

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
        read_table(band, ICURVE, NSWEEP, SWEEPD, SWEEPH, SWEEPF);
        for (int16_t k = 0; k < NSWEEP; ++k) SWEEPF[k] = SWEEPF[k] + ERPDB;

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
            if (SWEEPD[0] < DMAX) continue;
            IERR = code(Code::BEYOND_CURVES);
            DISTANCE = 0.0f;
            return;
        }
        break;
    }

    // The first neighbouring pair, from the station outwards, between which
    // the field falls through FIELD.
    for (int16_t k = 1; k < NSWEEP; ++k) {
        if (SWEEPF[k - 1] >= FIELD && FIELD > SWEEPF[k]) {
            DISTANCE = crossing<A>(FIELD, SWEEPD[k - 1], SWEEPF[k - 1], SWEEPD[k], SWEEPF[k], 0x0208);
            if (DISTANCE > DMAX) IERR = code(Code::BEYOND_CURVES);
            return;
        }
    }
    // A field equal to the last field of the sweep is reached at the last
    // sweep distance, the value the pair formula gives at equality.
    if (FIELD == SWEEPF[NSWEEP - 1]) {
        DISTANCE = SWEEPD[NSWEEP - 1];
        if (DISTANCE > DMAX) IERR = code(Code::BEYOND_CURVES);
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
        const auto read = [band](int16_t curve, float U, float V) {
            float W = 0.0f;
            read_table(band, curve, 1, &U, &V, &W);
            return W;
        };
        field_at_distance<A>(read, ERPDB, HAATC, DISTANCE, CURVE, FIELD, IERR);
    } else {
        distance_to_field(ERP, ERPDB, HAATC, band, FIELD, DISTANCE, CURVE, IERR);
    }
}

}  // namespace rarovar
