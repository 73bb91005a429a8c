// Values of the surface: published figures, reproduction of planes and of
// the grid data, and independence from how the points are grouped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "interp/itplbv_internal.h"
#include "tests/interp/grids.h"

using namespace rarovar;
using namespace rarovar::detail;

namespace {

float tolerance(float expected) { return 1.0e-6f * std::max(1.0f, std::fabs(expected)); }

struct Point {
    float u, v, value;
    const char* where;
};

TEST(ItplbvValues, SmallGridFigures) {
    const Point points[] = {
        {0.5f, 0.5f, 1.2765625f, "inside"},
        {1.5f, 2.0f, 4.834375f, "inside"},
        {3.0f, 0.5f, 9.2890625f, "inside, last cell"},
        {2.0f, 1.0f, 5.0f, "on an inner grid point"},
        {4.0f, 3.0f, 19.0f, "on the last grid point"},
        {-1.0f, 0.5f, -0.1875f, "left of the grid"},
        {5.0f, 2.0f, 27.5f, "right of the grid"},
        {1.5f, -1.0f, 0.03645833f, "below the grid"},
        {1.5f, 4.0f, 4.9f, "above the grid"},
        {-1.0f, -1.0f, 7.5f, "beyond the lower-left corner"},
        {5.0f, 4.0f, 27.0f, "beyond the upper-right corner"},
    };
    const TestGrid g = small_grid();
    std::vector<float> U, V;
    for (const Point& p : points) {
        U.push_back(p.u);
        V.push_back(p.v);
    }
    const std::vector<float> W = interpolate(g, U, V);
    for (size_t k = 0; k < std::size(points); ++k) {
        EXPECT_NEAR(W[k], points[k].value, tolerance(points[k].value))
            << "(" << points[k].u << ", " << points[k].v << ") " << points[k].where;
    }
}

// Grids of every shape the method treats differently: irregular lines,
// two lines in one direction or both, three lines (one missing stencil
// column on each side). Widths and plane coefficients are binary fractions,
// so the slopes are exact and the plane comes out exact far beyond the grid
// too, where the cubic terms would otherwise magnify the rounding of their
// (nominally zero) coefficients.
float plane(float x, float y) { return 2.0f + 0.5f * x - 0.25f * y; }

std::vector<TestGrid> plane_grids() {
    return {
        make_grid({-4.0f, -2.0f, -1.0f, 0.0f, 4.0f, 8.0f}, {8.0f, 9.0f, 10.0f, 12.0f, 12.5f}, plane),
        make_grid({0.0f, 4.0f}, {0.0f, 1.0f, 3.0f, 3.5f, 5.5f}, plane),
        make_grid({-1.0f, 0.0f, 4.0f, 4.5f}, {1.0f, 2.0f}, plane),
        make_grid({1.0f, 2.0f}, {1.0f, 5.0f}, plane),
        make_grid({0.0f, 1.0f, 3.0f}, {0.0f, 2.0f, 3.0f}, plane),
    };
}

// Points on a lattice reaching two grid widths beyond every edge, grid lines
// included.
void lattice(const TestGrid& g, std::vector<float>& U, std::vector<float>& V) {
    const float x0 = g.X.front(), x1 = g.X.back(), y0 = g.Y.front(), y1 = g.Y.back();
    const float wx = x1 - x0, wy = y1 - y0;
    for (int a = 0; a <= 40; ++a) {
        for (int b = 0; b <= 40; ++b) {
            U.push_back((x0 - 2.0f * wx) + (5.0f * wx) * (static_cast<float>(a) / 40.0f));
            V.push_back((y0 - 2.0f * wy) + (5.0f * wy) * (static_cast<float>(b) / 40.0f));
        }
    }
    for (float x : g.X)
        for (float y : g.Y) {
            U.push_back(x);
            V.push_back(y);
        }
}

// f on the lattice of g, to within the rounding of f itself.
void expect_reproduced(const TestGrid& g, float (*f)(float, float)) {
    std::vector<float> U, V;
    lattice(g, U, V);
    const std::vector<float> W = interpolate(g, U, V);
    for (size_t k = 0; k < U.size(); ++k) {
        const float expected = f(U[k], V[k]);
        ASSERT_NEAR(W[k], expected, 4.0e-6f * std::max(1.0f, std::fabs(expected)))
            << g.LX() << " x " << g.LY() << " grid at (" << U[k] << ", " << V[k] << ")";
    }
}

TEST(ItplbvValues, PlaneReproducedInsideAndBeyond) {
    for (const TestGrid& g : plane_grids()) expect_reproduced(g, plane);
}

// Bilinear data on evenly spaced lines: every slope and every extension of
// a derivative is exact, on the virtual cells too, so the surface is the
// bilinear function everywhere. The extensions at the far side of a virtual
// cell show here and nowhere else.
float bilinear(float x, float y) { return 1.0f + 2.0f * x - 3.0f * y + 0.5f * x * y; }

TEST(ItplbvValues, EvenBilinearReproducedEverywhere) {
    const TestGrid grids[] = {
        make_grid({1.0f, 3.0f}, {-1.0f, 2.0f}, bilinear),
        make_grid({0.0f, 2.0f, 4.0f, 6.0f, 8.0f}, {1.0f, 2.0f, 3.0f, 4.0f}, bilinear),
        make_grid({-1.0f, 0.0f, 1.0f}, {0.0f, 4.0f, 8.0f}, bilinear),
        make_grid({0.0f, 1.0f}, {0.0f, 0.5f, 1.0f, 1.5f}, bilinear),
    };
    for (const TestGrid& g : grids) expect_reproduced(g, bilinear);
}

// The method treats left and right, bottom and top alike: the surface of a
// mirrored grid is the mirrored surface. Points reach just beyond the
// virtual cells, so every one-sided rule of the virtual cells shows.
TEST(ItplbvValues, MirroredGridGivesMirroredSurface) {
    const TestGrid g = make_grid({0.0f, 0.5f, 1.5f, 2.0f, 3.5f, 4.0f}, {-1.0f, 0.0f, 0.75f, 2.0f, 2.5f},
                                 [](float x, float y) { return std::sin(x) * std::exp(0.3f * y) + 0.2f * x * x * y; });
    const int LX = g.LX(), LY = g.LY();
    for (bool flip_x : {false, true}) {
        for (bool flip_y : {false, true}) {
            if (!flip_x && !flip_y) continue;
            TestGrid m;
            for (int i = 1; i <= LX; ++i) m.X.push_back(flip_x ? -g.X[LX - i] : g.X[i - 1]);
            for (int j = 1; j <= LY; ++j) m.Y.push_back(flip_y ? -g.Y[LY - j] : g.Y[j - 1]);
            for (int j = 1; j <= LY; ++j)
                for (int i = 1; i <= LX; ++i) m.Z.push_back(g.z(flip_x ? LX + 1 - i : i, flip_y ? LY + 1 - j : j));
            std::vector<float> U, V, Um, Vm;
            for (int a = 0; a <= 30; ++a) {
                for (int b = 0; b <= 30; ++b) {
                    U.push_back(-0.75f + 5.5f * (static_cast<float>(a) / 30.0f));
                    V.push_back(-2.5f + 5.5f * (static_cast<float>(b) / 30.0f));
                    Um.push_back(flip_x ? -U.back() : U.back());
                    Vm.push_back(flip_y ? -V.back() : V.back());
                }
            }
            const std::vector<float> W = interpolate(g, U, V), Wm = interpolate(m, Um, Vm);
            for (size_t k = 0; k < U.size(); ++k) {
                ASSERT_NEAR(Wm[k], W[k], 2.0e-5f * std::max(1.0f, std::fabs(W[k])))
                    << "flip x " << flip_x << ", flip y " << flip_y << " at (" << U[k] << ", " << V[k] << ")";
            }
        }
    }
}

// Every patch that touches a grid point passes through its value: the
// inner cells, the virtual cells along the edges and at the corners.
TEST(ItplbvValues, GridValuesFromEveryAdjoiningPatch) {
    const std::vector<TestGrid> grids = {
        small_grid(),
        make_grid({0.0f, 0.7f, 1.0f, 2.5f, 4.0f, 4.5f, 8.0f}, {-2.0f, 0.0f, 1.0f, 5.0f, 6.0f},
                  [](float x, float y) { return std::sin(x) * 10.0f + std::cos(0.7f * y) * x; }),
        make_grid({0.0f, 2.0f}, {0.0f, 1.0f, 3.0f, 4.0f}, [](float x, float y) { return x * x - y * y * y; }),
    };
    for (const TestGrid& g : grids) {
        const int LX = g.LX(), LY = g.LY();
        for (int i = 1; i <= LX; ++i) {
            for (int j = 1; j <= LY; ++j) {
                const float zij = g.z(i, j);
                for (int IX : {i, i + 1}) {
                    for (int IY : {j, j + 1}) {
                        // With two lines in a direction there is only the interval 2.
                        const int ix = (LX == 2) ? 2 : IX;
                        const int iy = (LY == 2) ? 2 : IY;
                        itplbv_build_patch(ix, iy, LX, LY, g.X.data(), g.Y.data(), g.Z.data());
                        ASSERT_NEAR(itplbv_patch_value(g.X[i - 1], g.Y[j - 1]), zij,
                                    1.0e-5f * std::max(1.0f, std::fabs(zij)))
                            << LX << " x " << LY << " grid, point (" << i << ", " << j << ") on patch (" << ix << ", "
                            << iy << ")";
                    }
                }
                // And through the call itself, which puts the point on the patch
                // to its upper right.
                EXPECT_NEAR(interpolate_one(g, g.X[i - 1], g.Y[j - 1]), zij, 1.0e-5f * std::max(1.0f, std::fabs(zij)));
            }
        }
    }
}

// Corner slopes follow the side whose slopes do not change. Data depending
// on x alone, with interval slopes 0, 0, 1, 2 and 0, 0, 1e-3, 1e-3 + 4e-8.
TEST(ItplbvValues, CornerWeightsFollowTheStraightSide) {
    struct Case {
        std::vector<float> z;  // along x = 0, 1, 2, 3, 4
        float at_1_5;          // the value at x = 1.5
        const char* why;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f, 3.0f}, 0.0f, "slopes change only right of x = 2: dz/dx there is the left slope 0"},
        // The slope differences add up to 4e-8, below 1e-7 but not zero: the
        // derivative at x = 2 is the plain mean 5e-4 and the cubic on [1, 2]
        // dips by 5e-4 / 8 in its middle.
        {{0.0f, 0.0f, 0.0f, 1.0e-3f, 2.0e-3f + 4.0e-8f},
         -6.25e-5f,
         "nearly equal slopes right of x = 2 give equal weights"},
    };
    for (const Case& c : cases) {
        const TestGrid g = make_grid({0.0f, 1.0f, 2.0f, 3.0f, 4.0f}, {0.0f, 1.0f, 2.0f},
                                     [&](float x, float) { return c.z[static_cast<int>(x)]; });
        EXPECT_NEAR(interpolate_one(g, 1.5f, 0.5f), c.at_1_5, 2.0e-7f) << c.why;
    }
}

