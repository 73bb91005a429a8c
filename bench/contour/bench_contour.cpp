// Time for a 360-radial contour: the whole command (FM on F(50,50), and
// /tv:1 UHF on F(50,90)) with its HAAT file and
// pattern read and the GeoJSON, KML and SVG files written (to a temporary
// directory), and apart from it the radials alone (the engine) and the map
// texts alone. Each is repeated nine times and reported by its median.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <streambuf>

#include "cli/command_line.h"
#include "contour/contour.h"
#include "contour/contour_map.h"
#include "maps/map_files.h"
#include "terrain/haat.h"

namespace {

struct Files {
    std::filesystem::path dir;
    Files() {
        std::string t = (std::filesystem::temp_directory_path() / "contour-bench-XXXXXX").string();
        dir = mkdtemp(t.data());
        std::ofstream(dir / "haat.csv") << "azimuth_deg,haat_m\n0,150\n45,120\n90,90\n135,60\n180,80\n225,110\n"
                                           "270,140\n315,160\n";
        std::ofstream pattern(dir / "pattern.csv");
        pattern << "azimuth_deg,relative_field\n";
        for (int az = 0; az < 360; az += 10)
            pattern << az << "," << (az < 180 ? 1.0 - az / 400.0 : 0.55 + (az - 180) / 400.0) << "\n";
    }
    ~Files() { std::filesystem::remove_all(dir); }
    std::string operator()(const char* name) const { return (dir / name).string(); }
};

struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// An FM station's 60 dBu F(50,50) contour, or a UHF station's 41 dBu
// F(50,90) one, the slowest curve to search.
std::vector<std::string> args(const Files& f, bool tv) {
    return {"rarovar",     "contour",        "--lat",           "40-44-54.4N",     "--lon",
            "73-59-08.4W", "--channel",      tv ? "30" : "250", "--curve",         tv ? "50,90" : "50,50",
            "--field",     tv ? "41" : "60", "--erp",           tv ? "1000" : "6", "--haat-file",
            f("haat.csv"), "--pattern",      f("pattern.csv"),  "--radials",       "360",
            "--geojson",   f("c.geojson"),   "--kml",           f("c.kml"),        "--svg",
            f("c.svg")};
}

void BM_Contour360FilesWritten(benchmark::State& state) {
    const Files f;
    const std::vector<std::string> a = args(f, state.range(0) == 1);
    std::vector<const char*> argv;
    for (const std::string& s : a) argv.push_back(s.c_str());
    NullBuffer null;
    std::istream in(&null);
    std::ostream out(&null), err(&null);
    for (auto _ : state)
        benchmark::DoNotOptimize(rarovar::cli::run_command_line(int(argv.size()), argv.data(), {in, out, err}));
}

rarovar::contour::ContourRequest request(const Files& f) {
    rarovar::contour::ContourRequest q;
    q.lat_deg = 40.748444;
    q.lon_deg = -73.985667;
    q.channel = 250;
    q.field_dbu = 60.0;
    q.erp_kw = 6.0;
    q.haat_file = rarovar::contour::read_haat_file(f("haat.csv"));
    q.pattern = rarovar::contour::read_pattern_file(f("pattern.csv"));
    q.azimuths = rarovar::terrain::radial_azimuths(360);
    return q;
}

void BM_Radials360(benchmark::State& state) {
    const Files f;
    const rarovar::contour::ContourRequest q = request(f);
    for (auto _ : state) benchmark::DoNotOptimize(rarovar::contour::compute_radials(q));
}

void BM_MapTexts360(benchmark::State& state) {
    const Files f;
    const std::vector<rarovar::contour::Contour> c = {rarovar::contour::build_contour(request(f))};
    for (auto _ : state) {
        const rarovar::maps::MapDocument doc = rarovar::contour::contour_map(c, "");
        benchmark::DoNotOptimize(rarovar::maps::geojson_text(doc));
        benchmark::DoNotOptimize(rarovar::maps::kml_text(doc));
        benchmark::DoNotOptimize(rarovar::maps::svg_text(doc));
    }
}

#define REPEATED(b) BENCHMARK(b)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)
REPEATED(BM_Contour360FilesWritten)->ArgName("tv")->Arg(0)->Arg(1);
REPEATED(BM_Radials360);
REPEATED(BM_MapTexts360);

}  // namespace
