#pragma once
// The steps of ITPLBV one by one, for the tests and the benchmarks. The
// patch lives in the interpolation's single working storage: building one
// replaces the last, whoever built it.
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace rarovar::detail {

// The x interval IX of u (1 to LX + 1; 2 for every u when LX = 2). The same
// routine gives IY from v, Y and LY.
int itplbv_interval(float u, const float* X, int LX);

// The same interval for a grid whose lines strictly increase (every grid
// that passes the checks of ITPLBV, unless one of its lines is not a
// number): past the two special cases it is 1 + the number of lines at or
// below u, which a count finds without a branch to mispredict. The grid's
// LX lines are held in an array of N, the places past LX holding NaN (which
// no u is at or above), so that the count runs over a fixed length.
template <std::size_t N>
inline int itplbv_increasing_interval(float u, const float (&X)[N], int LX) {
    if (LX == 2 || std::isnan(u)) return 2;
    int below = 0;
    for (std::size_t i = 0; i < N; ++i) below += u >= X[i] ? 1 : 0;
    return 1 + below;
}

// A grid of up to N lines as itplbv_increasing_interval takes it.
template <std::size_t N>
struct PaddedGrid {
    float X[N];

    PaddedGrid(const float* lines, int count) {
        for (std::size_t i = 0; i < N; ++i) X[i] = static_cast<int>(i) < count ? lines[i] : NAN;
    }
};

// The patch cell of an interval: IX limited to 2..LX.
int itplbv_cell(int IX, int LX);

// Builds the patch of the interval pair (IX, IY) into the working storage.
// The grid must have passed the checks of ITPLBV.
void itplbv_build_patch(int IX, int IY, int LX, int LY, const float* X, const float* Y, const float* Z);

// The value of the current patch at (u, v).
float itplbv_patch_value(float u, float v);

// A finished patch: the origin of its cell and its coefficients, COEF(i, j)
// with i the power of dx and j that of dy, held at COEF[j][i] so that the
// four of one power of dy lie side by side, as the evaluation takes them.
// ITPLBV evaluates its points with itplbv_value, so a copy of a patch kept
// elsewhere gives the same values, bit for bit, as ITPLBV gives for the
// points of its interval pair.
struct ItplbvPatch {
    float COEF[4][4];
    float X0;
    float Y0;
};

// A copy of the current patch.
ItplbvPatch itplbv_current_patch();

// A patch at one height v: the four coefficients of its cubic in u, each
// by nested multiplication in v. A reader that walks one height keeps them
// for as long as it stays on the patch.
struct ItplbvRow {
    float q[4];
    float X0;
};

inline ItplbvRow itplbv_row(const ItplbvPatch& P, float v) {
    const float(&COEF)[4][4] = P.COEF;
    const float dy = v - P.Y0;
    ItplbvRow R;
    for (int i = 0; i < 4; ++i) {
        R.q[i] = COEF[0][i] + dy * (COEF[1][i] + dy * (COEF[2][i] + dy * COEF[3][i]));
    }
    R.X0 = P.X0;
    return R;
}

// The row's value at u by nested multiplication.
inline float itplbv_row_value(const ItplbvRow& R, float u) {
    const float dx = u - R.X0;
    return R.q[0] + dx * (R.q[1] + dx * (R.q[2] + dx * R.q[3]));
}

// The value of a patch at (u, v): the same arithmetic as its row at v read
// at u, so that both give the same bits.
inline float itplbv_value(const ItplbvPatch& P, float u, float v) { return itplbv_row_value(itplbv_row(P, v), u); }

}  // namespace rarovar::detail