// The same points give bit-identical results whatever their order and
// however they are split into calls.
TEST(ItplbvValues, ResultsIndependentOfPointOrder) {
    const TestGrid g = make_grid({0.0f, 0.7f, 1.0f, 2.5f, 4.0f, 4.5f, 8.0f}, {-2.0f, 0.0f, 1.0f, 5.0f, 6.0f},
                                 [](float x, float y) { return std::sin(x) * 10.0f + y * y * 0.3f; });
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> du(-3.0f, 11.0f), dv(-5.0f, 9.0f);
    std::vector<float> U, V;
    for (int k = 0; k < 300; ++k) {
        U.push_back(du(rng));
        V.push_back(dv(rng));
        // Runs of points sharing a patch, as in the engine's sweeps.
        U.push_back(U.back() + 0.01f);
        V.push_back(V.back());
    }
    const std::vector<float> W = interpolate(g, U, V);

    std::vector<size_t> order(U.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<float> Us, Vs;
    for (size_t k : order) {
        Us.push_back(U[k]);
        Vs.push_back(V[k]);
    }
    const std::vector<float> Ws = interpolate(g, Us, Vs);
    for (size_t n = 0; n < order.size(); ++n) {
        ASSERT_EQ(std::memcmp(&Ws[n], &W[order[n]], sizeof(float)), 0) << "shuffled point " << n;
    }
    for (size_t k = 0; k < U.size(); k += 7) {
        const float alone = interpolate_one(g, U[k], V[k]);
        ASSERT_EQ(std::memcmp(&alone, &W[k], sizeof(float)), 0) << "point " << k << " alone";
    }
}

// A sweep that stays in one interval for several points reuses that
// interval; crossing a grid line exactly, or an edge in either direction,
// must still give the interval of a fresh search: one call over the sweep
// equals every point alone, bit for bit.
TEST(ItplbvValues, SweepAcrossGridLinesEqualsPointsAlone) {
    const TestGrid g = make_grid({0.0f, 0.5f, 1.0f, 2.5f, 4.0f}, {0.0f, 1.0f, 3.0f},
                                 [](float x, float y) { return std::sin(x) * 10.0f + y * y * 0.3f; });
    std::vector<float> U, V;
    for (float u = -1.0f; u <= 5.0f; u += 0.25f) {  // exact on every grid line
        U.push_back(u);
        V.push_back(1.0f);
    }
    for (float u = 5.0f; u >= -1.0f; u -= 0.5f) {  // and back again
        U.push_back(u);
        V.push_back(3.0f);
    }
    const std::vector<float> W = interpolate(g, U, V);
    for (size_t k = 0; k < U.size(); ++k) {
        const float alone = interpolate_one(g, U[k], V[k]);
        ASSERT_EQ(std::memcmp(&alone, &W[k], sizeof(float)), 0) << "u " << U[k] << " v " << V[k];
    }
}

// Grid lines that are not numbers pass the order check (their difference
// is neither zero nor positive). The surface is then meaningless, but a
// point must still get the interval a fresh search gives, whatever came
// before it in the call.
TEST(ItplbvValues, GridWithANotANumberLineStaysIndependentOfPointOrder) {
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const TestGrid g =
        make_grid({0.0f, 1.0f, 2.0f, 3.0f, NaN, -5.0f}, {0.0f, 1.0f, 2.0f}, [](float x, float y) { return x + y; });
    const float alone = interpolate_one(g, -1.0f, 0.5f);
    const float after = interpolate(g, {-6.0f, -1.0f}, {0.5f, 0.5f})[1];
    EXPECT_EQ(std::isnan(alone), std::isnan(after));
    if (!std::isnan(alone)) {
        EXPECT_EQ(alone, after);
    }
}

// The patch kept at the end of one call is never used by the next: a call
// on other data in the same interval pair builds its own patch.
TEST(ItplbvValues, EveryCallBuildsItsFirstPatch) {
    TestGrid g = small_grid();
    const float before = interpolate_one(g, 0.5f, 0.5f);
    for (float& z : g.Z) z += 100.0f;
    EXPECT_NEAR(interpolate_one(g, 0.5f, 0.5f), before + 100.0f, 1.0e-4f);
}

}  // namespace
