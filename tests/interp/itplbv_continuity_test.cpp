// The surface and both its first derivatives are continuous across every
// grid line, the outer ones included: the two patches that meet along a
// line agree there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "interp/itplbv_internal.h"
#include "tests/interp/grids.h"

using namespace rarovar;
using namespace rarovar::detail;

namespace {

struct Jet {
    float z, dzdx, dzdy;
};

// Value and slopes of the current patch at (u, v). The patch is cubic in
// each direction, so the five-point difference is exact but for rounding.
Jet jet(float u, float v, float hx, float hy) {
    auto p = [](float x, float y) { return static_cast<double>(itplbv_patch_value(x, y)); };
    const double dzdx = (p(u - 2 * hx, v) - 8 * p(u - hx, v) + 8 * p(u + hx, v) - p(u + 2 * hx, v)) / (12.0 * hx);
    const double dzdy = (p(u, v - 2 * hy) - 8 * p(u, v - hy) + 8 * p(u, v + hy) - p(u, v + 2 * hy)) / (12.0 * hy);
    return {itplbv_patch_value(u, v), static_cast<float>(dzdx), static_cast<float>(dzdy)};
}

// Coordinates inside interval I of the lines G (1 to count + 1). Beyond the
// ends they lie on the virtual cells, which mirror the width of the
// interval next to the edge one.
std::vector<float> inside_interval(const std::vector<float>& G, int I) {
    const int count = static_cast<int>(G.size());
    if (count == 2) I = 2;
    if (I == 1) {
        const float w = G[2] - G[1];
        return {G[0] - 0.3f * w, G[0] - 0.9f * w};
    }
    if (I == count + 1) {
        const float w = G[count - 2] - G[count - 3];
        return {G[count - 1] + 0.3f * w, G[count - 1] + 0.9f * w};
    }
    const float a = G[I - 2], b = G[I - 1];
    return {a + 0.2f * (b - a), a + 0.5f * (b - a), a + 0.9f * (b - a)};
}

std::vector<TestGrid> grids() {
    return {
        small_grid(),
        make_grid({0.0f, 0.7f, 1.0f, 2.5f, 4.0f, 4.5f, 8.0f}, {-2.0f, 0.0f, 1.0f, 5.0f, 6.0f},
                  [](float x, float y) { return 10.0f * std::sin(x) + std::cos(0.7f * y) * x; }),
        make_grid({0.0f, 1.0f, 3.0f}, {0.0f, 2.0f, 3.0f},
                  [](float x, float y) { return x * x * x - 2.0f * x * y + y * y; }),
        make_grid({0.0f, 2.0f}, {0.0f, 1.0f, 3.0f, 4.0f}, [](float x, float y) { return x * x - y * y * y * 0.25f; }),
        make_grid({-1.0f, 0.0f, 2.0f, 3.0f}, {5.0f, 6.0f}, [](float x, float y) { return std::exp(0.5f * x) * y; }),
    };
}

float scale_of(const TestGrid& g) {
    float s = 1.0f;
    for (float z : g.Z) s = std::max(s, std::fabs(z));
    return s;
}

void expect_same(const Jet& a, const Jet& b, float scale, const char* line, int index, float at) {
    EXPECT_NEAR(a.z, b.z, 2.0e-5f * scale) << "value across " << line << index << " at " << at;
    EXPECT_NEAR(a.dzdx, b.dzdx, 2.0e-3f * scale) << "dz/dx across " << line << index << " at " << at;
    EXPECT_NEAR(a.dzdy, b.dzdy, 2.0e-3f * scale) << "dz/dy across " << line << index << " at " << at;
}

// Builds the two patches that meet along every grid line of one direction
// and compares them at points along the line, the virtual cells included.
void check_lines(bool x_lines) {
    for (const TestGrid& g : grids()) {
        const int LX = g.LX(), LY = g.LY();
        const int lines = x_lines ? LX : LY;
        const int across = x_lines ? LY : LX;  // lines of the other direction
        if (lines == 2) continue;              // a single patch that way: no line to cross
        const std::vector<float>& G = x_lines ? g.X : g.Y;
        const std::vector<float>& O = x_lines ? g.Y : g.X;
        const float hx = 0.1f * (g.X[1] - g.X[0]), hy = 0.1f * (g.Y[1] - g.Y[0]);
        for (int i = 1; i <= lines; ++i) {
            for (int I = 1; I <= across + 1; ++I) {
                const int io = (across == 2) ? 2 : I;
                for (float t : inside_interval(O, I)) {
                    const float u = x_lines ? G[i - 1] : t, v = x_lines ? t : G[i - 1];
                    Jet side[2];
                    for (int n = 0; n < 2; ++n) {
                        itplbv_build_patch(x_lines ? i + n : io, x_lines ? io : i + n, LX, LY, g.X.data(), g.Y.data(),
                                           g.Z.data());
                        side[n] = jet(u, v, hx, hy);
                    }
                    expect_same(side[0], side[1], scale_of(g), x_lines ? "X line " : "Y line ", i, t);
                }
            }
        }
    }
}

TEST(ItplbvContinuity, AcrossEveryXGridLine) { check_lines(true); }
TEST(ItplbvContinuity, AcrossEveryYGridLine) { check_lines(false); }

}  // namespace
