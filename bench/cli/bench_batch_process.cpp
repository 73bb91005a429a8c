// rarovar batch as a whole process on 1 M field rows: started, reading,
// answering and writing to /dev/null, from a file named on the command
// line and from a pipe fed as fast as the process takes it. Reports rows
// per second, the process's peak resident memory, and how much of it the
// batch adds to what the program takes to start.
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

extern char** environ;

namespace {

constexpr int ROWS = 1000000;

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

// 1 M rows of typical stations: FM and TV channels, 0.1 to 100 kW, 30 to
// 600 m, 2 to 100 km, both curves; written once.
const std::string& rows_file() {
    static const TempDir dir;
    static const std::string path = [] {
        const std::string file = (dir.path / "rows.csv").string();
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const int channels[] = {201, 221, 265, 288, 4, 9, 15, 40};
        std::ofstream out(file);
        out << "erp_kw,haat_m,channel,curve,distance_km\n";
        char line[160];
        for (int i = 0; i < ROWS; ++i) {
            std::snprintf(line, sizeof line, "%.3f,%.1f,%d,%s,%.2f\n", 0.1 * std::pow(1000.0, u(rng)),
                          30.0 + 570.0 * u(rng), channels[i % 8], i % 2 ? "50/10" : "50/50", 2.0 + 98.0 * u(rng));
            out << line;
        }
        return file;
    }();
    return path;
}

// Runs rarovar batch with standard output on /dev/null and standard input
// on `in_fd` (-1: none), and the file argument when given. Returns the
// peak resident memory in kB.
long run(const char* file, int in_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (in_fd >= 0) posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
    std::string bin = RAROVAR_BIN;
    std::vector<char*> argv = {bin.data(), const_cast<char*>("batch")};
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

void BM_BatchProcessFromFile(benchmark::State& state) {
    const std::string& file = rows_file();
    long peak = 0;
    for (auto _ : state) peak = run(file.c_str(), -1);
    if (peak < 0) state.SkipWithError("rarovar batch failed");
    report(state, peak);
}

void BM_BatchProcessFromPipe(benchmark::State& state) {
    const std::string& file = rows_file();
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
        peak = run(nullptr, fds[0]);
        close(fds[0]);
        feeder.join();
    }
    if (peak < 0) state.SkipWithError("rarovar batch failed");
    report(state, peak);
}

BENCHMARK(BM_BatchProcessFromFile)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->UseRealTime()
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BatchProcessFromPipe)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->UseRealTime()
    ->ReportAggregatesOnly(true);

}  // namespace
