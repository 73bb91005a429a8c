// F(50,90) from F(50,50) and F(50,10): the field at a distance through two
// DELKOR readings, the distance to a field by an outward search.
#include "engine/f5090.h"

#include "runtime/checked_math.h"
#include "engine/curve_tables.h"
#include "engine/delkor.h"
#include "engine/working_tables.h"

using rarovar::checked_div;
using rarovar::checked_log10;

namespace {

constexpr int16_t NSWEEP = 201;
constexpr float DSTART = 1.5f;
constexpr float DSTEP = 0.5f;
constexpr float DMAX = 300.0f;
constexpr float F10_START = 15.0f;  // from here F(50,10) has a table of its own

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
    read_table(band, 0, NSWEEP, SWEEPD, SWEEPH, SWEEP50);
    // Points inside 15 km read F(50,10) from the F(50,50) table, like DELKOR.
    int16_t near = 0;
    while (near < NSWEEP && SWEEPD[near] < F10_START) ++near;
    for (int16_t k = 0; k < near; ++k) SWEEP10[k] = SWEEP50[k];
    if (near < NSWEEP) read_table(band, 1, NSWEEP - near, SWEEPD + near, SWEEPH + near, SWEEP10 + near);
    for (int16_t k = 0; k < NSWEEP; ++k) {
        const float F50 = SWEEP50[k] + ERPDB;
        const float F10 = SWEEP10[k] + ERPDB;
        SWEEP90[k] = 2.0f * F50 - F10;
    }
}

}  // namespace

void F5090(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD,
           float& DISTANCE, const int16_t& SWITCH, int16_t& IERR) {
    const int16_t CURVE50 = 0;
    const int16_t CURVE10 = 1;
    const int16_t FIND_FIELD = 1;
    if (SWITCH == FIND_FIELD) {
        float F50 = 0.0f;
        float F10 = 0.0f;
        int16_t IERR10 = 0;
        DELKOR(ERP, HAAT, CHANNEL, F50, DISTANCE, FIND_FIELD, CURVE50, IERR);
        if (IERR != 0 && IERR != 1 && IERR != 2 && IERR != 7 && IERR != 8) return;
        // F(50,50) gives every code F(50,10) can (its limit, 300 km, is the
        // nearer one), so its code stands for both.
        DELKOR(ERP, HAAT, CHANNEL, F10, DISTANCE, FIND_FIELD, CURVE10, IERR10);
        FIELD = 2.0f * F50 - F10;
        return;
    }

    // The argument tests are DELKOR's: one reading at the start of the
    // search makes them in their order (power, channel) and gives the
    // height warning; a bad SWITCH comes after those, as in DELKOR.
    float F50START = 0.0f;
    float D = DSTART;
    DELKOR(ERP, HAAT, CHANNEL, F50START, D, FIND_FIELD, CURVE50, IERR);
    if (IERR != 0 && IERR != 7 && IERR != 8) return;
    if (SWITCH != 2) {
        IERR = 5;
        return;
    }
    const float ERPDB = 10.0f * checked_log10(ERP, 0x0209);
    const float HAATC = HAAT < 30.0f ? 30.0f : HAAT > 1600.0f ? 1600.0f : HAAT;
    const int16_t band = band_of(CHANNEL);
    for (int16_t k = 0; k < NSWEEP; ++k) {
        SWEEPD[k] = DSTART + float(k) * DSTEP;
        SWEEPH[k] = HAATC;
    }
    for (bool first = true;; first = false) {
        evaluate(band, ERPDB);
        if (first && !(FIELD < SWEEP90[0])) {
            IERR = 1;
            DISTANCE = near_field_distance(ERP, FIELD);
            return;
        }
        // The first neighbouring pair, from the station outwards, between
        // which F(50,90) falls through FIELD. The curve need not fall
        // everywhere (F(50,10) may fall faster than F(50,50) for a while),
        // so every pair is looked at rather than only the ends of a sweep.
        for (int16_t k = 1; k < NSWEEP; ++k) {
            if (SWEEP90[k - 1] >= FIELD && FIELD > SWEEP90[k]) {
                DISTANCE = checked_div(FIELD - SWEEP90[k - 1], SWEEP90[k] - SWEEP90[k - 1], 0x020A) *
                               (SWEEPD[k] - SWEEPD[k - 1]) +
                           SWEEPD[k - 1];
                if (DISTANCE > DMAX) IERR = 2;
                return;
            }
        }
        for (int16_t k = 0; k < NSWEEP; ++k) SWEEPD[k] = SWEEPD[k] + 100.0f;
        if (!(SWEEPD[0] < DMAX)) {
            IERR = 2;
            DISTANCE = 0.0f;
            return;
        }
    }
}
