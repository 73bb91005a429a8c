#pragma once
// The engine's working matrices: each curve table in the form ITPLBV takes,
// Z(i, j) at (j - 1) * LX + (i - 1), with the distance index varying fastest.
#include <cstdint>

#include "engine/curve_tables.h"

namespace rarovar::detail {

// One table as ITPLBV reads it: the distance grid and its length, the
// height grid and the working matrix.
struct WorkingTable {
    int16_t LX;
    const float* X;
    const float* Z;
};

// The working matrix of a band (BAND_LOW_VHF_FM .. BAND_UHF) and a curve
// number (0 = F(50,50), 1 = F(50,10)). The matrices are filled from the
// stored tables on the first use and never change afterwards, unless the
// curve-fitting tool loads a candidate table.
WorkingTable working_table(int16_t band, int16_t curve);

// One reading of the band's table for a curve number at N points (U the
// distances in km, V the heights in m, W the fields in dBu for 1 kW).
void read_table(int16_t band, int16_t curve, int16_t N, const float* U, const float* V, float* W);

}  // namespace rarovar::detail
