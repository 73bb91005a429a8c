// A study as the map writers are given it: the stations, their contours,
// the overlaps as closed counter-clockwise rings in longitude and latitude.
#include <map>
#include <regex>

#include "maps/map_files.h"
#include "study/study_map.h"
#include "study_fixture.h"

namespace {

using rarovar::study::run_study;
using rarovar::study::StudyOptions;

double signed_area(const rarovar::maps::Ring& r) {
    double a = 0.0;
    for (size_t i = 0; i + 1 < r.size(); ++i) a += r[i].lon * r[i + 1].lat - r[i + 1].lon * r[i].lat;
    return a / 2.0;
}

TEST(StudyMap, StationsContoursAndOverlapsAsClosedCounterClockwiseRings) {
    const auto [lat, lon] = north_of(40.0, -90.0, 100.0);
    StudyOptions options;
    options.keep_geometry = true;
    options.keep_interfering = true;
    auto result = run_study({station("P", 40.0, -90.0, 250, 6, 100), station("Q", lat, lon, 250, 6, 100),
                                   station("F", 30, -100, 250, 6, 100)},
                                  options);
    ASSERT_EQ(result.rows.size(), 2u);

    const auto doc = rarovar::study::study_map(result, {.interfering = true});
    ASSERT_EQ(doc.stations.size(), 3u);
    EXPECT_EQ(doc.stations[1].id, "Q");
    EXPECT_EQ(doc.contours.size(), 3u + result.interfering_contours.size());
    EXPECT_EQ(doc.contours[0].label, "60 dBu F(50,50) protected contour");
    EXPECT_EQ(doc.contours.back().label, "40 dBu F(50,10) interfering contour");
    ASSERT_EQ(doc.overlaps.size(), 2u);
    EXPECT_EQ(doc.overlaps[0].id, "P/Q");
    for (const auto& area : doc.overlaps) {
        ASSERT_EQ(area.polygons.size(), 1u);
        const rarovar::maps::Ring& r = area.polygons[0].rings.at(0);
        ASSERT_GE(r.size(), 4u);
        EXPECT_EQ(r.front().lon, r.back().lon);
        EXPECT_EQ(r.front().lat, r.back().lat);
        EXPECT_GT(signed_area(r), 0.0);
        // Between the two stations, inside both contours.
        for (const auto& p : r) {
            EXPECT_GT(p.lat, 40.0);
            EXPECT_LT(p.lat, lat);
        }
    }
    // Each kind of contour in its own style, named in the legend, its
    // placemarks in a folder of their own named by their stations; the
    // GeoJSON's kind is the writer's, the contour's own in "contour".
    ASSERT_EQ(doc.styles.size(), 2u);
    EXPECT_EQ(doc.styles[0].name, "protected");
    EXPECT_EQ(doc.styles[1].name, "interfering");
    EXPECT_NE(doc.styles[0].stroke, doc.styles[1].stroke);
    EXPECT_EQ(doc.contours[0].style, "protected");
    EXPECT_EQ(doc.contours.back().style, "interfering");
    const std::string kml = rarovar::maps::kml_text(doc);
    EXPECT_NE(kml.find(" <Folder>\n  <name>protected contour</name>\n <Placemark>\n  <name>P</name>"),
              std::string::npos)
        << kml.substr(0, 3000);
    EXPECT_NE(kml.find("<name>interfering contour</name>"), std::string::npos);
    EXPECT_NE(kml.find("<name>Overlaps</name>\n <Placemark>\n  <name>P/Q</name>"), std::string::npos);
    const std::string svg = rarovar::maps::svg_text(doc);
    for (const char* key : {">protected contour</text>", ">interfering contour</text>", ">overlap</text>"})
        EXPECT_NE(svg.find(key), std::string::npos) << key;
    const std::string geojson = rarovar::maps::geojson_text(doc);
    EXPECT_NE(geojson.find(R"("kind":"contour","id":"P","label":"60 dBu F(50,50) protected contour",)"
                           R"("station":"P","contour":"protected")"),
              std::string::npos);
    EXPECT_EQ(geojson.find(R"("kind":"protected")"), std::string::npos);

    // Without asking, no interfering contours and no overlap geometry.
    auto unkept = run_study({station("P", 40.0, -90.0, 250, 6, 100), station("Q", lat, lon, 250, 6, 100)}, {});
    const auto plain = rarovar::study::study_map(unkept);
    EXPECT_EQ(plain.contours.size(), 2u);
    EXPECT_TRUE(plain.overlaps.empty());
}

}  // namespace

