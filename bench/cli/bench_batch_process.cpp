// rarovar batch as a whole process: started, reading, answering and
// writing to /dev/null, from a file named on the command line and from a
// pipe fed as fast as the process takes it. Field rows (CSV out and JSON
// Lines out) and distance rows (CSV out), 1 M rows by default, or as many
// as RAROVAR_BATCH_ROWS says (the README's figures are at 10^7). Reports
// rows per second, the process's peak resident memory, and how much of it
// the batch adds to what the program takes to start.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "engine/rarovar.h"

extern char** environ;

namespace {

const long ROWS = [] {
    const char* rows = std::getenv("RAROVAR_BATCH_ROWS");
    const long n = rows != nullptr ? std::atol(rows) : 0;
    return n > 0 ? n : 1000000L;
}();

// A folder of its own for the rows, removed at the end of the run.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "batch-bench-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Rows of typical stations: FM and TV channels, 0.1 to 100 kW, 30 to 600
// m, both curves; a distance of 2 to 100 km (field rows) or the field at 20
// to 90 km (distance rows, found in the first sweep). Written once each.
std::string write_rows(const std::filesystem::path& dir, bool find_field) {
    const std::string file = (dir / (find_field ? "field-rows.csv" : "distance-rows.csv")).string();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int channels[] = {201, 221, 265, 288, 4, 9, 15, 40};
    std::ofstream out(file);
    out << (find_field ? "erp_kw,haat_m,channel,curve,distance_km\n" : "erp_kw,haat_m,channel,curve,field_dbu\n");
    char line[160];
    for (long i = 0; i < ROWS; ++i) {
        const double erp = 0.1 * std::pow(1000.0, u(rng)), haat = 30.0 + 570.0 * u(rng);
        const int channel = channels[i % 8];
        const double x = u(rng);
        const rarovar::Curve c = i % 2 ? rarovar::Curve::F50_10 : rarovar::Curve::F50_50;
        const double last =
            find_field ? 2.0 + 98.0 * x : rarovar::field_at({erp, haat, channel}, c, 20.0 + 70.0 * x).value;
        std::snprintf(line, sizeof line, "%.3f,%.1f,%d,%s,%.2f\n", erp, haat, channel, i % 2 ? "50/10" : "50/50", last);
        out << line;
    }
    return file;
}

const std::string& rows_file(bool find_field) {
    static const TempDir dir;
    static const std::string field = write_rows(dir.path, true);
    static const std::string distance = write_rows(dir.path, false);
    return find_field ? field : distance;
}

// Runs rarovar batch with standard output on /dev/null and standard input
// on `in_fd` (-1: none), and the file argument when given. Returns the
// peak resident memory in kB.
long run(const char* file, int in_fd, const char* format) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (in_fd >= 0) posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
    std::string bin = RAROVAR_BIN;
    std::vector<char*> argv = {bin.data(), const_cast<char*>("batch"), const_cast<char*>("--format"),
                               const_cast<char*>(format)};
    if (file != nullptr) argv.push_back(const_cast<char*>(file));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), environ) != 0) return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

// The peak of `rarovar --version`: what the program and its shared
// libraries take before any row is read.
long baseline_kb() {
    static const long kb = [] {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::string bin = RAROVAR_BIN;
        char* argv[] = {bin.data(), const_cast<char*>("--version"), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv, environ) != 0) return -1L;
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        return long(usage.ru_maxrss);
    }();
    return kb;
}

void report(benchmark::State& state, long peak_kb) {
    state.counters["rows/s"] = benchmark::Counter(double(ROWS), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = double(peak_kb) / 1024.0;
    state.counters["over_start_MB"] = double(peak_kb - baseline_kb()) / 1024.0;
}

void from_file(benchmark::State& state, bool find_field, const char* format) {
    const std::string& file = rows_file(find_field);
    long peak = 0;
    for (auto _ : state) peak = run(file.c_str(), -1, format);
    if (peak < 0) state.SkipWithError("rarovar batch failed");
    report(state, peak);
}

void from_pipe(benchmark::State& state, bool find_field, const char* format) {
    const std::string& file = rows_file(find_field);
    long peak = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        std::thread feeder([&] {
            const int in = open(file.c_str(), O_RDONLY);
            char buffer[1 << 16];
            for (ssize_t n; (n = read(in, buffer, sizeof buffer)) > 0;)
                for (ssize_t done = 0; done < n;) {
                    const ssize_t w = write(fds[1], buffer + done, size_t(n - done));
                    if (w <= 0) break;
                    done += w;
                }
            close(in);
            close(fds[1]);
        });
        peak = run(nullptr, fds[0], format);
        close(fds[0]);
        feeder.join();
    }
    if (peak < 0) state.SkipWithError("rarovar batch failed");
    report(state, peak);
}

void BM_BatchProcessFromFile(benchmark::State& state) { from_file(state, true, "csv"); }
void BM_BatchProcessFromPipe(benchmark::State& state) { from_pipe(state, true, "csv"); }
void BM_BatchProcessJsonlFromFile(benchmark::State& state) { from_file(state, true, "jsonl"); }
void BM_BatchProcessJsonlFromPipe(benchmark::State& state) { from_pipe(state, true, "jsonl"); }
void BM_BatchProcessDistanceFromFile(benchmark::State& state) { from_file(state, false, "csv"); }
void BM_BatchProcessDistanceFromPipe(benchmark::State& state) { from_pipe(state, false, "csv"); }

#define BATCH_PROCESS_BENCHMARK(name)   \
    BENCHMARK(name)                     \
        ->Unit(benchmark::kMillisecond) \
        ->Iterations(1)                 \
        ->Repetitions(5)                \
        ->UseRealTime()                 \
        ->ReportAggregatesOnly(true)

BATCH_PROCESS_BENCHMARK(BM_BatchProcessFromFile);
BATCH_PROCESS_BENCHMARK(BM_BatchProcessFromPipe);
BATCH_PROCESS_BENCHMARK(BM_BatchProcessJsonlFromFile);
BATCH_PROCESS_BENCHMARK(BM_BatchProcessJsonlFromPipe);
BATCH_PROCESS_BENCHMARK(BM_BatchProcessDistanceFromFile);
BATCH_PROCESS_BENCHMARK(BM_BatchProcessDistanceFromPipe);

}  // namespace
