// The cost of one point-to-point loss on a 1,000-point profile: 100 km of
// rolling terrain at 100 m spacing, a broadcast station and a receiver
// beyond its horizon, and the same path in line of sight.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "itm/itm.h"

using namespace rarovar::itm;

namespace {

constexpr int POINTS = 1000;
constexpr double STEP_M = 100.0;

// Hills 150 m high about 7 km apart, with a ripple on them.
std::vector<double> rolling(double base_m) {
    std::vector<double> z(POINTS);
    for (int i = 0; i < POINTS; ++i) {
        const double x = i * STEP_M;
        z[static_cast<size_t>(i)] = base_m + 75.0 * (1.0 + std::sin(x / 1100.0)) + 8.0 * std::sin(x / 170.0);
    }
    return z;
}

void BM_PointToPointBeyondHorizon(benchmark::State& state) {
    const std::vector<double> z = rolling(200.0);
    Parameters p;
    p.frequency_mhz = 98.1;
    for (auto _ : state) benchmark::DoNotOptimize(point_to_point(z, STEP_M, 150.0, 9.1, p));
}
BENCHMARK(BM_PointToPointBeyondHorizon);

void BM_PointToPointLineOfSight(benchmark::State& state) {
    const std::vector<double> z(POINTS, 0.0);
    Parameters p;
    p.frequency_mhz = 98.1;
    for (auto _ : state) benchmark::DoNotOptimize(point_to_point(z, STEP_M, 600.0, 9.1, p));
}
BENCHMARK(BM_PointToPointLineOfSight);

}  // namespace