namespace {

std::string read_file(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The picture of P with Q due north of it, co-channel, with the interfering
// contours: each contour and overlap drawn once under its label, the two
// stations named, and every vertex of both overlaps between the stations
// (the lens lies between them; the picture's y grows southward).
void expect_study_picture(const std::string& svg) {
    ASSERT_TRUE(svg.starts_with("<?xml") || svg.starts_with("<svg")) << svg.substr(0, 80);
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    std::map<std::string, std::vector<std::string>> paths;  // class -> titles
    std::vector<std::vector<std::pair<double, double>>> overlaps;
    const std::regex path(R"re(<path class="(contour|overlap)(?: [a-z-]+)?" d="([^"]*)"><title>([^<]*)</title>)re");
    for (std::sregex_iterator m(svg.begin(), svg.end(), path), end; m != end; ++m) {
        paths[(*m)[1]].push_back((*m)[3]);
        if ((*m)[1] != "overlap") continue;
        overlaps.emplace_back();
        const std::string d = (*m)[2];
        const std::regex point(R"(([ML])(-?[0-9.]+) (-?[0-9.]+))");
        for (std::sregex_iterator q(d.begin(), d.end(), point); q != end; ++q)
            overlaps.back().emplace_back(std::stod((*q)[2]), std::stod((*q)[3]));
    }
    const std::vector<std::string> contours = {"60 dBu F(50,50) protected contour", "60 dBu F(50,50) protected contour",
                                               "40 dBu F(50,10) interfering contour",
                                               "40 dBu F(50,10) interfering contour"};
    EXPECT_EQ(paths["contour"], contours);
    EXPECT_EQ(paths["overlap"],
              (std::vector<std::string>{"overlap of P&#39;s protected contour with Q&#39;s interfering contour",
                                        "overlap of Q&#39;s protected contour with P&#39;s interfering contour"}));

    std::map<std::string, double> station_y;
    const std::regex station(
        R"re(<g class="station"><circle cx="[-0-9.]+" cy="([-0-9.]+)" r="5"/><text [^>]*>([^<]*)</text>)re");
    for (std::sregex_iterator m(svg.begin(), svg.end(), station), end; m != end; ++m)
        station_y[(*m)[2]] = std::stod((*m)[1]);
    ASSERT_EQ(station_y.size(), 2u);
    ASSERT_GT(station_y["P"], station_y["Q"]);  // P south of Q
    ASSERT_EQ(overlaps.size(), 2u);
    for (const auto& ring : overlaps) {
        ASSERT_GE(ring.size(), 3u);
        for (const auto& [x, y] : ring) {
            EXPECT_GT(y, station_y["Q"]);
            EXPECT_LT(y, station_y["P"]);
        }
    }
}

TEST_F(StudyTest, MapOptionsWriteTheStudyAsMapFiles) {
    const auto [lat, lon] = north_of(40.0, -90.0, 100.0);
    char q[96];
    std::snprintf(q, sizeof q, "Q,%.9f,%.9f,250,6,100\n", lat, lon);
    const std::string f = write("s.csv", std::string("id,lat,lon,channel,erp_kw,haat_m\nP,40,-90,250,6,100\n") + q);

    const Run r = run({f, "--geojson", path("s.geojson"), "--svg", path("s.svg"), "--map-interfering"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.out.ends_with("2 stations studied, 2 pairs considered, 2 overlaps\n"));
    const std::string geojson = read_file(path("s.geojson"));
    EXPECT_NE(geojson.find("\"P/Q\""), std::string::npos);
    EXPECT_NE(geojson.find("\"Q/P\""), std::string::npos);
    EXPECT_NE(geojson.find("40 dBu F(50,10) interfering contour"), std::string::npos);
    expect_study_picture(read_file(path("s.svg")));

    // The map on standard output, and nothing else there.
    const Run out = run({f, "--geojson", "-"});
    EXPECT_EQ(out.status, 1);
    EXPECT_TRUE(out.out.starts_with("{")) << out.out.substr(0, 80);
    EXPECT_EQ(out.out.find("pairs considered"), std::string::npos);

    // A map file that would overwrite the stations is refused before
    // anything is written.
    const std::string before = read_file(f);
    const Run same = run({f, "--geojson", f});
    EXPECT_EQ(same.status, 2);
    EXPECT_EQ(read_file(f), before);
}

}  // namespace
