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

// The band's table for a curve number read at one point, and the same as a
// reading the rules of engine/rules.h take, read(curve, U, V).
float read_point(int16_t band, int16_t curve, float U, float V);
inline auto read_point_of(int16_t band) {
    return [band](int16_t curve, float U, float V) { return read_point(band, curve, U, V); };
}

// A sweep of N points at increasing distances U and one height (V holds it
// N times, N at most NSWEEP): the fields for 1 kW of F(50,50) in F50 and,
// unless F10 is null, of F(50,10) in F10, each the value curve_field
// (engine/rules.h) gives for its point alone.
void read_sweep(int16_t band, int16_t N, const float* U, const float* V, float* F50, float* F10);

}  // namespace rarovar::detail
