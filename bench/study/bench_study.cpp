// rarovar study as a whole process on synthetic station files: the wall
// time and the peak memory for 1,000 to 10,000 stations on every core, and
// on one core at both ends, so that the figures show stations a second
// and how the time grows with the number of stations.
//
//   bench_study [MAX_STATIONS]   (default 10000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

    std::printf("rarovar study, 360 radials, 20 %% directional stations, whole process\n");
    std::printf("%9s %8s %9s %12s %9s  %s\n", "stations", "threads", "seconds", "stations/s", "peak MB", "summary");
    for (long n : {1000L, 2000L, 5000L, 10000L}) {
        if (n > most) break;
        rarovar::stationgen::GenOptions g;
        g.count = n;
        g.seed = 1;
        g.directional = 0.2;
        const auto stations = rarovar::stationgen::generate(g);
        for (int k = 0; k < rarovar::stationgen::PATTERNS; ++k)
            std::ofstream(dir + "/" + rarovar::stationgen::pattern_file_name("p", k)) << rarovar::stationgen::pattern_csv(k);
        const std::string file = dir + "/stations-" + std::to_string(n) + ".csv";
        std::ofstream(file) << rarovar::stationgen::stations_csv(stations, "p");
        std::vector<unsigned> threads = {cores};
        if (n == 1000 || n == most || n == 10000) threads.push_back(1);
        for (unsigned t : threads) {
            const Run r = run_study(file, t, dir + "/out.txt");
            std::printf("%9ld %8u %9.2f %12.0f %9.1f  %s\n", n, t, r.seconds, double(n) / r.seconds, r.peak_mb,
                        r.summary.c_str());
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(dir);
    return 0;
}
