#pragma once
// The curve tables prepared for the library: every patch of every table
// built once, so that a reading is an interval lookup and one patch
// evaluation. The values are the ones ITPLBV gives for the same points, bit
// for bit: the patches are ITPLBV's own, found by its own interval search
// and evaluated by its own formula.
//
// DELKOR and F5090 again, on the prepared tables. They take the same
// arguments and give the same results, but write nothing to the console
// and never end the program: where the checked arithmetic of DELKOR would
// write a report and go on, they go on with the value it delivers. Nothing
// here keeps working storage between calls (each thread remembers the last
// ERP with its logarithm, which changes no answer), so calls may run in
// several threads at once (the first call prepares the tables, once).
#include <cstdint>

#include "interp/itplbv_internal.h"

namespace rarovar::detail {

// A prepared table: its grids and the patches of every interval pair,
// IX = 1 .. LX + 1 by IY = 1 .. LY + 1 of the height grid.
struct PreparedTable {
    static constexpr int MAX_LX = 30;
    static constexpr int LY = 13;
    int LX = 0;
    const float* X = nullptr;
    // The distance and height grids for the interval count.
    PaddedGrid<32> XP{nullptr, 0};
    PaddedGrid<16> YP{nullptr, 0};
    ItplbvPatch patches[(MAX_LX + 1) * (LY + 1)];
    static_assert(MAX_LX <= 32 && LY <= 16);

    const ItplbvPatch& patch(int IX, int IY) const { return patches[(IY - 1) * (LX + 1) + (IX - 1)]; }
};

// The prepared table of a band and a curve number (0 = F(50,50),
// 1 = F(50,10)), made from the engine's working matrices on the first call
// of any of these functions. A table loaded into the working matrices after
// that (only the curve-fitting tool does so) is not seen here.
const PreparedTable& prepared_table(int16_t band, int16_t curve);

// DELKOR's job on the prepared tables. Returns false in the one case where
// DELKOR writes its logic-error report (DISTANCE then keeps its value).
bool prepared_delkor(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD,
                     float& DISTANCE, const int16_t& SWITCH, const int16_t& CURVE, int16_t& IERR);

// F5090's job on the prepared tables.
void prepared_f5090(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD,
                    float& DISTANCE, const int16_t& SWITCH, int16_t& IERR);

}  // namespace rarovar::detail
