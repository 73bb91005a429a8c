// The cost per point of ITPLBV on the engine's grid shape: a 201-point
// sweep in one call, the same points one call each, and the floor of
// evaluating a patch that is already built.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "interp/itplbv.h"
#include "interp/itplbv_internal.h"

using namespace rarovar;
using namespace rarovar::detail;

namespace {

const float DISTANCES[25] = {1.609344f,  3.218688f,  4.828032f,  6.437376f,  8.04672f,   16.09344f,  32.18688f,
                             48.28032f,  64.37376f,  80.4672f,   96.56064f,  112.65408f, 128.74752f, 144.84096f,
                             160.9344f,  177.02784f, 193.12128f, 209.21472f, 225.30816f, 241.4016f,  257.49504f,
                             273.58848f, 289.68192f, 305.77536f, 321.8688f};
const float HEIGHTS[13] = {30.48f, 60.96f, 121.92f, 182.88f, 243.84f, 304.8f, 381.0f,
                           457.2f, 533.4f, 609.6f,  914.4f,  1219.2f, 1524.0f};
constexpr int POINTS = 201;

// A field that falls with distance and grows with height, like the curves.
struct Fixture {
    float Z[25 * 13];
    float U[POINTS];
    float V[POINTS];
    float W[POINTS];
    Fixture() {
        for (int j = 0; j < 13; ++j)
            for (int i = 0; i < 25; ++i)
                Z[j * 25 + i] = 106.9f - 20.0f * std::log10(DISTANCES[i]) - 0.12f * DISTANCES[i] +
                                6.0f * std::log10(HEIGHTS[j] / 30.48f);
        // The engine's first sweep: from 1.5 km in steps of 0.5 km at 100 m.
        for (int k = 0; k < POINTS; ++k) {
            U[k] = 1.5f + 0.5f * static_cast<float>(k);
            V[k] = 100.0f;
        }
    }
};

void per_point(benchmark::State& state) {
    state.counters["per_point"] =
        benchmark::Counter(POINTS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SweepOneCall(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        ITPLBV(1, 25, 13, DISTANCES, HEIGHTS, f.Z, POINTS, f.U, f.V, f.W);
        benchmark::ClobberMemory();
    }
    per_point(state);
}
BENCHMARK(BM_SweepOneCall);

void BM_SweepPointByPoint(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        for (int k = 0; k < POINTS; ++k) {
            ITPLBV(1, 25, 13, DISTANCES, HEIGHTS, f.Z, 1, &f.U[k], &f.V[k], &f.W[k]);
        }
        benchmark::ClobberMemory();
    }
    per_point(state);
}
BENCHMARK(BM_SweepPointByPoint);

void BM_BuiltPatchFloor(benchmark::State& state) {
    Fixture f;
    itplbv_build_patch(itplbv_interval(f.U[100], DISTANCES, 25), itplbv_interval(f.V[100], HEIGHTS, 13), 25, 13,
                       DISTANCES, HEIGHTS, f.Z);
    for (auto _ : state) {
        for (int k = 0; k < POINTS; ++k) f.W[k] = itplbv_patch_value(f.U[k], f.V[k]);
        benchmark::ClobberMemory();
    }
    per_point(state);
}
BENCHMARK(BM_BuiltPatchFloor);

}  // namespace

namespace {

// One patch build per iteration, over the cells the sweep crosses.
void BM_PatchBuild(benchmark::State& state) {
    Fixture f;
    int k = 0;
    for (auto _ : state) {
        itplbv_build_patch(itplbv_interval(f.U[k], DISTANCES, 25), itplbv_interval(f.V[k], HEIGHTS, 13), 25, 13,
                           DISTANCES, HEIGHTS, f.Z);
        benchmark::DoNotOptimize(itplbv_patch_value(f.U[k], f.V[k]));
        k = (k + 17) % POINTS;
    }
}
BENCHMARK(BM_PatchBuild);

}  // namespace
