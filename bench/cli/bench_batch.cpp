// Rows per second of rarovar batch on an in-memory file, reading, answering
// and writing included: field rows, and distance rows whose field is found
// in the first sweep of the search. Output goes to a stream that discards
// it, after being formatted as for a file.
#include <benchmark/benchmark.h>

#include <ostream>
#include <random>
#include <streambuf>
#include <string>

#include "cli/batch.h"
#include "engine/rarovar.h"

namespace {

class Discard : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int overflow(int c) override { return c; }
};

// Rows of typical stations: FM and TV channels, 0.1 to 100 kW, 30 to 600 m.
std::string make_file(bool find_field, int rows) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int channels[] = {201, 221, 265, 288, 4, 9, 15, 40};
    std::string text =
        find_field ? "erp_kw,haat_m,channel,curve,distance_km\n" : "erp_kw,haat_m,channel,curve,field_dbu\n";
    char line[160];
    for (int i = 0; i < rows; ++i) {
        const double erp = 0.1 * std::pow(1000.0, u(rng));
        const double haat = 30.0 + 570.0 * u(rng);
        const int channel = channels[i % 8];
        const char* curve = i % 2 ? "50/10" : "50/50";
        if (find_field) {
            std::snprintf(line, sizeof line, "%.3f,%.1f,%d,%s,%.2f\n", erp, haat, channel, curve, 2.0 + 98.0 * u(rng));
        } else {
            // A field reached between 20 and 90 km, inside the first sweep.
            const rarovar::Curve c = i % 2 ? rarovar::Curve::F50_10 : rarovar::Curve::F50_50;
            const double d = 20.0 + 70.0 * u(rng);
            const double f = rarovar::field_at({erp, haat, channel}, c, d).value;
            std::snprintf(line, sizeof line, "%.3f,%.1f,%d,%s,%.2f\n", erp, haat, channel, curve, f);
        }
        text += line;
    }
    return text;
}

void run(benchmark::State& state, bool find_field) {
    const int rows = 100000;
    const std::string file = make_file(find_field, rows);
    Discard discard;
    std::ostream out(&discard);
    rarovar::cli::BatchOptions options;
    long failed = 0;
    for (auto _ : state) failed += rarovar::cli::run_batch(file, options, out).failed;
    if (failed != 0) state.SkipWithError("rows failed");
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BatchFieldRows(benchmark::State& state) { run(state, true); }
void BM_BatchDistanceRowsFirstSweep(benchmark::State& state) { run(state, false); }

void BM_LibraryFieldAt(benchmark::State& state) {
    const rarovar::Station s{6.0, 100.0, 265};
    double d = 1.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rarovar::field_at(s, rarovar::Curve::F50_50, d));
        d = d < 100.0 ? d + 0.37 : 1.5;
    }
}

BENCHMARK(BM_BatchFieldRows)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BatchDistanceRowsFirstSweep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LibraryFieldAt);

}  // namespace
