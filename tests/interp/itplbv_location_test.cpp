// The interval of a point and the cell whose data its patch uses.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "interp/itplbv_internal.h"

using namespace rarovar;
using namespace rarovar::detail;

namespace {

const std::vector<float> DISTANCES = {
    1.609344f,  3.218688f, 4.828032f,  6.437376f,  8.04672f,   16.09344f,  32.18688f,  48.28032f,  64.37376f,
    80.4672f,   96.56064f, 112.65408f, 128.74752f, 144.84096f, 160.9344f,  177.02784f, 193.12128f, 209.21472f,
    225.30816f, 241.4016f, 257.49504f, 273.58848f, 289.68192f, 305.77536f, 321.8688f};
const std::vector<float> HEIGHTS = {30.48f, 60.96f, 121.92f, 182.88f, 243.84f, 304.8f, 381.0f,
                                    457.2f, 533.4f, 609.6f,  914.4f,  1219.2f, 1524.0f};
const std::vector<float> FIVE = {0.0f, 1.0f, 2.0f, 4.0f, 8.0f};
const std::vector<float> TWO = {1.0f, 2.0f};

// The interval by the count over a grid padded to 32 lines.
int counted_interval(float u, const std::vector<float>& G) {
    const PaddedGrid<32> padded(G.data(), static_cast<int>(G.size()));
    return itplbv_increasing_interval(u, padded.X, static_cast<int>(G.size()));
}

TEST(ItplbvLocation, IntervalOfAPoint) {
    struct Case {
        const std::vector<float>* G;
        float u;
        int I;
    };
    const Case cases[] = {
        {&FIVE, -0.5f, 1},
        {&FIVE, 0.0f, 2},
        {&FIVE, 0.5f, 2},
        {&FIVE, 1.0f, 3},
        {&FIVE, 1.999f, 3},
        {&FIVE, 2.0f, 4},
        {&FIVE, 4.0f, 5},
        {&FIVE, 7.999f, 5},
        {&FIVE, 8.0f, 6},
        {&FIVE, 1.0e30f, 6},
        {&FIVE, -1.0e30f, 1},
        // Two lines: one interval for every point, inside or not.
        {&TWO, -5.0f, 2},
        {&TWO, 1.5f, 2},
        {&TWO, 2.0f, 2},
        {&TWO, 9.0f, 2},
        // The engine's grids.
        {&DISTANCES, 1.5f, 1},
        {&DISTANCES, 1.609344f, 2},
        {&DISTANCES, 28.0f, 7},
        {&DISTANCES, 101.5f, 12},
        {&DISTANCES, 321.8688f, 26},
        {&DISTANCES, 500.0f, 26},
        {&HEIGHTS, 30.0f, 1},
        {&HEIGHTS, 100.0f, 3},
        {&HEIGHTS, 1524.0f, 14},
        {&HEIGHTS, 1600.0f, 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(itplbv_interval(c.u, c.G->data(), static_cast<int>(c.G->size())), c.I)
            << "u = " << c.u << " on " << c.G->size() << " lines";
        EXPECT_EQ(counted_interval(c.u, *c.G), c.I) << "counted, u = " << c.u << " on " << c.G->size() << " lines";
    }
    // Every inner line belongs to the interval on its right.
    for (int i = 1; i <= static_cast<int>(DISTANCES.size()); ++i) {
        EXPECT_EQ(itplbv_interval(DISTANCES[i - 1], DISTANCES.data(), 25), i + 1);
    }
}

// The count and the bisection agree on every line of a grid, on the floats
// just beside it, between the lines, beyond both ends, and on the values
// that are not ordinary numbers.
TEST(ItplbvLocation, CountedIntervalIsTheBisections) {
    for (const std::vector<float>* G : {&FIVE, &TWO, &DISTANCES, &HEIGHTS}) {
        std::vector<float> probes = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1e-40f};
        for (size_t i = 0; i < G->size(); ++i) {
            const float line = (*G)[i];
            probes.insert(probes.end(), {line, std::nextafter(line, -INFINITY), std::nextafter(line, INFINITY)});
            if (i + 1 < G->size()) probes.push_back(0.5f * (line + (*G)[i + 1]));
        }
        probes.push_back(G->front() - 100.0f);
        probes.push_back(G->back() + 100.0f);
        long differing = 0;
        for (float u : probes) {
            if (counted_interval(u, *G) != itplbv_interval(u, G->data(), static_cast<int>(G->size()))) {
                ADD_FAILURE() << "u = " << u << " on " << G->size() << " lines";
                if (++differing == 5) break;
            }
        }
    }
}

TEST(ItplbvLocation, CellOfAnInterval) {
    const int cells[][3] = {{1, 5, 2}, {2, 5, 2}, {3, 5, 3}, {5, 5, 5}, {6, 5, 5}, {2, 2, 2}};
    for (const auto& c : cells) {
        EXPECT_EQ(itplbv_cell(c[0], c[1]), c[2]) << "IX = " << c[0] << ", LX = " << c[1];
    }
}

}  // namespace
