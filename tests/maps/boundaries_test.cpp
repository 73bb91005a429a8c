// The state and county lines: the TopoJSON decoder of the fetcher, the
// compact file it writes, the copy built into the program, and the cut to
// a map's extent.
#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "maps/boundaries.h"
#include "maps/frame.h"
#include "temp_dir.h"

namespace {

using rarovar::maps::BoundaryLine;
using rarovar::maps::Extent;
using rarovar::maps::LonLat;

// Two squares side by side as a topology: arc 0 their shared side, arcs 1
// and 2 the rest of each; only the left square is a "state". The grid is
// 10 by 10 with a transform of 0.5 degrees a step from (-100, 30).
const char* const TOPOLOGY = R"({"type":"Topology",
 "transform":{"scale":[0.5,0.5],"translate":[-100,30]},
 "objects":{
  "states":{"type":"GeometryCollection","geometries":[{"type":"Polygon","arcs":[[0,1]]}]},
  "counties":{"type":"GeometryCollection","geometries":[
    {"type":"Polygon","arcs":[[0,1]]},{"type":"MultiPolygon","arcs":[[[-1,2]]]}]}},
 "arcs":[[[4,0],[0,4]],[[4,4],[-4,0],[0,-4],[4,0]],[[4,0],[4,0],[0,4],[-4,0]]]})";

TEST(Boundaries, TheDecoderWritesEachArcOnceMarkedByWhatItBounds) {
    char dir[] = "/tmp/topojson-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string in = std::string(dir) + "/t.json", out = std::string(dir) + "/b.txt";
    std::ofstream(in) << TOPOLOGY;
    ASSERT_EQ(std::system((std::string(TOPOJSON_LINES) + " " + in + " > " + out + " 2>/dev/null").c_str()), 0);
    std::ifstream f(out);
    const std::string text((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(text,
              "scale 0.5 0.5\ntranslate -100 30\n"
              "S 2 4 0 0 4\n"
              "S 4 4 4 -4 0 0 -4 4 0\n"
              "C 4 4 0 4 0 0 4 -4 0\n");
    const std::vector<BoundaryLine> lines = rarovar::maps::parse_boundaries(text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].state);
    EXPECT_FALSE(lines[2].state);
    // Steps summed on the grid, then the transform: (4,0) (8,0) (8,4) (4,4).
    const std::vector<std::pair<double, double>> want = {{-98, 30}, {-96, 30}, {-96, 32}, {-98, 32}};
    ASSERT_EQ(lines[2].points.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[2].points[i].lon, want[i].first);
        EXPECT_EQ(lines[2].points[i].lat, want[i].second);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);

    ASSERT_NE(std::system((std::string(TOPOJSON_LINES) + " /nonexistent.json 2>/dev/null").c_str()), 0);
}

TEST(Boundaries, AMalformedFileIsRefusedNamingTheLine) {
    const char* const bad[] = {
        "S 2 0 0 1 1\n",                              // before the transform
        "scale 1 1\ntranslate 0 0\nS 3 0 0 1 1\n",    // fewer numbers than the count
        "scale 1 1\ntranslate 0 0\nS 2 0 0 1 1 7\n",  // more
        "scale 1 1\ntranslate 0 0\nX 2 0 0 1 1\n",    // an unknown kind
        "scale 1 1\ntranslate 0 0\nC 1 0 0\n",        // a line of one position
    };
    for (const char* text : bad) {
        try {
            rarovar::maps::parse_boundaries(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("line "), std::string::npos) << e.what();
        }
    }
}

TEST(Boundaries, TheBuiltInLinesCoverTheStatesAndCounties) {
    const std::vector<BoundaryLine>& lines = rarovar::maps::us_boundaries();
    size_t states = 0, counties = 0;
    for (const BoundaryLine& b : lines) {
        (b.state ? states : counties) += 1;
        for (const LonLat& p : b.points) {
            ASSERT_GE(p.lon, -180.0);
            ASSERT_LE(p.lon, 180.0);
            ASSERT_GE(p.lat, -15.0);  // American Samoa
            ASSERT_LE(p.lat, 72.0);   // Alaska
        }
    }
    // us-atlas 3.0.1's counties-10m: 9,869 arcs, each once.
    EXPECT_EQ(states, 1993u);
    EXPECT_EQ(counties, 7876u);
    // Kansas's straight northern line runs along 40 degrees north from
    // about 102.05 W to 95.3 W: a state line near (-99, 40).
    bool kansas_nebraska = false;
    for (const BoundaryLine& b : rarovar::maps::clipped(lines, {-99.2, 39.95, -98.8, 40.05}))
        for (const LonLat& p : b.points) kansas_nebraska |= b.state && std::abs(p.lat - 40.0) < 0.01;
    EXPECT_TRUE(kansas_nebraska);
}

