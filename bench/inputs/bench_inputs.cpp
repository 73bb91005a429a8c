// The readers on large inputs: a HAAT file of 1 M rows (every azimuth
// checked for repeats) and the number rule alone.
#include <benchmark/benchmark.h>

#include <string>

#include "contour/inputs.h"
#include "inputs/numbers.h"

namespace {

// 1 M rows, no azimuth twice, in an order that is not sorted.
std::string haat_rows(int rows) {
    std::string text = "azimuth_deg,haat_m\n";
    char line[64];
    for (int i = 0; i < rows; ++i) {
        const long k = (long(i) * 7919) % rows;  // a permutation: 7919 is prime and does not divide 10^6
        std::snprintf(line, sizeof line, "%.5f,%d\n", double(k) * 360.0 / rows, 30 + i % 1000);
        text += line;
    }
    return text;
}

void BM_HaatFileMillionRows(benchmark::State& state) {
    const std::string text = haat_rows(1000000);
    for (auto _ : state) benchmark::DoNotOptimize(rarovar::contour::parse_haat_file(text, "haat.csv"));
    state.counters["rows/s"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadNumber(benchmark::State& state) {
    const char* const texts[] = {"6", "100.5", "265", "28.29", "-41.5", "1.5e-3", "0.000123456789012345"};
    double sum = 0.0;
    for (auto _ : state)
        for (const char* t : texts) {
            double v = 0.0;
            rarovar::inputs::read_number(t, v);
            sum += v;
        }
    benchmark::DoNotOptimize(sum);
    state.counters["numbers/s"] = benchmark::Counter(7.0, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_HaatFileMillionRows)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadNumber);

}  // namespace
