// rarovar study as a whole process on synthetic station files: the wall
// time and the peak memory for 1,000 to 10,000 stations on every core and
// on one, so that the figures show stations a second and how the time
// grows with the number of stations.
//
//   bench_study [MAX_STATIONS]   (default 10000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/stationgen/generate.h"

namespace {

struct Run {
    double seconds = 0.0;
    double peak_mb = 0.0;
    std::string summary;
};

Run run_study(const std::string& stations, unsigned threads, const std::string& out) {
    const std::string t = std::to_string(threads);
    const auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout)) _exit(127);
        execl(RAROVAR_BIN, "rarovar", "study", stations.c_str(), "--threads", t.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peak_mb = double(use.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "bench_study: rarovar study failed on %s\n", stations.c_str());
        std::exit(1);
    }
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) r.summary = line;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const long most = argc > 1 ? std::atol(argv[1]) : 10000;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::string dir = (std::filesystem::temp_directory_path() / "bench-study-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;

    for (int k = 0; k < rarovar::stationgen::PATTERNS; ++k)
        std::ofstream(dir + "/" + rarovar::stationgen::pattern_file_name("p", k)) << rarovar::stationgen::pattern_csv(k);
    rarovar::stationgen::GenOptions g;
    g.count = most;
    g.seed = 1;
    g.directional = 0.2;
    const auto every = rarovar::stationgen::generate(g);
    auto west_first = every;
    std::stable_sort(west_first.begin(), west_first.end(),
                     [](const auto& a, const auto& b) { return a.lon_deg < b.lon_deg; });

    std::printf("rarovar study, 360 radials, 20 %% directional stations, whole process, %u cores\n", cores);
    // Two ways to grow: more stations over the same area (each station has
    // more neighbours, so the pairs grow faster than the stations), and the
    // same density over more area (the westernmost N of the whole file).
    for (const bool same_density : {false, true}) {
        std::printf("\n%s\n", same_density ? "the westernmost N stations of the whole file (the same density)"
                                           : "N stations over the contiguous states (denser as N grows)");
        std::printf("%9s %8s %9s %12s %9s  %s\n", "stations", "threads", "seconds", "stations/s", "peak MB", "summary");
        for (long n : {1000L, 2000L, 5000L, 10000L}) {
            if (n > most) break;
            std::vector<rarovar::stationgen::GenStation> stations;
            if (same_density) {
                stations.assign(west_first.begin(), west_first.begin() + n);
            } else {
                g.count = n;
                stations = rarovar::stationgen::generate(g);
            }
            const std::string file = dir + "/stations-" + std::to_string(n) + ".csv";
            std::ofstream(file) << rarovar::stationgen::stations_csv(stations, "p");
            for (unsigned t : {cores, 1u}) {
                const Run r = run_study(file, t, dir + "/out.txt");
                std::printf("%9ld %8u %9.2f %12.0f %9.1f  %s\n", n, t, r.seconds, double(n) / r.seconds, r.peak_mb,
                            r.summary.c_str());
                std::fflush(stdout);
            }
        }
    }
    std::filesystem::remove_all(dir);
    return 0;
}