TEST(Boundaries, LinesAreCutToTheExtentKeepingTheirEdgePoints) {
    // A line west to east through the box (0..10, 0..10), out and in again.
    const std::vector<BoundaryLine> lines = {
        {false, {{-5, 5}, {-2, 5}, {2, 5}, {5, 5}, {8, 5}, {12, 5}, {15, 5}, {12, 20}, {8, 8}, {8, 20}}, {}},
        {true, {{20, 20}, {30, 30}}, {}},  // wholly outside
    };
    const std::vector<BoundaryLine> c = rarovar::maps::clipped(lines, {0, 0, 10, 10});
    ASSERT_EQ(c.size(), 2u);
    const std::vector<double> first = {-2, 2, 5, 8, 12}, second = {12, 8, 8};
    ASSERT_EQ(c[0].points.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(c[0].points[i].lon, first[i]);
    ASSERT_EQ(c[1].points.size(), second.size());
    for (size_t i = 0; i < second.size(); ++i) EXPECT_EQ(c[1].points[i].lon, second[i]);
}

// The built-in lines' boxes and their grid only spare looking at their
// points: cut by the boxes, through the grid or point by point, every
// extent keeps the same lines in the same order. The extents include ones
// on the grid's cell edges (even degrees), a line's box touching one only
// at its edge, a box that is one point, and boxes that are no box.
TEST(Boundaries, TheLinesBoxesAndGridKeepWhatTheirPointsKeep) {
    const std::vector<BoundaryLine>& lines = rarovar::maps::us_boundaries();
    std::vector<BoundaryLine> unboxed = lines;
    for (BoundaryLine& b : unboxed) b.bounds = {};
    const double nan = std::nan("");
    std::vector<Extent> extents = {
        {-99.2, 39.95, -98.8, 40.05}, {-125, 24, -66, 50}, {-180, -90, 180, 90}, {-98.5, 38.5, -97.5, 39.5},
        {-71.1, 42.3, -71.0, 42.4},   {10, 10, 20, 20},    {-100, 40, -98, 42},  {-98.05, 38.95, -97.95, 39.05},
        {-170, 52, -160, 56},         {-98, 40, -98, 40},  {-97, 39, -98, 40},   {nan, 39, -98, 40},
    };
    // Boxes that touch a built-in line's box only at its west and north edges.
    for (size_t i : {0ul, 100ul, 5000ul}) {
        const Extent& b = lines[i].bounds;
        extents.push_back({b.west - 0.5, b.north, b.west, b.north + 0.5});
    }
    for (const auto& e : extents) {
        const std::vector<BoundaryLine> plain = rarovar::maps::clipped(unboxed, e);
        for (const std::vector<BoundaryLine>& got :
             {rarovar::maps::clipped(lines, e), rarovar::maps::us_boundaries_within(e)}) {
            ASSERT_EQ(got.size(), plain.size()) << e.west << " " << e.south << " " << e.east << " " << e.north;
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].state, plain[i].state);
                ASSERT_EQ(got[i].points.size(), plain[i].points.size());
                for (size_t k = 0; k < got[i].points.size(); ++k) {
                    ASSERT_EQ(got[i].points[k].lon, plain[i].points[k].lon);
                    ASSERT_EQ(got[i].points[k].lat, plain[i].points[k].lat);
                }
            }
        }
    }
}

TEST(Boundaries, AFrameShowsItsGeometryWithTheCentreInTheMiddle) {
    rarovar::maps::MapDocument doc;
    doc.centre = {-100, 40};
    doc.stations.push_back({"A", {-100, 40}, {}});
    doc.stations.push_back({"B", {-99, 40.5}, {}});
    const rarovar::maps::Frame f(doc, 800, 600);
    const auto c = f.pixel({-100, 40});
    EXPECT_NEAR(c.x, 400, 1e-9);
    EXPECT_NEAR(c.y, 300, 1e-9);
    const auto b = f.pixel({-99, 40.5});
    EXPECT_GT(b.x, 400);
    EXPECT_LT(b.y, 300) << "north is up";
    EXPECT_GT(b.x, 0);
    EXPECT_LT(b.x, 800);
    const Extent& e = f.extent();
    EXPECT_LT(e.west, -100.0);
    EXPECT_GT(e.east, -99.0);
    EXPECT_LT(e.south, 40.0);
    EXPECT_GT(e.north, 40.5);
    const LonLat back = f.position(b.x, b.y);
    EXPECT_NEAR(back.lon, -99.0, 1e-9);
    EXPECT_NEAR(back.lat, 40.5, 1e-9);
}

