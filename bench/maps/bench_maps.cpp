// Time to write the map files: the contour command with every map file
// (the whole process, as a user runs it, with one level, and with four
// levels and their places), and each writer alone on a
// study-sized document of 1,000 stations with their contours and overlaps
// (a synthetic one, laid out on a grid over the central states).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "maps/map_document.h"
#include "maps/map_files.h"

namespace {

using namespace rarovar::maps;

// 1,000 stations 25 km apart in a 40 by 25 grid; each contour a 72-sided
// ring of about 20 km, and an overlap lens between each station and its
// east neighbour.
MapDocument study_document() {
    MapDocument doc;
    doc.title = "Study of 1000 stations";
    doc.centre = {-98.0, 39.0};
    constexpr double PI = 3.14159265358979323846;
    for (int i = 0; i < 1000; ++i) {
        const double lon = -103.0 + 0.29 * (i % 40), lat = 36.0 + 0.225 * (i / 40);
        const std::string id = "S" + std::to_string(i);
        doc.stations.push_back({id, {lon, lat}, {{"channel", std::int64_t(200 + i % 100)}, {"erp_kw", 6.0}}});
        Area a;
        a.id = id;
        a.label = id + " 60 dBu F(50,50) contour";
        Ring r;
        for (int k = 0; k <= 72; ++k) {
            const double t = 2 * PI * (k % 72) / 72;
            r.push_back({lon + 0.235 * std::cos(t), lat + 0.18 * std::sin(t)});
        }
        a.polygons.push_back({{r}});
        doc.contours.push_back(a);
        if (i % 40 != 39) {
            Area o;
            o.id = id + "/S" + std::to_string(i + 1);
            Ring lens;
            for (int k = 0; k <= 24; ++k) {
                const double t = 2 * PI * (k % 24) / 24;
                lens.push_back({lon + 0.145 + 0.09 * std::cos(t), lat + 0.12 * std::sin(t)});
            }
            o.polygons.push_back({{lens}});
            doc.overlaps.push_back(o);
        }
    }
    return doc;
}

void BM_StudyMap1000(benchmark::State& state) {
    const MapDocument doc = study_document();
    const int which = int(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string s;
        switch (which) {
        case 0: s = geojson_text(doc); break;
        case 1: s = kml_text(doc); break;
        case 2: s = svg_text(doc); break;
        case 3: s = html_text(doc, ""); break;
        case 4: s = kmz_bytes(doc); break;
        }
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["bytes"] = double(bytes);
}

void BM_StudyMap1000GeoPackage(benchmark::State& state) {
    const MapDocument doc = study_document();
    std::string t = (std::filesystem::temp_directory_path() / "maps-bench-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(t.data());
    for (auto _ : state) {
        std::filesystem::remove(dir / "s.gpkg");
        std::string error;
        if (!write_ogr(doc, "GPKG", (dir / "s.gpkg").string(), error)) state.SkipWithError(error.c_str());
    }
    std::filesystem::remove_all(dir);
}

// Runs the program with `args` (args[0] its path) and waits for it.
bool run_process(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The floor under any whole-process figure: the program started, its
// libraries loaded (GDAL's many among them), and ended.
void BM_ProgramStartWholeProcess(benchmark::State& state) {
    for (auto _ : state)
        if (!run_process({RAROVAR_PROGRAM, "--version"})) state.SkipWithError("rarovar --version failed");
}

// A folder of its own with a HAAT file of 8 radials, removed at the end.
struct ContourFiles {
    std::filesystem::path dir;
    ContourFiles() {
        std::string t = (std::filesystem::temp_directory_path() / "maps-bench-XXXXXX").string();
        dir = mkdtemp(t.data());
        std::ofstream(dir / "haat.csv") << "azimuth_deg,haat_m\n0,150\n45,120\n90,90\n135,60\n180,80\n225,110\n"
                                           "270,140\n315,160\n";
    }
    ~ContourFiles() { std::filesystem::remove_all(dir); }
    std::string operator()(const char* name) const { return (dir / name).string(); }
    // rarovar contour for a 6 kW FM station at `lat`, `lon`, with the HAAT
    // file; the levels, the places and the files are added by the caller.
    std::vector<std::string> contour(const char* lat, const char* lon) const {
        return {RAROVAR_PROGRAM, "contour", "--lat",        lat, "--lon", lon, "--channel", "250", "--erp", "6",
                "--haat-file",   (*this)("haat.csv"), "--name", "WXYZ"};
    }
    void every_map_file(std::vector<std::string>& args) const {
        args.insert(args.end(), {"--geojson", (*this)("c.geojson"), "--kml", (*this)("c.kml"), "--kmz",
                                 (*this)("c.kmz"), "--svg", (*this)("c.svg"), "--html", (*this)("c.html"), "--gpkg",
                                 (*this)("c.gpkg")});
    }
};

// The program as a user runs it: a 360-radial contour with its HAAT file
// and every map file (with the PDF exhibit when `pdf`, or the PDF alone
// when `only_pdf`), a fresh process each time.
void contour_whole_process(benchmark::State& state, bool pdf, bool only_pdf) {
    const ContourFiles f;
    std::vector<std::string> args = f.contour("40-44-54.4N", "73-59-08.4W");
    args.insert(args.end(), {"--field", "60"});
    if (!only_pdf) f.every_map_file(args);
    if (pdf || only_pdf) args.insert(args.end(), {"--pdf", f("c.pdf")});
    for (auto _ : state)
        if (!run_process(args)) state.SkipWithError("rarovar contour failed");
}
void BM_ContourEveryMapFileWholeProcess(benchmark::State& state) { contour_whole_process(state, false, false); }
void BM_ContourEveryMapFileAndPdfWholeProcess(benchmark::State& state) { contour_whole_process(state, true, false); }
void BM_ContourPdfWholeProcess(benchmark::State& state) { contour_whole_process(state, true, true); }

// The exhibit as an engineer makes it, a fresh process each time: the
// 70, 60 and 54 dBu F(50,50) and 40 dBu F(50,10) contours with the places
// inside each, and every map file with the PDF (files 2); without the PDF
// (files 1) or with no file at all (files 0) to tell where the time goes.
// The station is in Iowa (62 places inside its 40 dBu contour, a PDF of
// 13 pages: the map, 8 pages of radials, 4 of places), or in New York
// (place 1: the densest part of the list, 846 places inside the 40 dBu
// contour, a PDF of 49 pages).
void BM_ContourFourLevelsPlacesWholeProcess(benchmark::State& state) {
    const ContourFiles f;
    std::vector<std::string> args =
        state.range(0) == 0 ? f.contour("41-35-00N", "93-37-00W") : f.contour("40-44-54.4N", "73-59-08.4W");
    args.insert(args.end(), {"--level", "70", "--level", "60", "--level", "54", "--level", "40/50,10", "--places"});
    if (state.range(1) >= 1) f.every_map_file(args);
    if (state.range(1) >= 2) args.insert(args.end(), {"--pdf", f("c.pdf")});
    for (auto _ : state)
        if (!run_process(args)) state.SkipWithError("rarovar contour failed");
}

#define REPEATED(b) BENCHMARK(b)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)
REPEATED(BM_ProgramStartWholeProcess)->Iterations(10);
REPEATED(BM_ContourEveryMapFileWholeProcess)->Iterations(10)->UseRealTime();
REPEATED(BM_ContourEveryMapFileAndPdfWholeProcess)->Iterations(10)->UseRealTime();
REPEATED(BM_ContourPdfWholeProcess)->Iterations(10)->UseRealTime();
REPEATED(BM_ContourFourLevelsPlacesWholeProcess)
    ->ArgNames({"place", "files"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Iterations(3)
    ->UseRealTime();
REPEATED(BM_StudyMap1000)->ArgName("geojson_kml_svg_html_kmz")->DenseRange(0, 4);
REPEATED(BM_StudyMap1000GeoPackage)->Iterations(3);

}  // namespace
