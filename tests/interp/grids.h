#pragma once
// Grids shared by the interpolation tests.
#include <cstdint>
#include <vector>

#include "interp/itplbv.h"

using namespace rarovar;

// A grid with its values, Z(i, j) at (j - 1) * LX + (i - 1).
struct TestGrid {
    std::vector<float> X;
    std::vector<float> Y;
    std::vector<float> Z;
    int16_t LX() const { return static_cast<int16_t>(X.size()); }
    int16_t LY() const { return static_cast<int16_t>(Y.size()); }
    float z(int i, int j) const { return Z[(j - 1) * X.size() + (i - 1)]; }
};

// X = (0, 1, 2, 4), Y = (0, 1, 3), Z = X^2 + Y except Z(2, 2) = 3: rows
// (0, 1, 4, 16), (1, 3, 5, 17), (3, 4, 7, 19).
inline TestGrid small_grid() {
    return {{0.0f, 1.0f, 2.0f, 4.0f},
            {0.0f, 1.0f, 3.0f},
            {0.0f, 1.0f, 4.0f, 16.0f, 1.0f, 3.0f, 5.0f, 17.0f, 3.0f, 4.0f, 7.0f, 19.0f}};
}

// Fills Z from f(x, y) on the given lines.
template <class F>
TestGrid make_grid(std::vector<float> X, std::vector<float> Y, F f) {
    TestGrid g{std::move(X), std::move(Y), {}};
    for (float y : g.Y)
        for (float x : g.X) g.Z.push_back(f(x, y));
    return g;
}

inline std::vector<float> interpolate(const TestGrid& g, const std::vector<float>& U, const std::vector<float>& V) {
    std::vector<float> W(U.size(), 0.0f);
    ITPLBV(1, g.LX(), g.LY(), g.X.data(), g.Y.data(), g.Z.data(), static_cast<int16_t>(U.size()), U.data(), V.data(),
           W.data());
    return W;
}

inline float interpolate_one(const TestGrid& g, float u, float v) { return interpolate(g, {u}, {v})[0]; }