// While a document's projection is shared, its frames, made on several
// threads at once, keeping their projection or not, are each the frame
// made afresh; the share of another document, even one vertex apart, or
// of one with the centre moved, serves none but its own.
TEST(Boundaries, TheFramesOfASharedProjectionAreTheFramesMadeAfresh) {
    rarovar::maps::MapDocument a;
    a.centre = {-98, 39};
    for (int i = 0; i < 100; ++i) {  // 100 rings of 361 vertices
        rarovar::maps::Area area;
        rarovar::maps::Ring r;
        for (int k = 0; k <= 360; ++k)
            r.push_back(
                {-103.0 + 0.1 * i + 0.2 * std::cos(k * 0.0174533), 36.0 + 0.05 * i + 0.15 * std::sin(k * 0.0174533)});
        area.polygons.push_back({{r}});
        a.contours.push_back(area);
    }
    rarovar::maps::MapDocument far_vertex = a, moved_centre = a;
    far_vertex.contours[7].polygons[0].rings[0][100].lon -= 3.0;
    moved_centre.centre.lat += 1e-9;
    const auto seen = [](const rarovar::maps::MapDocument& doc) {
        const rarovar::maps::Frame f(doc, 800, 640, true);
        std::vector<double> v = {f.metres_per_pixel(), f.extent().west, f.extent().north};
        for (size_t k : {size_t(0), size_t(700), size_t(36099)})
            v.push_back(f.pixel_at(k).x), v.push_back(f.pixel_at(k).y);
        return v;
    };
    const std::vector<rarovar::maps::MapDocument*> docs = {&far_vertex, &moved_centre, &a};
    std::vector<std::vector<double>> fresh;
    for (const auto* d : docs) fresh.push_back(seen(*d));
    EXPECT_NE(fresh[0][0], fresh[2][0]) << "the far vertex widens the frame";
    EXPECT_NE(fresh[1][3], fresh[2][3]);
    for (const int pixels : {0, 1, 6}) {
        const rarovar::maps::SharedProjection shared_a(a, pixels), shared_far(far_vertex, pixels);
        { const rarovar::maps::Frame plain(a, 800, 640); }  // one that does not keep its projection first
        std::vector<std::vector<double>> got(6);
        {
            std::vector<std::jthread> threads;
            for (size_t t = 0; t < got.size(); ++t) threads.emplace_back([&, t] { got[t] = seen(*docs[t % 3]); });
        }
        for (size_t t = 0; t < got.size(); ++t) EXPECT_EQ(got[t], fresh[t % 3]) << pixels << " " << t;
    }
}

// The frame is sized by the exact projection's extremes and gives every
// position back in order: a large document, with areas far off, across
// the antimeridian, by a pole and empty.
TEST(Boundaries, AFrameIsSizedByTheExactExtremesAndReadsEveryPositionBack) {
    rarovar::maps::MapDocument doc;
    doc.centre = {-97.5, 39.0};
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    const auto ring_round = [&](double lat, double lon, double km) {
        rarovar::maps::Ring r;
        for (int i = 0; i <= 360; ++i) {
            double la = 0, lo = 0;
            g.Direct(lat, lon, i % 360, km * 1000.0, la, lo);
            r.push_back({lo, la});
        }
        return r;
    };
    for (int i = 0; i < 800; ++i) {
        rarovar::maps::Area a;
        a.polygons.push_back({{ring_round(26.0 + (i % 40) * 0.5, -123.0 + (i / 40) * 2.7, 40.0 + i % 7 * 20.0)}});
        if (i == 3) a.polygons.push_back({});  // a polygon without rings
        if (i == 5) a.polygons.back().rings.push_back({});  // and an empty ring
        doc.contours.push_back(a);
    }
    for (const auto& [lat, lon] : {std::pair{-33.9, 151.2}, {52.0, 179.9}, {89.5, 0.0}, {39.0, -97.5}}) {
        rarovar::maps::Area far;
        far.polygons.push_back({{ring_round(lat, lon, 150.0)}});
        doc.overlaps.push_back(far);
    }
    for (int i = 0; i < 50; ++i) doc.stations.push_back({"S", {-120.0 + i, 30.0 + i % 10}, {}});

    const GeographicLib::AzimuthalEquidistant exact(g);
    std::vector<rarovar::maps::LonLat> order;
    for (const auto* areas : {&doc.contours, &doc.overlaps})
        for (const auto& a : *areas)
            for (const auto& p : a.polygons)
                for (const auto& r : p.rings) order.insert(order.end(), r.begin(), r.end());
    for (const auto& st : doc.stations) order.push_back(st.position);
    ASSERT_GT(order.size(), size_t(1) << 18);
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::vector<std::pair<double, double>> xy;
    for (const auto& p : order) {
        double x = 0, y = 0;
        exact.Forward(doc.centre.lat, doc.centre.lon, p.lat, p.lon, x, y);
        xy.emplace_back(x, y);
        xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
    const double w = 800, h = 640;
    const double half_x = std::max(std::max(-xmin, xmax) * 1.12, 5000.0);
    const double half_y = std::max(std::max(-ymin, ymax) * 1.12, 5000.0);
    const rarovar::maps::Frame f(doc, w, h, true);
    EXPECT_EQ(f.metres_per_pixel(), std::max(2 * half_x / w, 2 * half_y / h));
    // Read in order, then out of order.
    const auto expect_at = [&](size_t k) {
        const auto q = f.pixel_at(k);
        ASSERT_EQ(q.x, w / 2 + xy[k].first / f.metres_per_pixel()) << k;
        ASSERT_EQ(q.y, h / 2 - xy[k].second / f.metres_per_pixel()) << k;
    };
    for (size_t k = 0; k < order.size(); ++k) expect_at(k);
    for (size_t k : {size_t(7), order.size() - 1, (size_t(1) << 18) - 1, size_t(1) << 18, size_t(0)}) expect_at(k);
}

}  // namespace
