// Time per DELKOR call for the three kinds of work: one curve reading, a
// distance found in the first sweep, and a field too weak for every one of
// the five F(50,10) sweeps. Each is repeated nine times and reported by its
// median (with mean and spread).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/delkor.h"

using namespace rarovar;

namespace {

void run(benchmark::State& state, int16_t SWITCH, int16_t CURVE, float FIELD_IN) {
    const float ERP = 6.0f;
    const float HAAT = 100.0f;
    const int16_t CHANNEL = 265;
    float FIELD = FIELD_IN;
    float DISTANCE = 28.0f;
    int16_t IERR = 0;
    for (auto _ : state) {
        if (SWITCH == 2) FIELD = FIELD_IN;
        else DISTANCE = 28.0f;
        DELKOR(ERP, HAAT, CHANNEL, FIELD, DISTANCE, SWITCH, CURVE, IERR);
        benchmark::DoNotOptimize(FIELD);
        benchmark::DoNotOptimize(DISTANCE);
        benchmark::DoNotOptimize(IERR);
    }
}

void BM_FieldAtDistance(benchmark::State& state) { run(state, 1, 0, 0.0f); }
void BM_DistanceFirstSweep(benchmark::State& state) { run(state, 2, 0, 60.0f); }
void BM_DistanceFiveSweeps(benchmark::State& state) { run(state, 2, 1, -60.0f); }

#define REPEATED(b) BENCHMARK(b)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond)
REPEATED(BM_FieldAtDistance);
REPEATED(BM_DistanceFirstSweep);
REPEATED(BM_DistanceFiveSweeps);

}  // namespace
