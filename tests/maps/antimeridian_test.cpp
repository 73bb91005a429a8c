// A contour cut at the antimeridian into pieces, drawn as one shape: the
// picture's outline leaves out the edges along the cut, the page's data are
// in longitudes near the station's, and the 180th meridian is "180°".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "maps/frame.h"
#include "maps/map_files.h"
#include "page_rings.h"

namespace {

using nlohmann::json;
using rarovar::maps::Area;
using rarovar::maps::Frame;
using rarovar::maps::LonLat;
using rarovar::maps::MapDocument;
using rarovar::maps::Polygon;

MapDocument document_of(const LonLat& station, std::vector<Polygon> pieces) {
    MapDocument d;
    d.title = "KCUT contour";
    d.centre = station;
    d.stations.push_back({"KCUT", station, {}});
    Area a;
    a.id = "KCUT";
    a.label = d.title;
    a.polygons = std::move(pieces);
    d.contours.push_back(a);
    return d;
}

struct Case {
    const char* name;
    MapDocument doc;
    bool joined_on_page;  // round a pole the page keeps the edges along the cut
    bool top_meets_180;   // the 180th meridian reaches the top edge, where it is labelled
};

std::vector<Case> cases() {
    return {
        // A box 1 degree either side of 180, in its two pieces.
        {"across 180",
         document_of({179.5, 51.5}, {{{{{179, 51}, {180, 51}, {180, 52}, {179, 52}, {179, 51}}}},
                                     {{{{-180, 51}, {-179, 51}, {-179, 52}, {-180, 52}, {-180, 51}}}}}),
         true, true},
        // The same with the station west of 180.
        {"station west of 180",
         document_of({-179.8, 51.5}, {{{{{179, 51}, {180, 51}, {180, 52}, {179, 52}, {179, 51}}}},
                                      {{{{-180, 51}, {-179, 51}, {-179, 52}, {-180, 52}, {-180, 51}}}}}),
         true, true},
        // Round the north pole: one piece, closed along 180 and the pole.
        {"round the pole",
         document_of({179.9, 89.9},
                     {{{{{-180, 88}, {-90, 88}, {0, 88}, {90, 88}, {180, 88}, {180, 90}, {-180, 90}, {-180, 88}}}}}),
         false, false},
    };
}

// The vertices of an SVG path's data "M1 2L3 4...Z", in pixels.
std::vector<Frame::Pixel> vertices(const std::string& d) {
    std::vector<Frame::Pixel> v;
    const std::regex number_pair(R"([ML](-?[0-9.]+) (-?[0-9.]+))");
    for (auto it = std::sregex_iterator(d.begin(), d.end(), number_pair); it != std::sregex_iterator(); ++it)
        v.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    return v;
}

TEST(Antimeridian, TheContourIsOneShapeWithoutTheCutInItsOutline) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::string svg = rarovar::maps::svg_text(c.doc);
        const std::regex contour_path(R"re(<path class="contour" d="([^"]*)")re");
        std::vector<std::string> paths;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), contour_path); it != std::sregex_iterator(); ++it)
            paths.push_back((*it)[1]);
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(std::count(paths[0].begin(), paths[0].end(), 'M'), 1) << "one ring: " << paths[0];

        // Where the pieces' vertices at +-180 are drawn; no edge of the
        // path joins two of them.
        const Frame f(c.doc, 800, 640);
        std::vector<Frame::Pixel> cut;
        for (const Polygon& p : c.doc.contours[0].polygons)
            for (const auto& r : p.rings)
                for (const LonLat& q : r)
                    if (std::fabs(q.lon) == 180.0) cut.push_back(f.pixel(q));
        ASSERT_FALSE(cut.empty());
        const auto at_cut = [&](const Frame::Pixel& v) {
            return std::any_of(cut.begin(), cut.end(),
                               [&](const Frame::Pixel& p) { return std::hypot(p.x - v.x, p.y - v.y) < 0.11; });
        };
        const std::vector<Frame::Pixel> v = vertices(paths[0]);
        ASSERT_GE(v.size(), 4u);
        EXPECT_EQ(std::hypot(v.front().x - v.back().x, v.front().y - v.back().y), 0.0) << "closed";
        for (size_t i = 1; i < v.size(); ++i)
            EXPECT_FALSE(at_cut(v[i - 1]) && at_cut(v[i])) << "an edge along the cut from " << v[i - 1].x << " "
                                                           << v[i - 1].y << " to " << v[i].x << " " << v[i].y;

        // The 180th meridian is labelled neither east nor west.
        if (c.top_meets_180) {
            EXPECT_NE(svg.find(">180\u00B0</text>"), std::string::npos);
        }
        EXPECT_EQ(svg.find("180\u00B0E"), std::string::npos);
        EXPECT_EQ(svg.find("180\u00B0W"), std::string::npos);
    }
}

TEST(Antimeridian, ThePageCarriesTheContourUnwrappedAboutTheStation) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::string page = rarovar::maps::html_text(c.doc, "");
        const size_t begin = page.find('>', page.find("id=\"map-data\"")) + 1;
        const json d = json::parse(page.substr(begin, page.find("</script>", begin) - begin));
        const json& polygons = d["contours"][0]["rings"];
        if (c.joined_on_page) {
            EXPECT_EQ(polygons.size(), 1u) << polygons.dump();
        }
        // The pole is drawn where the page's projection ends, at 85.05 degrees.
        bool at_pole = false;
        for (const json& polygon : polygons)
            for (const json& ring : polygon)
                for (const rarovar::maps::PlanePoint& p : page_rings::decode(ring)) {
                    const rarovar::maps::LonLat q = page_rings::lon_lat(p, d["zoom"]);
                    const double lon = q.lon;
                    at_pole = at_pole || std::fabs(q.lat) >= 85.05;
                    EXPECT_LE(std::fabs(lon - c.doc.centre.lon), 180.0) << p.x << " " << p.y;
                    if (c.joined_on_page) {
                        EXPECT_NEAR(lon, c.doc.centre.lon, 2.0) << p.x << " " << p.y;
                    }
                }
        EXPECT_EQ(at_pole, !c.joined_on_page) << "the fill closed along the pole on the page";
        EXPECT_NEAR(double(d["stations"][0]["at"][1]), c.doc.centre.lon, 1e-6);
    }
}

}  // namespace
