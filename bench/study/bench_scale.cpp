// rarovar study as a whole process at the sizes of a country: the stations
// `stationgen N` makes (N stations over the contiguous states, denser as N
// grows), the study alone and with all six map files in one run, on every
// core. Each run gives its wall time, its CPU time, its peak memory and
// the machine's load average as it ended (the machine may be shared), and
// the time per pair considered, which stays flat while the growth is
// linear in the pairs.
//
//   bench_scale [--out DIR] [--study-only] [N ...]   (default 1000 10000 30000 100000)
//
// The map files (about 5.7 GB at 30,000 stations) go to DIR (default a
// folder in the temporary directory) and are removed after each run.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/stationgen/generate.h"

namespace {

namespace fs = std::filesystem;

struct Run {
    double seconds = 0.0;
    double cpu_seconds = 0.0;
    double peak_mb = 0.0;
    std::string summary;  // the study's last line
    std::string load;     // the load averages over 1, 5 and 15 minutes
};

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

Run run(const std::vector<std::string>& args, const std::string& out) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout)) _exit(127);
        execv(RAROVAR_BIN, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu_seconds =
        double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    r.peak_mb = double(use.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    r.load = load_average();
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "bench_scale: rarovar study failed (%s)\n", args.back().c_str());
        std::exit(1);
    }
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) r.summary = line;
    return r;
}

// The pairs considered, from the summary "N stations studied, P pairs
// considered, K overlaps".
double pairs_of(const std::string& summary) {
    const size_t comma = summary.find(", ");
    return comma == std::string::npos ? 0.0 : std::atof(summary.c_str() + comma + 2);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    std::string out_dir;
    bool maps = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) out_dir = argv[++i];
        else if (a == "--study-only") maps = false;
        else sizes.push_back(std::atol(a.c_str()));
    }
    if (sizes.empty()) sizes = {1000, 10000, 30000, 100000};
    std::string dir = (fs::temp_directory_path() / "bench-scale-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;
    if (out_dir.empty()) out_dir = dir;
    fs::create_directories(out_dir);

    std::printf("rarovar study of `stationgen N`, 360 radials, whole process, %ld cores\n",
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf(
        "| stations | pairs | run | wall s | CPU s | peak MB | files GB | wall us/pair | CPU us/pair | load |\n");
    std::printf("|---:|---:|---|---:|---:|---:|---:|---:|---:|---|\n");
    for (const long n : sizes) {
        rarovar::stationgen::GenOptions g;
        g.count = n;
        const std::string file = dir + "/stations-" + std::to_string(n) + ".csv";
        std::ofstream(file) << rarovar::stationgen::stations_csv(rarovar::stationgen::generate(g), "p");
        for (const bool with_maps : {false, true}) {
            if (with_maps && !maps) continue;
            std::vector<std::string> args = {"rarovar", "study"};
            std::vector<std::string> files;
            if (with_maps)
                for (const char* kind : {"geojson", "kml", "kmz", "svg", "html", "gpkg"}) {
                    files.push_back(out_dir + "/map." + kind);
                    args.push_back(std::string("--") + kind);
                    args.push_back(files.back());
                }
            args.push_back(file);
            const Run r = run(args, dir + "/out.txt");
            double bytes = 0.0;
            for (const std::string& f : files) {
                std::error_code ec;
                bytes += double(fs::file_size(f, ec));
                fs::remove(f, ec);
            }
            const double pairs = pairs_of(r.summary);
            std::printf("| %ld | %.0f | %s | %.2f | %.1f | %.0f | %s | %.1f | %.1f | %s |\n", n, pairs,
                        with_maps ? "all six maps" : "study alone", r.seconds, r.cpu_seconds, r.peak_mb,
                        with_maps ? std::to_string(bytes / 1e9).substr(0, 4).c_str() : "",
                        pairs > 0 ? r.seconds / pairs * 1e6 : 0.0, pairs > 0 ? r.cpu_seconds / pairs * 1e6 : 0.0,
                        r.load.c_str());
            std::fflush(stdout);
        }
    }
    fs::remove_all(dir);
    return 0;
}
