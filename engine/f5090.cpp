// F(50,90) from F(50,50) and F(50,10): the field at a distance through two
// DELKOR readings, the distance to a field by an outward search.
#include "engine/f5090.h"

#include "engine/curve_tables.h"
#include "engine/delkor.h"
#include "engine/rules.h"
#include "engine/working_tables.h"

namespace rarovar {

namespace {

using namespace detail;
using A = CheckedArithmetic;

// Working storage of the search, reused by every call: one sweep of 201
// points 0.5 km apart, with both terms and F(50,90).
float SWEEPD[NSWEEP];
float SWEEPH[NSWEEP];
float SWEEP50[NSWEEP];
float SWEEP10[NSWEEP];
float SWEEP90[NSWEEP];

// F(50,50), F(50,10) and F(50,90) at the sweep points, in dBu for the
// station: the same sums DELKOR forms, so each value equals the one a
// SWITCH 1 call at that distance gives.
void evaluate(int16_t band, float ERPDB) {
    read_sweep(band, NSWEEP, SWEEPD, SWEEPH, SWEEP50, SWEEP10);
    for (int16_t k = 0; k < NSWEEP; ++k) {
        const float F50 = SWEEP50[k] + ERPDB;
        const float F10 = SWEEP10[k] + ERPDB;
        SWEEP90[k] = f5090_field(F50, F10);
    }
}

}  // namespace

void F5090(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD, float& DISTANCE,
           const int16_t& SWITCH, int16_t& IERR) {
    if (SWITCH == FIND_FIELD) {
        f5090_at_distance(DELKOR, ERP, HAAT, CHANNEL, FIELD, DISTANCE, IERR);
        return;
    }

    float ERPDB = 0.0f;
    float HAATC = 0.0f;
    int16_t band = 0;
    if (!f5090_search_inputs<A>(DELKOR, ERP, HAAT, CHANNEL, SWITCH, IERR, ERPDB, HAATC, band)) return;
    const float DMAX = curve_end(CURVE_50_50);
    for (int16_t k = 0; k < NSWEEP; ++k) {
        SWEEPD[k] = sweep_distance(FREE_SPACE_END_KM, k);
        SWEEPH[k] = HAATC;
    }
    for (bool first = true;; first = false) {
        evaluate(band, ERPDB);
        if (first && !(FIELD < SWEEP90[0])) {
            IERR = code(Code::FREE_SPACE);
            DISTANCE = near_field_distance<A>(ERP, FIELD);
            return;
        }
        // The first neighbouring pair, from the station outwards, between
        // which F(50,90) falls through FIELD.
        for (int16_t k = 1; k < NSWEEP; ++k) {
            if (SWEEP90[k - 1] >= FIELD && FIELD > SWEEP90[k]) {
                const auto field = [&](float D) { return f5090_reading(read_point_of(band), D, HAATC, ERPDB); };
                found_distance(
                    pair_crossing<A>(field, FIELD, SWEEPD[k - 1], SWEEP90[k - 1], SWEEPD[k], SWEEP90[k], 0x020A), DMAX,
                    DISTANCE, IERR);
                return;
            }
        }
        for (int16_t k = 0; k < NSWEEP; ++k) SWEEPD[k] = SWEEPD[k] + SWEEP_MOVE_KM;
        if (!(SWEEPD[0] < SEARCH_END_KM)) {
            IERR = code(Code::BEYOND_CURVES);
            DISTANCE = 0.0f;
            return;
        }
    }
}

}  // namespace rarovar
