// rarovar study as a whole process on synthetic station files: the wall
// time and the peak memory for 1,000 to 10,000 stations on every core and
// on one, so that the figures show stations a second and how the time
// grows with the number of stations; 1,000 stations with their places and
// every map file; and the HAAT from terrain.
//
//   bench_study [MAX_STATIONS]   (default 10000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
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

// rarovar study with `args` after the command's name, standard output to
// the file `out`.
Run run_study(const std::vector<std::string>& args, const std::string& out) {
    std::vector<const char*> argv = {"rarovar", "study"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout)) _exit(127);
        execv(RAROVAR_BIN, const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peak_mb = double(use.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "bench_study: rarovar study failed on %s\n", args.front().c_str());
        std::exit(1);
    }
    // The line of counts ("1000 stations studied, 39 pairs considered, 31
    // overlaps"), which the places follow with --places.
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        if (r.summary.empty() || line.find(" stations studied") != std::string::npos) r.summary = line;
    return r;
}

Run run_study(const std::string& stations, unsigned threads, const std::string& out, const std::string& terrain = "") {
    std::vector<std::string> args = {stations, "--threads", std::to_string(threads)};
    if (!terrain.empty()) args.insert(args.end(), {"--terrain", terrain});
    return run_study(args, out);
}

// The run of median time of five.
Run median_of_five(const std::vector<std::string>& args, const std::string& out) {
    std::vector<Run> runs;
    for (int i = 0; i < 5; ++i) runs.push_back(run_study(args, out));
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    return runs[2];
}

}  // namespace

int main(int argc, char** argv) {
    const long most = argc > 1 ? std::atol(argv[1]) : 10000;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::string dir = (std::filesystem::temp_directory_path() / "bench-study-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;

    for (int k = 0; k < rarovar::stationgen::PATTERNS; ++k)
        std::ofstream(dir + "/" + rarovar::stationgen::pattern_file_name("p", k))
            << rarovar::stationgen::pattern_csv(k);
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
    // The study an engineer attaches: 1,000 stations with the places inside
    // each overlap, on every core, the median of five runs; as text, and
    // with every map file and the PDF exhibit. Over the contiguous states
    // (few overlaps), and the westernmost 1,000 of 10,000 (the density of
    // the 10,000, so several hundred overlaps).
    {
        g.count = 10000;
        auto dense = rarovar::stationgen::generate(g);
        std::stable_sort(dense.begin(), dense.end(),
                         [](const auto& a, const auto& b) { return a.lon_deg < b.lon_deg; });
        dense.resize(1000);
        g.count = 1000;
        std::ofstream(dir + "/spread-1000.csv") << rarovar::stationgen::stations_csv(rarovar::stationgen::generate(g), "p");
        std::ofstream(dir + "/dense-1000.csv") << rarovar::stationgen::stations_csv(dense, "p");
        std::printf("\n1,000 stations with --places, every core, median of 5 runs\n");
        std::printf("%-28s %-22s %9s %9s  %s\n", "stations", "output", "seconds", "peak MB", "summary");
        for (const char* which : {"spread", "dense"})
            for (const bool files : {false, true}) {
                const std::string m = dir + "/" + which;
                std::vector<std::string> args = {m + "-1000.csv", "--places"};
                if (files)
                    args.insert(args.end(), {"--geojson", m + ".geojson", "--kml", m + ".kml", "--kmz", m + ".kmz",
                                             "--svg", m + ".svg", "--html", m + ".html", "--gpkg", m + ".gpkg",
                                             "--pdf", m + ".pdf"});
                const Run r = median_of_five(args, dir + "/out.txt");
                std::printf("%-28s %-22s %9.2f %9.1f  %s\n",
                            which[0] == 's' ? "over the states" : "westernmost of 10,000",
                            files ? "every map file and PDF" : "text", r.seconds, r.peak_mb, r.summary.c_str());
                std::fflush(stdout);
            }
    }
    // The HAAT of each of the 360 radials from terrain: 1,000 stations
    // (the first of the file, moved into four by four one-degree tiles of
    // rolling ground written here), each given its antenna above ground.
    const std::string dem = dir + "/dem";
    std::filesystem::create_directories(dem);
    for (int lat = 38; lat < 42; ++lat)
        for (int lon = -92; lon < -88; ++lon) {
            std::string bytes;
            for (int row = 0; row < 1201; ++row)
                for (int col = 0; col < 1201; ++col) {
                    const double y = lat + 1.0 - row / 1200.0, x = lon + col / 1200.0;
                    const auto v = uint16_t(200.0 + 60.0 * std::sin(7.0 * x) * std::cos(5.0 * y));
                    bytes.push_back(char(v >> 8));
                    bytes.push_back(char(v & 0xff));
                }
            char name[32];
            std::snprintf(name, sizeof name, "/N%02dW%03d.hgt", lat, -lon);
            std::ofstream(dem + name, std::ios::binary) << bytes;
        }
    // The same stations with their HAAT typed in, to tell the terrain's
    // share of the time.
    const long on_terrain = std::min(most, 250L);
    std::string typed = "id,lat,lon,channel,class,erp_kw,haat_m\n",
                from_terrain = "id,lat,lon,channel,class,erp_kw,agl_m\n";
    for (long i = 0; i < on_terrain; ++i) {
        const auto& s = every[size_t(i)];
        char row[160];
        std::snprintf(row, sizeof row, "%s,%.5f,%.5f,%d,%s,%.3f,%.1f\n", s.id.c_str(),
                      38.2 + (s.lat_deg - 24.5) / 25.0 * 3.6, -91.8 + (s.lon_deg + 125.0) / 58.1 * 3.6, s.channel,
                      s.cls.c_str(), s.erp_kw, s.haat_m);
        typed += row;
        from_terrain += row;
    }
    std::ofstream(dir + "/typed.csv") << typed;
    std::ofstream(dir + "/terrain.csv") << from_terrain;
    std::printf(
        "\n%ld stations in 4 x 4 one-degree tiles: the HAAT typed in, then each radial's from terrain\n"
        "(--terrain, 50 points from 3 to 16 km)\n",
        on_terrain);
    std::printf("%9s %8s %9s %12s %9s  %s\n", "HAAT", "threads", "seconds", "stations/s", "peak MB", "summary");
    for (const bool terrain : {false, true})
        for (unsigned t : {cores, 1u}) {
            const Run r = terrain ? run_study(dir + "/terrain.csv", t, dir + "/out.txt", dem)
                                  : run_study(dir + "/typed.csv", t, dir + "/out.txt");
            std::printf("%9s %8u %9.2f %12.0f %9.1f  %s\n", terrain ? "terrain" : "typed", t, r.seconds,
                        double(on_terrain) / r.seconds, r.peak_mb, r.summary.c_str());
        }
    std::filesystem::remove_all(dir);
    return 0;
}
