#pragma once
// The steps of ITPLBV one by one, for the tests and the benchmarks. The
// patch lives in the interpolation's single working storage: building one
// replaces the last, whoever built it.
#include <cstdint>

// The x interval IX of u (1 to LX + 1; 2 for every u when LX = 2). The same
// routine gives IY from v, Y and LY.
int itplbv_interval(float u, const float* X, int LX);

// The patch cell of an interval: IX limited to 2..LX.
int itplbv_cell(int IX, int LX);

// Builds the patch of the interval pair (IX, IY) into the working storage.
// The grid must have passed the checks of ITPLBV.
void itplbv_build_patch(int IX, int IY, int LX, int LY, const float* X, const float* Y,
                        const float* Z);

// The value of the current patch at (u, v).
float itplbv_patch_value(float u, float v);
