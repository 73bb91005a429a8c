// Outlines thinned to the resolution they are drawn at: the picture's and
// the page's outlines stay within half a pixel of the full ones (the
// Hausdorff distance, measured here by sampling both ways), rings never
// come to cross, and the GIS formats keep every vertex.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <stdlib.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "maps/frame.h"
#include "maps/map_files.h"
#include "maps/simplify.h"
#include "page_rings.h"

namespace {

using namespace rarovar::maps;
using Line = std::vector<PlanePoint>;
using nlohmann::json;

double segment_distance(const PlanePoint& p, const PlanePoint& a, const PlanePoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A shape's segments by the cells of a grid they pass through, to find
// the distance from a point to the shape where it is under CELL pixels.
class Segments {
public:
    static constexpr double CELL = 4.0;
    explicit Segments(const std::vector<Line>& shape) {
        for (const Line& l : shape)
            for (size_t i = 1; i < l.size(); ++i) {
                const PlanePoint a = l[i - 1], b = l[i];
                const int steps = 1 + int(std::hypot(b.x - a.x, b.y - a.y) / (CELL / 4));
                for (int s = 0; s <= steps; ++s) {
                    std::vector<std::pair<PlanePoint, PlanePoint>>& here =
                        cells_[key(a.x + (b.x - a.x) * s / steps, a.y + (b.y - a.y) * s / steps)];
                    if (here.empty() || here.back().first.x != a.x || here.back().first.y != a.y)
                        here.push_back({a, b});
                }
            }
    }
    // The distance from p to the shape, or CELL when it is that or more.
    double distance(const PlanePoint& p) const {
        double d = CELL;
        const auto [cx, cy] = cell(p.x, p.y);
        for (std::int64_t i = cx - 2; i <= cx + 2; ++i)
            for (std::int64_t j = cy - 2; j <= cy + 2; ++j)
                if (const auto it = cells_.find(i * 1000003 + j); it != cells_.end())
                    for (const auto& [a, b] : it->second) d = std::min(d, segment_distance(p, a, b));
        return d;
    }

private:
    static std::pair<std::int64_t, std::int64_t> cell(double x, double y) {
        return {std::int64_t(std::floor(x / CELL)), std::int64_t(std::floor(y / CELL))};
    }
    static std::int64_t key(double x, double y) {
        const auto [i, j] = cell(x, y);
        return i * 1000003 + j;
    }
    std::unordered_map<std::int64_t, std::vector<std::pair<PlanePoint, PlanePoint>>> cells_;
};

// The farthest any point of `from` lies from `to` (up to Segments::CELL),
// points taken every 0.05 pixel along `from`, so at most 0.025 pixel short
// of the true distance.
double directed_hausdorff(const std::vector<Line>& from, const std::vector<Line>& to) {
    const Segments near(to);
    double worst = 0;
    for (const Line& l : from)
        for (size_t i = 1; i < l.size(); ++i) {
            const PlanePoint a = l[i - 1], b = l[i];
            const int steps = std::max(1, int(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 0.05)));
            for (int s = 0; s < steps; ++s) {
                const double t = double(s) / steps;
                worst = std::max(worst, near.distance({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}));
            }
        }
    return worst;
}

double hausdorff(const std::vector<Line>& a, const std::vector<Line>& b) {
    return std::max(directed_hausdorff(a, b), directed_hausdorff(b, a));
}

size_t vertices(const std::vector<Line>& shape) {
    size_t n = 0;
    for (const Line& l : shape) n += l.size();
    return n;
}

// A closed ring round (cx, cy): `n` vertices at a radius that wanders
// (a slow lobe and a fine ripple, as terrain gives a contour).
template <class Point, class Make>
std::vector<Point> wobbly_ring(int n, double radius, double ripple, bool clockwise, Make make) {
    std::vector<Point> r;
    for (int i = 0; i <= n; ++i) {
        const double t = 2 * std::numbers::pi * (i % n) / n * (clockwise ? -1 : 1);
        const double rho = radius * (1 + 0.08 * std::sin(3 * t) + ripple * std::sin(53 * t) * std::cos(7 * t));
        r.push_back(make(rho * std::cos(t), rho * std::sin(t)));
    }
    return r;
}

Line plane_ring(int n, double cx, double cy, double radius, double ripple, bool clockwise = false) {
    return wobbly_ring<PlanePoint>(n, radius, ripple, clockwise, [&](double x, double y) {
        return PlanePoint{cx + x, cy + y};
    });
}

std::vector<Line> thinned(const std::vector<Line>& shape, double tolerance) {
    Simplifier thin;
    const std::vector<std::vector<size_t>> kept = thin.kept(shape, tolerance);
    std::vector<Line> out(shape.size());
    for (size_t r = 0; r < shape.size(); ++r)
        for (size_t i : kept[r]) out[r].push_back(shape[r][i]);
    return out;
}

bool cross(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c, const PlanePoint& d) {
    const auto side = [](const PlanePoint& p, const PlanePoint& q, const PlanePoint& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

bool rings_cross(const Line& p, const Line& q) {
    for (size_t i = 1; i < p.size(); ++i)
        for (size_t j = 1; j < q.size(); ++j)
            if (cross(p[i - 1], p[i], q[j - 1], q[j])) return true;
    return false;
}

// Thinning a shape: within the tolerance both ways, far fewer vertices,
// and a hole that comes within a third of a pixel of its outer ring still
// crosses it nowhere (thinned alone, the outer ring's chords would cut
// into the hole). Shapes too small or not closed are kept whole.
TEST(Simplify, ShapesStayWithinTheToleranceAndTheirRingsNeverCross) {
    struct Case {
        const char* name;
        std::vector<Line> shape;
        double tolerance;
        size_t at_most;  // vertices left
    };
    const Case cases[] = {
        {"a contour of 3600 vertices", {plane_ring(3600, 400, 300, 250, 0.004)}, 0.5, 200},
        {"coarser", {plane_ring(3600, 400, 300, 250, 0.004)}, 2.0, 60},
        {"an overlap with a hole",
         {plane_ring(2000, 300, 300, 120, 0.01), plane_ring(1000, 290, 310, 40, 0.02, true)},
         0.5,
         400},
        {"a hole a third of a pixel inside",
         {plane_ring(720, 0, 0, 100, 0), plane_ring(720, 0, 0, 99.67, 0, true)},
         0.5,
         300},
    };
    for (const Case& c : cases) {
        const std::vector<Line> thin = thinned(c.shape, c.tolerance);
        EXPECT_LE(hausdorff(c.shape, thin), c.tolerance) << c.name;
        EXPECT_LE(vertices(thin), c.at_most) << c.name;
        for (size_t r = 0; r < thin.size(); ++r) {
            EXPECT_GE(thin[r].size(), 4u) << c.name;
            EXPECT_EQ(thin[r].front().x, thin[r].back().x) << c.name;
            for (size_t q = r + 1; q < thin.size(); ++q) EXPECT_FALSE(rings_cross(thin[r], thin[q])) << c.name;
        }
    }

    const std::vector<Line> whole[] = {
        {{{0, 0}, {10, 0}, {10, 0.1}, {0, 0}}},              // a triangle
        {{{0, 0}, {10, 0}, {10, 0.1}, {5, 0.2}, {0, 0.1}}},  // not closed
        {{{0, 0}, {10, 0}, {10, NAN}, {5, 0.2}, {0, 0}}},    // a vertex not finite
    };
    for (const std::vector<Line>& shape : whole) {
        const std::vector<Line> thin = thinned(shape, 0.5);
        ASSERT_EQ(thin[0].size(), shape[0].size());
        for (size_t i = 0; i < shape[0].size(); ++i)
            EXPECT_TRUE(thin[0][i].x == shape[0][i].x || (std::isnan(thin[0][i].x) && std::isnan(shape[0][i].x)));
    }
}

// Many shapes thinned on every core give what one thinner gives them in
// turn, in their order.
TEST(Simplify, ManyShapesThinnedAtOnceAreThinnedAsOneByOne) {
    std::vector<PlaneShape> shapes;
    for (int i = 0; i < 300; ++i) {
        shapes.push_back({plane_ring(400 + i, 10.0 * i, 0, 50 + i % 7, 0.01 * (i % 5))});
        if (i % 3 == 0) shapes.back().push_back(plane_ring(100, 10.0 * i, 0, 10, 0.02, true));
    }
    const std::vector<std::vector<std::vector<size_t>>> all = kept_all(shapes, HALF_PIXEL);
    ASSERT_EQ(all.size(), shapes.size());
    Simplifier thin;
    for (size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(all[i], thin.kept(shapes[i], HALF_PIXEL)) << i;
}

// No shapes to thin (every area of a list without polygons): no work, and
// the picture and the page are written. The threads were counted as none,
// and the first one's share of the shapes divided by that count.
TEST(Simplify, NoShapesAreThinnedWithoutFault) {
    EXPECT_TRUE(kept_all({}, HALF_PIXEL).empty());
    MapDocument d;
    d.title = "no contour";
    d.centre = {-100.0, 40.0};
    d.contours.push_back({"KNONE", "no contour", {}, {}});
    d.overlaps.push_back({"KNONE/KNIL", "no overlap", {}, {}});
    EXPECT_NE(svg_text(d).find("</svg>"), std::string::npos);
    EXPECT_NE(html_text(d, "").find("</html>"), std::string::npos);
}

// A station's contour of 3600 vertices, and an overlap with a hole.
MapDocument many_vertices() {
    MapDocument d;
    d.title = "KMNY contour";
    d.centre = {-100.0, 40.0};
    d.stations.push_back({"KMNY", d.centre, {}});
    const auto lonlat = [&](double cx_km, double cy_km) {
        return [=](double x, double y) {
            return LonLat{-100.0 + (cx_km + x) / (111.32 * std::cos(40.0 * std::numbers::pi / 180)),
                          40.0 + (cy_km + y) / 110.57};
        };
    };
    Area contour{"KMNY", "60 dBu contour", {Polygon{{wobbly_ring<LonLat>(3600, 60, 0.004, false, lonlat(0, 0))}}}, {}};
    Area overlap{"KMNY/KOTH",
                 "overlap",
                 {Polygon{{wobbly_ring<LonLat>(2000, 20, 0.01, false, lonlat(30, 10)),
                           wobbly_ring<LonLat>(1000, 6, 0.02, true, lonlat(28, 12))}}},
                 {}};
    d.contours.push_back(contour);
    d.overlaps.push_back(overlap);
    return d;
}

std::vector<Line> full_shape(const Area& a, const std::function<PlanePoint(const LonLat&)>& pixel) {
    std::vector<Line> shape;
    for (const Ring& r : a.polygons[0].rings) {
        shape.emplace_back();
        for (const LonLat& p : r) shape.back().push_back(pixel(p));
    }
    return shape;
}

// The rings of an SVG path of M, L and Z.
std::vector<Line> path_rings(const std::string& d) {
    std::vector<Line> rings;
    std::istringstream in(d);
    for (char c; in >> c;) {
        if (c == 'Z') continue;
        if (c == 'M') rings.emplace_back();
        PlanePoint p;
        in >> p.x >> p.y;
        rings.back().push_back(p);
    }
    return rings;
}

// The picture draws the contour and the overlap within half a pixel of
// their full outlines (and a twentieth more: it writes a tenth of a pixel),
// with a fraction of their vertices.
TEST(Simplify, ThePictureDrawsEachAreaWithinHalfAPixel) {
    const MapDocument d = many_vertices();
    const Frame f(d, PICTURE_WIDTH, PICTURE_HEIGHT);
    tinyxml2::XMLDocument svg;
    ASSERT_EQ(svg.Parse(svg_text(d).c_str()), tinyxml2::XML_SUCCESS);
    std::vector<std::vector<Line>> drawn;
    for (const auto* g = svg.RootElement()->FirstChildElement("g"); g; g = g->NextSiblingElement("g"))
        for (const auto* p = g->FirstChildElement("path"); p; p = p->NextSiblingElement("path")) {
            const std::string cls = p->Attribute("class") ? p->Attribute("class") : "";
            if (cls == "contour" || cls == "overlap") drawn.push_back(path_rings(p->Attribute("d")));
        }
    ASSERT_EQ(drawn.size(), 2u);
    const Area* areas[] = {&d.contours[0], &d.overlaps[0]};
    for (size_t i = 0; i < 2; ++i) {
        const std::vector<Line> full = full_shape(*areas[i], [&](const LonLat& p) {
            const Frame::Pixel q = f.pixel(p);
            return PlanePoint{q.x, q.y};
        });
        ASSERT_EQ(drawn[i].size(), full.size()) << areas[i]->id;
        EXPECT_LE(hausdorff(full, drawn[i]), 0.5 + 0.05 * std::sqrt(2.0)) << areas[i]->id;
        EXPECT_LT(vertices(drawn[i]), vertices(full) / 3) << areas[i]->id;
    }
}

// Spherical Mercator, as the page's map draws it, in pixels at `zoom`.
PlanePoint mercator(const LonLat& p, int zoom) {
    const double world = 256.0 * std::pow(2.0, zoom), phi = p.lat * std::numbers::pi / 180;
    return {world * (p.lon + 180) / 360,
            world * (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / std::numbers::pi) / 2};
}

json page_data(const std::string& html) {
    const std::string open = "<script type=\"application/json\" id=\"map-data\">";
    const size_t from = html.find(open) + open.size();
    return json::parse(html.substr(from, html.find("</script>", from) - from));
}

// The page allows zooming in six levels past the zoom that shows its box
// in the picture's frame; at that deepest zoom its areas, rounded to a
// sixteenth of a pixel as it writes them, lie within half a pixel of the
// full ones.
TEST(Simplify, ThePageDrawsEachAreaWithinHalfAPixelAtItsDeepestZoom) {
    const MapDocument d = many_vertices();
    const json data = page_data(html_text(d, ""));
    const int zoom = data["zoom"];
    // The box is about 150 km across: zoom 8 shows it in 800 by 640 pixels.
    EXPECT_EQ(zoom, 8 + 6);
    const Area* areas[] = {&d.contours[0], &d.overlaps[0]};
    const char* lists[] = {"contours", "overlaps"};
    for (size_t i = 0; i < 2; ++i) {
        std::vector<Line> drawn;
        for (const json& ring : data[lists[i]][0]["rings"][0]) drawn.push_back(page_rings::decode(ring));
        const std::vector<Line> full = full_shape(*areas[i], [&](const LonLat& p) { return mercator(p, zoom); });
        ASSERT_EQ(drawn.size(), full.size()) << areas[i]->id;
        EXPECT_LE(hausdorff(full, drawn), 0.5) << areas[i]->id;
        EXPECT_LT(vertices(drawn), vertices(full)) << areas[i]->id;
    }
}

// The GIS formats keep every vertex: GeoJSON, KML and the GeoPackage.
TEST(Simplify, TheGisFormatsKeepEveryVertex) {
    const MapDocument d = many_vertices();
    const json geojson = json::parse(geojson_text(d));
    const std::string kml = kml_text(d);
    const Area* areas[] = {&d.contours[0], &d.overlaps[0]};
    size_t k = 0, tuples = 0;
    for (const Area* a : areas) {
        const json& rings = geojson["features"][k++]["geometry"]["coordinates"];
        ASSERT_EQ(rings.size(), a->polygons[0].rings.size()) << a->id;
        for (size_t r = 0; r < rings.size(); ++r) EXPECT_EQ(rings[r].size(), a->polygons[0].rings[r].size()) << a->id;
        for (const Ring& r : a->polygons[0].rings) tuples += r.size();
    }
    // A KML position is a "lon,lat,0" tuple.
    size_t written = 0;
    for (size_t at = kml.find("<coordinates>"); at != std::string::npos; at = kml.find("<coordinates>", at + 1)) {
        const std::string body = kml.substr(at, kml.find("</coordinates>", at) - at);
        written += size_t(std::count(body.begin(), body.end(), ',')) / 2;
    }
    EXPECT_EQ(written, tuples + 1);  // and the station's point

    // The GeoPackage, read back through GDAL.
    char dir[] = "/tmp/simplify-gpkg-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/m.gpkg";
    std::string error;
    ASSERT_TRUE(write_ogr(d, "GPKG", file, error)) << error;
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    ASSERT_NE(ds, nullptr);
    const char* layers[] = {"contours", "overlaps"};
    for (size_t i = 0; i < 2; ++i) {
        OGRLayerH layer = GDALDatasetGetLayerByName(ds, layers[i]);
        ASSERT_NE(layer, nullptr) << layers[i];
        OGR_L_ResetReading(layer);
        OGRFeatureH f = OGR_L_GetNextFeature(layer);
        ASSERT_NE(f, nullptr) << layers[i];
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        while (wkbFlatten(OGR_G_GetGeometryType(g)) == wkbMultiPolygon) g = OGR_G_GetGeometryRef(g, 0);
        ASSERT_EQ(size_t(OGR_G_GetGeometryCount(g)), areas[i]->polygons[0].rings.size()) << layers[i];
        for (int r = 0; r < OGR_G_GetGeometryCount(g); ++r)
            EXPECT_EQ(size_t(OGR_G_GetPointCount(OGR_G_GetGeometryRef(g, r))), areas[i]->polygons[0].rings[r].size())
                << layers[i];
        OGR_F_Destroy(f);
    }
    GDALClose(ds);
    std::filesystem::remove_all(dir);
}

}  // namespace
