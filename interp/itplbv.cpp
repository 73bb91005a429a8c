// Akima's bivariate interpolation of gridded data.
//
// Every grid cell carries a bicubic patch fixed by the values, slopes and
// corner derivatives of its corners; beyond the grid the surface goes on
// with patches built on virtual cells that adjoin the grid edge. All of the
// arithmetic is single precision, in the grouping written: the results are
// compared with published figures to the last few units of a float.
//
// Indices follow the method: grid lines count from 1, the stencil columns
// and rows around a cell from 1 to 6 (3 and 4 are the cell's edges), the
// intervals between them from 1 to 5 (3 is the cell). Index 0 of those
// arrays is unused.
#include "interp/itplbv.h"

#include <cmath>

#include "interp/itplbv_internal.h"
#include "runtime/format.h"

namespace rarovar {

using namespace detail;

namespace {

// Corner columns L, R and rows B, T; V is the virtual column or row that
// exists while a virtual cell is made.
constexpr int L = 0;
constexpr int R = 1;
constexpr int B = 0;
constexpr int T = 1;
constexpr int V = 2;

// Below this sum of slope differences the two adjacent slopes get equal
// weights.
constexpr float SMALL_SUM = 1.0E-7f;

struct Grid {
    int LX;
    int LY;
    const float* X;  // X(i) is X[i - 1]
    const float* Y;
    const float* Z;
};

// A finished patch: what the points of its interval pair need.
using Patch = ItplbvPatch;

// The single working storage of the interpolation: the cell being built and
// the current patch.
struct Work : Patch {
    int CELLX;
    int CELLY;
    const float* ZS33;  // Z at stencil column 3, row 3; ZS(m, n) is found from it
    float RX[6];        // RX(k), k = 1..5
    float RY[6];        // RY(l), l = 1..5
    float SX[6][2];     // SX(k, r)
    float SY[2][6];     // SY(c, l)
    float SXY[5][5];    // SXY(k, l), k, l = 2..4
    float DZDX[3][3];   // DZDX(c, r), c = L, R, V and r = B, T, V
    float DZDY[3][3];
    float DZDXY[3][3];
    float Z00;
};

Work work;

float ext(float p, float q) { return (p + p) - q; }

float gx(const Grid& g, int i) { return g.X[i - 1]; }
float gy(const Grid& g, int j) { return g.Y[j - 1]; }

// ZS(m, n) = Z(CELLX + m - 4, CELLY + n - 4).
float ZS(const Grid& g, int m, int n) { return work.ZS33[(n - 3) * g.LX + (m - 3)]; }

// ---------------------------------------------------------------------------
// The checks of the arguments and their reports.

void closing_report(int16_t LX, int16_t LY, int16_t N) {
    write_formatted(
        "( 7H   LX =, I6, 10X, 4HLY =, I6, 10X, 3HN =, I7 /        15H ERROR DETECTED, 20HIN "
        "ROUTINE    ITPLBV )",
        {LX, LY, N});
}

// Scans a grid for the first pair that is not strictly increasing. Returns
// the index of the later value of that pair, or 0.
int first_bad_pair(const float* G, int count, bool& identical) {
    for (int i = 2; i <= count; ++i) {
        const float d = G[i - 2] - G[i - 1];
        if (d == 0.0f) {
            identical = true;
            return i;
        }
        if (d > 0.0f) {
            identical = false;
            return i;
        }
    }
    return 0;
}

bool arguments_accepted(int16_t LX, int16_t LY, const float* X, const float* Y, int16_t N) {
    if (LX < 2) {
        write_formatted("( 1X / 22H       LX = 1 OR LESS. / )");
        closing_report(LX, LY, N);
        return false;
    }
    if (LY < 2) {
        write_formatted("( 1X / 22H       LY = 1 OR LESS. / )");
        closing_report(LX, LY, N);
        return false;
    }
    if (N < 1) {
        write_formatted("( 1X / 21H       N = 0 OR LESS. / )");
        closing_report(LX, LY, N);
        return false;
    }
    bool identical = false;
    if (const int IX = first_bad_pair(X, LX, identical); IX != 0) {
        if (identical) {
            write_formatted("( 1X / 26H       IDENTICAL X VALUES. / )");
        } else {
            write_formatted("( 1X / 32H       X VALUES OUT OF SEQUENCE. / )");
        }
        write_formatted("( 7H   IX =, I6, 10X, 7HX(IX) =, E12.3 )", {static_cast<int16_t>(IX), X[IX - 1]});
        closing_report(LX, LY, N);
        return false;
    }
    if (const int IY = first_bad_pair(Y, LY, identical); IY != 0) {
        if (identical) {
            write_formatted("( 1X / 26H       IDENTICAL Y VALUES. / )");
        } else {
            write_formatted("( 1X / 32H       Y VALUES OUT OF SEQUENCE. / )");
        }
        write_formatted("( 7H   IY =, I6, 10X, 7HY(IY) =, E12.3 )", {static_cast<int16_t>(IY), Y[IY - 1]});
        closing_report(LX, LY, N);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The corner derivatives of the cell.

// The cell itself: its widths, edge slopes and cross slope.
void cell_slopes(const Grid& g) {
    Work& w = work;
    w.RX[3] = 1.0f / (gx(g, w.CELLX) - gx(g, w.CELLX - 1));
    w.RY[3] = 1.0f / (gy(g, w.CELLY) - gy(g, w.CELLY - 1));
    w.SX[3][B] = (ZS(g, 4, 3) - ZS(g, 3, 3)) * w.RX[3];
    w.SX[3][T] = (ZS(g, 4, 4) - ZS(g, 3, 4)) * w.RX[3];
    w.SY[L][3] = (ZS(g, 3, 4) - ZS(g, 3, 3)) * w.RY[3];
    w.SY[R][3] = (ZS(g, 4, 4) - ZS(g, 4, 3)) * w.RY[3];
    w.SXY[3][3] = (w.SY[R][3] - w.SY[L][3]) * w.RX[3];
}

// RX(k), SX(k, B) and SX(k, T) from the grid data. Called from several
// branches of a build; inlined, its stencil offsets become constants.
template <int k>
[[gnu::always_inline]] inline void x_interval_from_data(const Grid& g) {
    Work& w = work;
    w.RX[k] = 1.0f / (gx(g, w.CELLX + k - 3) - gx(g, w.CELLX + k - 4));
    w.SX[k][B] = (ZS(g, k + 1, 3) - ZS(g, k, 3)) * w.RX[k];
    w.SX[k][T] = (ZS(g, k + 1, 4) - ZS(g, k, 4)) * w.RX[k];
}

// RY(l), SY(L, l) and SY(R, l) from the grid data.
template <int l>
[[gnu::always_inline]] inline void y_interval_from_data(const Grid& g) {
    Work& w = work;
    w.RY[l] = 1.0f / (gy(g, w.CELLY + l - 3) - gy(g, w.CELLY + l - 4));
    w.SY[L][l] = (ZS(g, 3, l + 1) - ZS(g, 3, l)) * w.RY[l];
    w.SY[R][l] = (ZS(g, 4, l + 1) - ZS(g, 4, l)) * w.RY[l];
}

// The x slopes of the bottom and top rows; where a column is missing the
// slope is extended from the two next to it.
void x_slopes(const Grid& g) {
    Work& w = work;
    float(&SX)[6][2] = w.SX;
    const int CELLX = w.CELLX;
    const int LX = g.LX;
    if (LX == 2) {
        for (int r : {B, T}) {
            SX[2][r] = SX[3][r];
            SX[4][r] = SX[3][r];
        }
    } else if (CELLX == 2) {
        x_interval_from_data<4>(g);
        for (int r : {B, T}) SX[2][r] = ext(SX[3][r], SX[4][r]);
    } else if (CELLX == LX) {
        x_interval_from_data<2>(g);
        for (int r : {B, T}) SX[4][r] = ext(SX[3][r], SX[2][r]);
    } else {
        x_interval_from_data<2>(g);
        x_interval_from_data<4>(g);
    }
    w.SXY[2][3] = (SX[2][T] - SX[2][B]) * w.RY[3];
    w.SXY[4][3] = (SX[4][T] - SX[4][B]) * w.RY[3];
    if (CELLX <= 3) {
        for (int r : {B, T}) SX[1][r] = ext(SX[2][r], SX[3][r]);
    } else {
        x_interval_from_data<1>(g);
    }
    if (CELLX >= LX - 1) {
        for (int r : {B, T}) SX[5][r] = ext(SX[4][r], SX[3][r]);
    } else {
        x_interval_from_data<5>(g);
    }
}

// The y slopes of the left and right columns, by the rules of the x slopes.
void y_slopes(const Grid& g) {
    Work& w = work;
    float(&SY)[2][6] = w.SY;
    const int CELLY = w.CELLY;
    const int LY = g.LY;
    if (LY == 2) {
        for (int c : {L, R}) {
            SY[c][2] = SY[c][3];
            SY[c][4] = SY[c][3];
        }
    } else if (CELLY == 2) {
        y_interval_from_data<4>(g);
        for (int c : {L, R}) SY[c][2] = ext(SY[c][3], SY[c][4]);
    } else if (CELLY == LY) {
        y_interval_from_data<2>(g);
        for (int c : {L, R}) SY[c][4] = ext(SY[c][3], SY[c][2]);
    } else {
        y_interval_from_data<2>(g);
        y_interval_from_data<4>(g);
    }
    w.SXY[3][2] = (SY[R][2] - SY[L][2]) * w.RX[3];
    w.SXY[3][4] = (SY[R][4] - SY[L][4]) * w.RX[3];
    if (CELLY <= 3) {
        for (int c : {L, R}) SY[c][1] = ext(SY[c][2], SY[c][3]);
    } else {
        y_interval_from_data<1>(g);
    }
    if (CELLY >= LY - 1) {
        for (int c : {L, R}) SY[c][5] = ext(SY[c][4], SY[c][3]);
    } else {
        y_interval_from_data<5>(g);
    }
}

// The cross slopes of the four intervals diagonal to the cell's corners.
void corner_cross_slopes(const Grid& g) {
    Work& w = work;
    float(&SXY)[5][5] = w.SXY;
    const float(&SY)[2][6] = w.SY;
    const float(&RX)[6] = w.RX;
    const float(&RY)[6] = w.RY;
    if (g.LX == 2) {
        SXY[2][2] = SXY[3][2];
        SXY[4][2] = SXY[3][2];
        SXY[2][4] = SXY[3][4];
        SXY[4][4] = SXY[3][4];
        return;
    }
    if (g.LY == 2) {
        SXY[2][2] = SXY[2][3];
        SXY[2][4] = SXY[2][3];
        SXY[4][2] = SXY[4][3];
        SXY[4][4] = SXY[4][3];
        return;
    }
    const bool column2 = w.CELLX >= 3;
    const bool column5 = w.CELLX <= g.LX - 1;
    const bool row2 = w.CELLY >= 3;
    const bool row5 = w.CELLY <= g.LY - 1;
    if (column5) {
        if (row2) SXY[4][2] = (((ZS(g, 5, 3) - ZS(g, 5, 2)) * RY[2]) - SY[R][2]) * RX[4];
        if (row5) SXY[4][4] = (((ZS(g, 5, 5) - ZS(g, 5, 4)) * RY[4]) - SY[R][4]) * RX[4];
        if (!row2) SXY[4][2] = ext(SXY[4][3], SXY[4][4]);
        if (!row5) SXY[4][4] = ext(SXY[4][3], SXY[4][2]);
    }
    if (column2) {
        if (row2) SXY[2][2] = (SY[L][2] - ((ZS(g, 2, 3) - ZS(g, 2, 2)) * RY[2])) * RX[2];
        if (row5) SXY[2][4] = (SY[L][4] - ((ZS(g, 2, 5) - ZS(g, 2, 4)) * RY[4])) * RX[2];
        if (!row2) SXY[2][2] = ext(SXY[2][3], SXY[2][4]);
        if (!row5) SXY[2][4] = ext(SXY[2][3], SXY[2][2]);
    }
    if (!column2) {
        for (int l : {2, 4}) SXY[2][l] = ext(SXY[3][l], SXY[4][l]);
    }
    if (!column5) {
        for (int l : {2, 4}) SXY[4][l] = ext(SXY[3][l], SXY[2][l]);
    }
}

// The weights of the slopes on either side of a corner: each slope is
// weighted by how much the two slopes beyond the other one differ.
void corner_weights(float before, float near_p, float near_q, float after, float& wp, float& wq) {
    const float a = std::fabs(after - near_q);
    const float b = std::fabs(near_p - before);
    const float s = a + b;
    if (s < SMALL_SUM) {
        wp = 0.5f;
        wq = 0.5f;
    } else {
        wp = a / s;
        wq = b / s;
    }
}

// The three derivatives at corner (c, r). The x intervals next to its
// column are p and q = p + 1, the y intervals next to its row pp and
// qq = pp + 1.
template <int c, int r>
void corner_derivative() {
    constexpr int p = (c == L) ? 2 : 3;
    constexpr int q = p + 1;
    constexpr int pp = (r == B) ? 2 : 3;
    constexpr int qq = pp + 1;
    Work& w = work;
    const float(&SX)[6][2] = w.SX;
    const float(&SY)[2][6] = w.SY;
    const float(&SXY)[5][5] = w.SXY;
    float wp, wq, vp, vq;
    corner_weights(SX[p - 1][r], SX[p][r], SX[q][r], SX[q + 1][r], wp, wq);
    w.DZDX[c][r] = (wp * SX[p][r]) + (wq * SX[q][r]);
    corner_weights(SY[c][pp - 1], SY[c][pp], SY[c][qq], SY[c][qq + 1], vp, vq);
    w.DZDY[c][r] = (vp * SY[c][pp]) + (vq * SY[c][qq]);
    w.DZDXY[c][r] = (vp * ((wp * SXY[p][pp]) + (wq * SXY[q][pp]))) + (vq * ((wp * SXY[p][qq]) + (wq * SXY[q][qq])));
}

void corner_derivatives() {
    corner_derivative<L, B>();
    corner_derivative<R, B>();
    corner_derivative<L, T>();
    corner_derivative<R, T>();
}

// ---------------------------------------------------------------------------
// The virtual cells beyond the grid, the coefficients and the value.

void move_column(int to, int from) {
    Work& w = work;
    for (int r : {B, T}) {
        w.DZDX[to][r] = w.DZDX[from][r];
        w.DZDY[to][r] = w.DZDY[from][r];
        w.DZDXY[to][r] = w.DZDXY[from][r];
    }
}

void move_row(int to, int from) {
    Work& w = work;
    for (int c : {L, R}) {
        w.DZDX[c][to] = w.DZDX[c][from];
        w.DZDY[c][to] = w.DZDY[c][from];
        w.DZDXY[c][to] = w.DZDXY[c][from];
    }
}

// The cell left of the grid (IX = 1), mirroring the width of the second
// grid interval.
void virtual_column_left() {
    Work& w = work;
    float(&RX)[6] = w.RX;
    const float wa = RX[4] * ((3.0f * RX[3]) + RX[4]);
    const float wb = ((2.0f * RX[3]) * (RX[3] - RX[4])) + wa;
    for (int r : {B, T}) {
        w.DZDX[V][r] = ((wb * w.SX[1][r]) + (wa * w.SX[2][r])) / (wb + wa);
        w.DZDY[V][r] = ext(w.DZDY[L][r], w.DZDY[R][r]);
        w.DZDXY[V][r] = ext(w.DZDXY[L][r], w.DZDXY[R][r]);
    }
    move_column(R, L);
    move_column(L, V);
    w.X0 = w.X0 - (1.0f / RX[4]);
    w.Z00 = w.Z00 - (w.SX[2][B] / RX[4]);
    for (int l = 1; l <= 5; ++l) w.SY[R][l] = w.SY[L][l];
    for (int l = 2; l <= 4; ++l) w.SY[L][l] = w.SY[L][l] - (w.SXY[2][l] / RX[4]);
    RX[3] = RX[4];
    w.SX[3][B] = w.SX[2][B];
    for (int l = 2; l <= 4; ++l) w.SXY[3][l] = w.SXY[2][l];
}

// The cell right of the grid (IX = LX + 1), mirroring the width of the
// last interval but one.
void virtual_column_right(const Grid& g) {
    Work& w = work;
    float(&RX)[6] = w.RX;
    const float wa = RX[2] * ((3.0f * RX[3]) + RX[2]);
    const float wb = ((2.0f * RX[3]) * (RX[3] - RX[2])) + wa;
    for (int r : {B, T}) {
        w.DZDX[V][r] = ((wa * w.SX[4][r]) + (wb * w.SX[5][r])) / (wa + wb);
        w.DZDY[V][r] = ext(w.DZDY[R][r], w.DZDY[L][r]);
        w.DZDXY[V][r] = ext(w.DZDXY[R][r], w.DZDXY[L][r]);
    }
    move_column(L, R);
    move_column(R, V);
    w.X0 = gx(g, g.LX);
    w.Z00 = ZS(g, 4, 3);  // Z(LX, CELLY - 1)
    for (int l = 1; l <= 5; ++l) w.SY[L][l] = w.SY[R][l];
    RX[3] = RX[2];
    w.SX[3][B] = w.SX[4][B];
    for (int l = 2; l <= 4; ++l) w.SXY[3][l] = w.SXY[4][l];
}

// The cell below the grid (IY = 1). The outer column of a virtual corner
// cell gets its bottom corner from the outer corner step.
void virtual_row_below(int first_inner, int last_inner) {
    Work& w = work;
    float(&RY)[6] = w.RY;
    const float wa = RY[4] * ((3.0f * RY[3]) + RY[4]);
    const float wb = ((2.0f * RY[3]) * (RY[3] - RY[4])) + wa;
    for (int c = first_inner; c <= last_inner; ++c) {
        w.DZDY[c][V] = ((wb * w.SY[c][1]) + (wa * w.SY[c][2])) / (wb + wa);
        w.DZDX[c][V] = ext(w.DZDX[c][B], w.DZDX[c][T]);
        w.DZDXY[c][V] = ext(w.DZDXY[c][B], w.DZDXY[c][T]);
    }
    move_row(T, B);
    move_row(B, V);
    w.Y0 = w.Y0 - (1.0f / RY[4]);
    w.Z00 = w.Z00 - (w.SY[L][2] / RY[4]);
    w.SX[3][B] = w.SX[3][B] - (w.SXY[3][2] / RY[4]);
    w.SY[L][3] = w.SY[L][2];
    w.SXY[3][3] = w.SXY[3][2];
    RY[3] = RY[4];
}

// The cell above the grid (IY = LY + 1).
void virtual_row_above(const Grid& g, int first_inner, int last_inner) {
    Work& w = work;
    float(&RY)[6] = w.RY;
    const float wa = RY[2] * ((3.0f * RY[3]) + RY[2]);
    const float wb = ((2.0f * RY[3]) * (RY[3] - RY[2])) + wa;
    for (int c = first_inner; c <= last_inner; ++c) {
        w.DZDY[c][V] = ((wa * w.SY[c][4]) + (wb * w.SY[c][5])) / (wa + wb);
        w.DZDX[c][V] = ext(w.DZDX[c][T], w.DZDX[c][B]);
        w.DZDXY[c][V] = ext(w.DZDXY[c][T], w.DZDXY[c][B]);
    }
    move_row(B, T);
    move_row(T, V);
    w.Y0 = gy(g, g.LY);
    // These three use the height of the grid's last cell, before it is
    // replaced by that of the virtual cell.
    w.Z00 = w.Z00 + (w.SY[L][3] / RY[3]);
    w.SX[3][B] = w.SX[3][B] + (w.SXY[3][3] / RY[3]);
    w.SY[L][3] = w.SY[L][4];
    w.SXY[3][3] = w.SXY[3][4];
    RY[3] = RY[2];
}

// The corner of a virtual corner cell that lies beyond both grid edges.
void outer_corner(int co, int ro) {
    Work& w = work;
    const int ci = (co == L) ? R : L;
    const int ri = (ro == B) ? T : B;
    for (float(*D)[3] : {w.DZDX, w.DZDY, w.DZDXY}) {
        D[co][ro] = (D[ci][ro] + D[co][ri]) - D[ci][ri];
    }
}

void coefficients() {
    Work& w = work;
    const float(&DZDX)[3][3] = w.DZDX;
    const float(&DZDY)[3][3] = w.DZDY;
    const float(&DZDXY)[3][3] = w.DZDXY;
    const auto COEF = [&](int i, int j) -> float& { return w.COEF[j][i]; };
    const float rw = w.RX[3];
    const float rh = w.RY[3];
    const float rw2 = rw * rw;
    const float rh2 = rh * rh;
    const float SXB = w.SX[3][B];
    const float SYL = w.SY[L][3];

    const float TXL = (DZDX[L][T] - DZDX[L][B]) * rh;
    const float TXR = (DZDX[R][T] - DZDX[R][B]) * rh;
    const float TYB = (DZDY[R][B] - DZDY[L][B]) * rw;
    const float TYT = (DZDY[R][T] - DZDY[L][T]) * rw;
    const float T1 = ((w.SXY[3][3] - TXL) - TYB) + DZDXY[L][B];
    const float T2 = ((TXR - TXL) - DZDXY[R][B]) + DZDXY[L][B];
    const float T3 = ((TYT - TYB) - DZDXY[L][T]) + DZDXY[L][B];
    const float T4 = ((DZDXY[R][T] - DZDXY[R][B]) - DZDXY[L][T]) + DZDXY[L][B];
    const float T5 = ((T1 + T1) - T2) - T3;

    COEF(0, 0) = w.Z00;
    COEF(0, 1) = DZDY[L][B];
    COEF(0, 2) = (((2.0f * (SYL - DZDY[L][B])) + SYL) - DZDY[L][T]) * rh;
    COEF(0, 3) = ((-(2.0f * SYL) + DZDY[L][T]) + DZDY[L][B]) * rh2;
    COEF(1, 0) = DZDX[L][B];
    COEF(1, 1) = DZDXY[L][B];
    COEF(1, 2) = (((2.0f * (TXL - DZDXY[L][B])) + TXL) - DZDXY[L][T]) * rh;
    COEF(1, 3) = ((-(2.0f * TXL) + DZDXY[L][T]) + DZDXY[L][B]) * rh2;
    COEF(2, 0) = (((2.0f * (SXB - DZDX[L][B])) + SXB) - DZDX[R][B]) * rw;
    COEF(2, 1) = (((2.0f * (TYB - DZDXY[L][B])) + TYB) - DZDXY[R][B]) * rw;
    COEF(2, 2) = (((3.0f * (T1 + T5)) + T4) * rw) * rh;
    COEF(2, 3) = (((-(3.0f * T5) - T2) - T4) * rw) * rh2;
    COEF(3, 0) = ((-(2.0f * SXB) + DZDX[R][B]) + DZDX[L][B]) * rw2;
    COEF(3, 1) = ((-(2.0f * TYB) + DZDXY[R][B]) + DZDXY[L][B]) * rw2;
    COEF(3, 2) = (((-(3.0f * T5) - T3) - T4) * rh) * rw2;
    COEF(3, 3) = (((T4 + T5) + T5) * rw2) * rh2;
}

void build_patch(int IX, int IY, const Grid& g) {
    Work& w = work;
    w.CELLX = itplbv_cell(IX, g.LX);
    w.CELLY = itplbv_cell(IY, g.LY);
    w.ZS33 = g.Z + (static_cast<long>(w.CELLY - 2) * g.LX + (w.CELLX - 2));

    cell_slopes(g);
    x_slopes(g);
    y_slopes(g);
    corner_cross_slopes(g);
    corner_derivatives();

    w.X0 = gx(g, w.CELLX - 1);
    w.Y0 = gy(g, w.CELLY - 1);
    w.Z00 = ZS(g, 3, 3);

    // With a virtual column, its inner column is the one that holds the
    // grid edge's derivatives; only that one gets a virtual row corner from
    // the data.
    int first_inner = L;
    int last_inner = R;
    int outer_column = -1;
    if (IX == 1) {
        virtual_column_left();
        first_inner = R;
        outer_column = L;
    } else if (IX == g.LX + 1) {
        virtual_column_right(g);
        last_inner = L;
        outer_column = R;
    }
    int outer_row = -1;
    if (IY == 1) {
        virtual_row_below(first_inner, last_inner);
        outer_row = B;
    } else if (IY == g.LY + 1) {
        virtual_row_above(g, first_inner, last_inner);
        outer_row = T;
    }
    if (outer_column >= 0 && outer_row >= 0) outer_corner(outer_column, outer_row);

    coefficients();
}

// The interval of u among the lines X(1) to X(LX), by bisection. The last
// line is tested before the first.
inline int interval_of(float u, const float* X, int LX) {
    if (LX == 2) return 2;
    if (u >= X[LX - 1]) return LX + 1;
    if (u < X[0]) return 1;
    unsigned lo = 2;  // unsigned: the halving rounds down without a sign fix
    unsigned hi = static_cast<unsigned>(LX);
    do {
        const unsigned mid = (lo + hi) / 2;
        if (u >= X[mid - 1]) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    } while (hi > lo);
    return static_cast<int>(hi);
}

inline bool strictly_increasing(const float* G, int count) {
    for (int i = 1; i < count; ++i)
        if (!(G[i - 1] - G[i] < 0.0f)) return false;
    return true;
}

// Whether u lies in interval IX, the interval of the point before it
// (IX = 0: no point yet). A sweep's points mostly stay in one interval, and
// two comparisons then give the interval the bisection would find: the grid
// is strictly increasing, so u below X(1) is also below X(LX).
inline bool same_interval(float u, const float* X, int LX, int IX) {
    if (IX == 0) return false;
    if (LX == 2) return true;
    if (IX == LX + 1) return u >= X[LX - 1];
    if (IX == 1) return u < X[0];
    return u >= X[IX - 2] && u < X[IX - 1];
}

inline float patch_value(const Patch& P, float u, float v) { return itplbv_value(P, u, v); }

}  // namespace

// ---------------------------------------------------------------------------

namespace detail {

int itplbv_interval(float u, const float* X, int LX) { return interval_of(u, X, LX); }

int itplbv_cell(int IX, int LX) {
    if (IX == 1) return 2;
    if (IX == LX + 1) return LX;
    return IX;
}

void itplbv_build_patch(int IX, int IY, int LX, int LY, const float* X, const float* Y, const float* Z) {
    build_patch(IX, IY, Grid{LX, LY, X, Y, Z});
}

float itplbv_patch_value(float u, float v) { return patch_value(work, u, v); }

ItplbvPatch itplbv_current_patch() { return static_cast<const Patch&>(work); }

}  // namespace detail

void ITPLBV(int16_t IU, int16_t LX, int16_t LY, const float* X, const float* Y, const float* Z, int16_t N,
            const float* U, const float* V, float* W) {
    (void)IU;  // the reports always go to the console, the only unit there is
    if (!arguments_accepted(LX, LY, X, Y, N)) return;
    const Grid g{LX, LY, X, Y, Z};
    int PREVIX = 0;
    int PREVIY = 0;
    // A height equal to the one before it has the same interval: the
    // bisection only compares it with the grid lines. The engine's sweeps
    // keep one height for all their points, and a distance in the interval
    // of the one before it needs no search either.
    // The check of the grid lets through lines that are not numbers (their
    // difference is neither zero nor positive); the short cut holds only for
    // lines that really increase.
    const bool increasing = strictly_increasing(X, LX);
    int IY = 0;
    for (int K = 0; K < N; ++K) {
        const int IX = increasing && same_interval(U[K], X, LX, PREVIX) ? PREVIX : interval_of(U[K], X, LX);
        if (K == 0 || !(V[K] == V[K - 1])) IY = interval_of(V[K], Y, LY);
        if (IX != PREVIX || IY != PREVIY) {
            PREVIX = IX;
            PREVIY = IY;
            build_patch(IX, IY, g);
        }
        W[K] = patch_value(work, U[K], V[K]);
    }
}

}  // namespace rarovar
