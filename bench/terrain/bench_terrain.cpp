// Figures for terrain and HAAT, on four synthetic 1-arc-second tiles
// (3601 x 3601 posts, 26 MB each) meeting at the site, written once to a
// temporary directory:
//  - the first touch of a tile (opening it and reading the block a point
//    needs);
//  - a station's HAAT on 360 radials x 50 points with the tiles loaded, on
//    one thread;
//  - `rarovar contour --terrain` on 360 radials and `rarovar profile` of
//    1,611 points as whole processes (spawns of the built program), their
//    wall time and their peak resident memory (maxrss, reported as the
//    counter peak_rss_MB), first of all;
//  - `rarovar coverage` of 360 radials to 100 km every 1 km, whole process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include "terrain/haat.h"

extern char** environ;

namespace {

constexpr int POSTS = 3601;

// Rolling ground: some hundreds of metres of relief, whole metres.
int16_t ground(double lat, double lon) {
    return int16_t(
        std::lround(400.0 + 150.0 * std::sin(lat * 37.0) * std::cos(lon * 29.0) + 60.0 * std::sin(lon * 113.0)));
}

struct Tiles {
    std::filesystem::path dir;
    Tiles() {
        std::string t = (std::filesystem::temp_directory_path() / "terrain-bench-XXXXXX").string();
        dir = mkdtemp(t.data());
        // Row by row, so that this process stays small (see the process
        // benchmark's memory figure).
        std::vector<unsigned char> row(size_t(POSTS) * 2);
        for (int lat0 : {37, 38})
            for (int lon0 : {-79, -78}) {
                std::ofstream out((dir / rarovar::terrain::tile_name(lat0 + 0.5, lon0 + 0.5)).string(),
                                  std::ios::binary);
                for (int r = 0; r < POSTS; ++r) {
                    for (int c = 0; c < POSTS; ++c) {
                        const auto u = uint16_t(ground(lat0 + 1.0 - r / 3600.0, lon0 + c / 3600.0));
                        row[size_t(c) * 2] = uint8_t(u >> 8);
                        row[size_t(c) * 2 + 1] = uint8_t(u);
                    }
                    out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
                }
            }
    }
    ~Tiles() { std::filesystem::remove_all(dir); }
};

const Tiles& tiles() {
    static const Tiles t;
    return t;
}

// The site where the four tiles meet, so that every run touches all four.
constexpr double LAT = 38.0, LON = -78.0;

// Runs the built program with `args` once an iteration, as a whole process,
// and reports its peak resident memory.
void whole_process(benchmark::State& state, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // A child's peak resident memory, as wait4 reports it, is never below
    // the peak of the process that started it (Linux carries the figure
    // across the exec), so it is the child's own only while it is above
    // this process's. These benchmarks run first, before this process has
    // loaded any tile.
    double peak_mb = 0.0;
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("could not start rarovar");
            break;
        }
        int status = 0;
        struct rusage use {};
        wait4(pid, &status, 0, &use);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(("rarovar " + args[1] + " failed").c_str());
            break;
        }
        peak_mb = std::max(peak_mb, use.ru_maxrss / 1024.0);
    }
    posix_spawn_file_actions_destroy(&actions);
    struct rusage self {};
    getrusage(RUSAGE_SELF, &self);
    const double own_mb = self.ru_maxrss / 1024.0;
    if (peak_mb <= own_mb * 1.05) state.SkipWithError("the child's peak memory is hidden by this process's own");
    state.counters["peak_rss_MB"] = peak_mb;
    state.counters["benchmark_rss_MB"] = own_mb;
}

void BM_ContourTerrainProcess(benchmark::State& state) {
    whole_process(state,
                  {RAROVAR_EXE, "contour", "--lat",    "38", "--lon",     "-78", "--channel", "250",
                   "--field",   "60",      "--erp",    "6",  "--radials", "360", "--terrain", tiles().dir.string(),
                   "--agl",     "100",     "--format", "csv"});
}
BENCHMARK(BM_ContourTerrainProcess)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A coverage map by the terrain model: 360 radials to 100 km every 1 km
// (36,000 points, each its own path from the site, over all four tiles),
// on every core, the GeoTIFF written beside the tiles.
void BM_CoverageProcess(benchmark::State& state) {
    const std::string tif = (tiles().dir / "coverage.tif").string();
    whole_process(state, {RAROVAR_EXE, "coverage", "--lat", "38", "--lon", "-78", "--channel", "250", "--erp", "6",
                          "--agl", "100", "--radius", "100", "--step", "1000", "--radials", "360", "--terrain",
                          tiles().dir.string(), "--geotiff", tif});
}
BENCHMARK(BM_CoverageProcess)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A profile of 1,611 points due east across two of the tiles (0 to 161 km
// every 100 m): it crosses a strip or two of each.
void BM_ProfileProcess(benchmark::State& state) {
    whole_process(state, {RAROVAR_EXE, "profile", "--lat", "38.5", "--lon", "-79", "--azimuth", "90", "--to", "161",
                          "--step", "0.1", "--terrain", tiles().dir.string()});
}
BENCHMARK(BM_ProfileProcess)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_FirstTouchOfOneTile(benchmark::State& state) {
    const std::string dir = tiles().dir.string();
    for (auto _ : state) {
        const auto t = rarovar::terrain::Terrain::open(dir);
        benchmark::DoNotOptimize(t->elevation_m(38.5, -78.5));
    }
}
BENCHMARK(BM_FirstTouchOfOneTile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Haat360x50TilesLoaded(benchmark::State& state) {
    const auto t = rarovar::terrain::Terrain::open(tiles().dir.string());
    const auto rule = rarovar::terrain::HaatRule::for_service(rarovar::terrain::Service::FM);
    rarovar::terrain::station_haat(*t, LAT, LON, 800.0, rule, rarovar::terrain::Missing::Error, 360);  // load
    for (auto _ : state) {
        const auto s = rarovar::terrain::station_haat(*t, LAT, LON, 800.0, rule, rarovar::terrain::Missing::Error, 360);
        benchmark::DoNotOptimize(s.haat_m);
    }
}
BENCHMARK(BM_Haat360x50TilesLoaded)->Unit(benchmark::kMillisecond);

// The two halves of it: the 18000 points along the geodesics alone, and
// the elevations at those points alone.
std::vector<std::pair<double, double>> radial_points() {
    using GeographicLib::Geodesic;
    std::vector<std::pair<double, double>> points;
    for (int az = 0; az < 360; ++az) {
        const auto line =
            Geodesic::WGS84().Line(LAT, LON, az, Geodesic::DISTANCE_IN | Geodesic::LATITUDE | Geodesic::LONGITUDE);
        for (int i = 0; i < 50; ++i) {
            double lat = 0.0, lon = 0.0;
            line.Position((3.0 + 13.0 * i / 49) * 1000.0, lat, lon);
            points.emplace_back(lat, lon);
        }
    }
    return points;
}

void BM_Points360x50(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(radial_points().data());
}
BENCHMARK(BM_Points360x50)->Unit(benchmark::kMillisecond);

void BM_Elevations360x50TilesLoaded(benchmark::State& state) {
    const auto t = rarovar::terrain::Terrain::open(tiles().dir.string());
    const auto points = radial_points();
    for (const auto& p : points) t->elevation_m(p.first, p.second);  // load
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto& p : points) sum += t->elevation_m(p.first, p.second).value_or(0.0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Elevations360x50TilesLoaded)->Unit(benchmark::kMillisecond);

}  // namespace
