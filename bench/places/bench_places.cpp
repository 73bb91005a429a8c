// Time to find the places inside contours and to name a community, on the
// built-in list: one contour of 100 km round Los Angeles (the densest
// part of the list), 1,000 study-sized contours over the central states,
// a community found and one not found (the nearest names by edit
// distance over the whole list), and the picture of a contour with its
// places labelled.
#include <benchmark/benchmark.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>

#include "maps/map_files.h"
#include "places/places.h"

namespace {

using namespace rarovar;

maps::Ring circle(maps::LonLat centre, double km) {
    maps::Ring ring;
    for (int i = 0; i <= 360; ++i) {
        double lat = 0, lon = 0;
        GeographicLib::Geodesic::WGS84().Direct(centre.lat, centre.lon, -double(i % 360), km * 1000, lat, lon);
        ring.push_back({lon, lat});
    }
    return ring;
}

void BM_PlacesInsideOneContour(benchmark::State& state) {
    const auto& list = places::vendored();
    const maps::LonLat la{-118.24, 34.05};
    const std::vector<maps::Polygon> area = {{{circle(la, 100)}}};
    size_t found = 0;
    for (auto _ : state) {
        const auto inside = places::inside(list, area, la);
        found = inside.size();
        benchmark::DoNotOptimize(inside.data());
    }
    state.counters["places"] = double(found);
}
BENCHMARK(BM_PlacesInsideOneContour)->Unit(benchmark::kMillisecond);

// 1,000 contours of 72 vertices, about 20 km, on a 40 by 25 grid.
void BM_PlacesInside1000Contours(benchmark::State& state) {
    const auto& list = places::vendored();
    std::vector<std::pair<maps::LonLat, std::vector<maps::Polygon>>> contours;
    constexpr double PI = 3.14159265358979323846;
    for (int i = 0; i < 1000; ++i) {
        const maps::LonLat at{-103.0 + 0.29 * (i % 40), 36.0 + 0.225 * (i / 40)};
        maps::Ring r;
        for (int k = 0; k <= 72; ++k) {
            const double t = 2 * PI * (k % 72) / 72;
            r.push_back({at.lon + 0.235 * std::cos(t), at.lat + 0.18 * std::sin(t)});
        }
        contours.push_back({at, {maps::Polygon{{r}}}});
    }
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto& [at, area] : contours) found += places::inside(list, area, at).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["places"] = double(found);
}
BENCHMARK(BM_PlacesInside1000Contours)->Unit(benchmark::kMillisecond);

void BM_CommunityFound(benchmark::State& state) {
    const auto& list = places::vendored();
    for (auto _ : state) benchmark::DoNotOptimize(&places::community(list, "Montreal, QC"));
}
BENCHMARK(BM_CommunityFound)->Unit(benchmark::kMillisecond);

void BM_CommunityNotFound(benchmark::State& state) {
    const auto& list = places::vendored();
    for (auto _ : state) {
        try {
            places::community(list, "Albuquerqe, NM");
        } catch (const places::CommunityError& e) {
            benchmark::DoNotOptimize(e.candidates().data());
        }
    }
}
BENCHMARK(BM_CommunityNotFound)->Unit(benchmark::kMillisecond);

void BM_SvgWithPlaces(benchmark::State& state) {
    const auto& list = places::vendored();
    maps::MapDocument doc;
    doc.title = "KTST contour";
    doc.centre = {-118.24, 34.05};
    doc.stations.push_back({"KTST", doc.centre, {}});
    doc.contours.push_back({"KTST", "contour", {maps::Polygon{{circle(doc.centre, 100)}}}, {}});
    for (const auto& f : places::inside(list, doc.contours[0].polygons, doc.centre))
        doc.places.push_back({f.place->name, f.place->region, f.place->population, f.place->position});
    for (auto _ : state) benchmark::DoNotOptimize(maps::svg_text(doc).size());
    state.counters["places"] = double(doc.places.size());
}
BENCHMARK(BM_SvgWithPlaces)->Unit(benchmark::kMillisecond);

}  // namespace
