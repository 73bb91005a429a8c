// Coverage maps on terrain written by the tests: over flat ground each
// point is exactly the terrain model over the flat profile to it (as
// rarovar loss gives it); the threads change no bit; a point whose path
// leaves the terrain has no value, in the raster and the GeoTIFF; the
// contour traced from a raster of known shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/run_command.h"
#include "contour/coverage.h"
#include "contour/radials.h"
#include "maps/map_files.h"
#include "terrain/haat.h"
#include "terrain_files.h"

namespace {

using namespace terrain_files;
using rarovar::contour::Coverage;
using rarovar::contour::CoverageRequest;
using test_support::run_rarovar;

constexpr double LAT = 38.5, LON = -78.5;

class CoverageMap : public TileDir {
protected:
    CoverageRequest request(const std::string& terrain_dir, double step_m, double radius_km, int radials) const {
        CoverageRequest q;
        q.lat_deg = LAT;
        q.lon_deg = LON;
        q.channel = 250;
        q.erp_kw = 6.0;
        q.terrain = rarovar::terrain::Terrain::open(terrain_dir);
        q.rcamsl_m = *q.terrain->elevation_m(LAT, LON) + 45.0;
        rarovar::propagation::LongleyRiceSettings m;
        m.parameters.frequency_mhz = 97.9;
        m.profile_step_m = *q.terrain->post_spacing_m(LAT, LON);
        q.model = rarovar::propagation::longley_rice(m);
        q.azimuths = rarovar::terrain::radial_azimuths(radials);
        q.step_km = step_m / 1000.0;
        q.radius_km = radius_km;
        return q;
    }
};

TEST_F(CoverageMap, FlatGroundIsTheModelOverTheFlatProfileToEachPoint) {
    const std::string flat = subdir("flat");
    write_hgt(flat, 38, -79, [](double, double) { return 187.0; });
    CoverageRequest q = request(flat, 1000.0, 20.0, 8);
    // A pattern, so that each radial has its own ERP.
    q.pattern = rarovar::contour::AzimuthTable({0.0, 90.0, 180.0, 270.0}, {1.0, 0.5, 0.8, 0.3});
    const Coverage c = rarovar::contour::compute_coverage(q);
    ASSERT_EQ(c.points, 20u);
    ASSERT_EQ(c.unanswered, 0u);
    // 3-arc-second posts are 92.6 m apart: 11 intervals to each 1 km step.
    const double post = *q.terrain->post_spacing_m(LAT, LON);
    const size_t sub = size_t(std::ceil(1000.0 / post));
    ASSERT_EQ(sub, 11u);
    rarovar::itm::Parameters p;
    p.frequency_mhz = 97.9;
    for (size_t i = 0; i < c.azimuths.size(); ++i) {
        const double erp = rarovar::contour::erp_toward(6.0, &*q.pattern, c.azimuths[i]);
        for (size_t k = 0; k < c.points; ++k) {
            const std::vector<double> z((k + 1) * sub + 1, 187.0);
            const auto r = rarovar::itm::point_to_point(z, 1000.0 / double(sub), 45.0, 9.1, p);
            EXPECT_EQ(c.dbu[i * c.points + k], float(rarovar::itm::field_dbu(erp, r.loss_db, 97.9)))
                << "radial " << c.azimuths[i] << " point " << k + 1;
        }
    }

    // rarovar loss over the same profile to the 12th km of radial 90.
    std::string pfl = std::to_string(12 * sub) + "," + std::to_string(1000.0 / double(sub));
    for (size_t n = 0; n <= 12 * sub; ++n) pfl += ",187";
    const auto loss = run_rarovar({"loss", "--profile", write("flat.pfl", pfl), "--freq", "97.9", "--tx-height", "45",
                                   "--rx-height", "9.1", "--erp", std::to_string(6.0 * 0.25), "--format", "json"});
    ASSERT_EQ(loss.status, 0) << loss.err;
    EXPECT_NEAR(nlohmann::json::parse(loss.out)["field_dbu"].get<double>(), c.dbu[2 * c.points + 11], 1e-3);

    // The seam's distance to a field, read between points half a
    // kilometre apart, is where the field is that level; off the terrain
    // (the tile ends 43 km west) it is no answer.
    rarovar::propagation::Bearing b;
    b.lat_deg = LAT;
    b.lon_deg = LON;
    b.channel = 250;
    b.erp_kw = 6.0;
    b.terrain = q.terrain.get();
    b.rcamsl_m = q.rcamsl_m;
    for (const double level : {90.0, 70.0, 60.0}) {
        const auto d = q.model->distance_to(b, level);
        ASSERT_TRUE(d.answered) << level;
        EXPECT_NEAR(q.model->field_at(b, d.value).value, level, 0.05) << level;
    }
    b.azimuth_deg = 270.0;
    const auto off = q.model->distance_to(b, 20.0);
    EXPECT_FALSE(off.answered);
    EXPECT_EQ(off.warnings.text(), rarovar::propagation::NO_TERRAIN_ON_PATH);
}

TEST_F(CoverageMap, OneThreadAndEightGiveTheSameBits) {
    const std::string hills = subdir("hills");
    write_hgt(hills, 38, -79, [](double lat, double lon) {
        return 300.0 + 120.0 * std::sin(lat * 90.0) * std::cos(lon * 70.0) + 40.0 * std::sin(lon * 400.0);
    });
    CoverageRequest q = request(hills, 500.0, 30.0, 36);
    q.threads = 1;
    const Coverage one = rarovar::contour::compute_coverage(q);
    q.threads = 8;
    const Coverage eight = rarovar::contour::compute_coverage(q);
    ASSERT_EQ(one.dbu.size(), 36u * 60u);
    EXPECT_EQ(std::memcmp(one.dbu.data(), eight.dbu.data(), one.dbu.size() * sizeof(float)), 0);
    EXPECT_EQ(one.warnings, eight.warnings);
    const auto r1 = rarovar::contour::coverage_raster(one, LAT, LON, 0.5, 1);
    const auto r8 = rarovar::contour::coverage_raster(eight, LAT, LON, 0.5, 8);
    ASSERT_EQ(r1.values.size(), r8.values.size());
    EXPECT_EQ(std::memcmp(r1.values.data(), r8.values.data(), r1.values.size() * sizeof(float)), 0);
    // The terrain shows: the field is not a function of distance alone.
    EXPECT_NE(one.dbu[10], one.dbu[18 * 60 + 10]);
}

TEST_F(CoverageMap, APathOffTheTerrainHasNoValueInTheRasterOrTheGeoTiff) {
    // One tile, 78 to 79 W: its edge is 8.7 km east of the site, so the
    // radial east has 8 points and the other three all 20.
    const std::string tile = subdir("tile");
    write_hgt(tile, 38, -79, [](double, double) { return 100.0; });
    const auto run = run_rarovar({"coverage", "--lat", "38.5", "--lon", "-78.1", "--terrain", tile, "--agl", "30",
                                  "--erp", "1", "--channel", "250", "--radius", "20", "--step", "1000", "--radials",
                                  "4", "--geotiff", path("c.tif")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("points answered          68 of 80"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("no terrain along the path"), std::string::npos) << run.err;

    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path("c.tif").c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    EXPECT_EQ(GDALGetRasterDataType(band), GDT_Float32);
    int has = 0;
    EXPECT_EQ(GDALGetRasterNoDataValue(band, &has), -9999.0);
    EXPECT_TRUE(has);
    EXPECT_TRUE(OSRIsGeographic(GDALGetSpatialRef(ds)));
    double gt[6];
    GDALGetGeoTransform(ds, gt);
    const auto cell = [&](double lat, double lon) {
        float v = 0;
        const int col = int((lon - gt[0]) / gt[1]), row = int((lat - gt[3]) / gt[5]);
        EXPECT_EQ(GDALRasterIO(band, GF_Read, col, row, 1, 1, &v, 1, 1, GDT_Float32, 0, 0), CE_None);
        return v;
    };
    // West of the site, over the tile, a field; east past -78, nodata.
    EXPECT_GT(cell(38.5, -78.2), 40.0f);
    EXPECT_EQ(cell(38.5, -77.95), -9999.0f);
    GDALClose(ds);
}

// A raster whose value at each cell is given, cells 0.01 degrees.
rarovar::maps::Raster raster_of(int n, const std::function<double(double x, double y)>& f) {
    rarovar::maps::Raster r;
    r.west = 0.0;
    r.north = n * 0.01;
    r.cell_lon = r.cell_lat = 0.01;
    r.width = r.height = n;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) r.values.push_back(float(f(col + 0.5 - n / 2.0, n / 2.0 - row - 0.5)));
    return r;
}

double signed_area(const rarovar::maps::Ring& ring) {
    double a = 0.0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) a += ring[i].lon * ring[i + 1].lat - ring[i + 1].lon * ring[i].lat;
    return a / 2.0;
}

TEST(RasterContour, ShapesOfKnownArea) {
    const double pi = std::acos(-1.0);
    const struct {
        const char* name;
        std::function<double(double, double)> f;
        double level;
        size_t polygons;
        std::vector<size_t> rings;  // of each polygon
        double area_cells;          // the area at or above the level, in cells
    } cases[] = {
        // A cone: the disc of radius 10 cells.
        {"disc", [](double x, double y) { return 100.0 - std::hypot(x, y); }, 90.0, 1, {1}, pi * 100.0},
        // A ring 6 to 12 cells from the middle: one polygon with a hole.
        {"annulus", [](double x, double y) { return -std::fabs(std::hypot(x, y) - 9.0); }, -3.0, 1, {2},
         pi * (144.0 - 36.0)},
        // Two discs of radius 5 either side: two polygons.
        {"two discs",
         [](double x, double y) { return std::max(5.0 - std::hypot(x - 10, y), 5.0 - std::hypot(x + 10, y)); }, 0.0,
         2, {1, 1}, 2 * pi * 25.0},
        // A cone with a hole of no values in its middle (radius 3): no value
        // is below any level.
        {"no values", [](double x, double y) { return std::hypot(x, y) < 3.0 ? NAN : 100.0 - std::hypot(x, y); },
         90.0, 1, {2}, pi * (100.0 - 9.0)},
    };
    for (const auto& c : cases) {
        const auto polygons = rarovar::contour::raster_contour(raster_of(40, c.f), c.level);
        ASSERT_EQ(polygons.size(), c.polygons) << c.name;
        double area = 0.0;
        for (size_t i = 0; i < polygons.size(); ++i) {
            ASSERT_EQ(polygons[i].rings.size(), c.rings[i]) << c.name;
            for (size_t k = 0; k < polygons[i].rings.size(); ++k) {
                const auto& ring = polygons[i].rings[k];
                EXPECT_EQ(ring.front().lon, ring.back().lon) << c.name;
                EXPECT_EQ(ring.front().lat, ring.back().lat) << c.name;
                // Outer rings counter-clockwise, holes clockwise.
                EXPECT_EQ(signed_area(ring) > 0, k == 0) << c.name;
                area += signed_area(ring) / (0.01 * 0.01);
            }
        }
        // The hole of no values is traced half a cell inside its edge.
        EXPECT_NEAR(area, c.area_cells, 0.03 * c.area_cells + 8.0) << c.name;
    }
}

}  // namespace

namespace {

std::string read_vsi(const std::string& name) {
    VSILFILE* f = VSIFOpenL(name.c_str(), "rb");
    if (!f) return "";
    std::string s;
    char buf[4096];
    for (size_t n; (n = VSIFReadL(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    VSIFCloseL(f);
    return s;
}

double tag(const std::string& kml, const std::string& name) {
    const size_t at = kml.find("<" + name + ">");
    return at == std::string::npos ? NAN : std::stod(kml.substr(at + name.size() + 2));
}

TEST_F(CoverageMap, TheOverlaysShowTheGeoTiffsCellsWhereItLies) {
    // The tile's edge 8.7 km east of the site leaves cells with no value.
    const std::string tile = subdir("tile");
    write_hgt(tile, 38, -79, [](double lat, double lon) { return 100.0 + 300.0 * (lat - 38.0) + 200.0 * (lon + 79.0); });
    const auto run = run_rarovar({"coverage", "--lat", "38.5", "--lon", "-78.1", "--terrain", tile, "--agl", "30",
                                  "--erp", "1", "--channel", "250", "--radius", "15", "--step", "500", "--radials",
                                  "36", "--field", "60", "--geotiff", path("c.tif"), "--kmz", path("c.kmz"), "--html",
                                  path("c.html"), "--svg", path("c.svg")});
    ASSERT_EQ(run.status, 0) << run.err;

    GDALAllRegister();
    GDALDatasetH tif = GDALOpen(path("c.tif").c_str(), GA_ReadOnly);
    ASSERT_NE(tif, nullptr);
    double gt[6];
    GDALGetGeoTransform(tif, gt);
    const int w = GDALGetRasterXSize(tif), h = GDALGetRasterYSize(tif);
    std::vector<float> v(size_t(w) * size_t(h));
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(tif, 1), GF_Read, 0, 0, w, h, v.data(), w, h, GDT_Float32, 0, 0), CE_None);
    GDALClose(tif);
    const double west = gt[0], north = gt[3], east = gt[0] + gt[1] * w, south = gt[3] + gt[5] * h;

    // The KMZ: a GroundOverlay on the GeoTIFF's box, of an image whose
    // pixels are its cells in their colours, clear where there is none.
    const std::string kml = read_vsi("/vsizip/" + path("c.kmz") + "/doc.kml");
    ASSERT_NE(kml.find("<GroundOverlay>"), std::string::npos);
    EXPECT_NE(kml.find("<href>overlay.png</href>"), std::string::npos);
    EXPECT_NEAR(tag(kml, "north"), north, 1e-6);
    EXPECT_NEAR(tag(kml, "south"), south, 1e-6);
    EXPECT_NEAR(tag(kml, "east"), east, 1e-6);
    EXPECT_NEAR(tag(kml, "west"), west, 1e-6);
    GDALDatasetH png = GDALOpen(("/vsizip/" + path("c.kmz") + "/overlay.png").c_str(), GA_ReadOnly);
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(GDALGetRasterXSize(png), w);
    ASSERT_EQ(GDALGetRasterYSize(png), h);
    ASSERT_EQ(GDALGetRasterCount(png), 4);
    std::vector<unsigned char> rgba(size_t(w) * size_t(h) * 4);
    ASSERT_EQ(GDALDatasetRasterIO(png, GF_Read, 0, 0, w, h, rgba.data(), w, h, GDT_Byte, 4, nullptr, 4, 4 * w, 1),
              CE_None);
    GDALClose(png);
    rarovar::maps::Raster scale;  // the colour bar's default range
    size_t clear = 0, coloured = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const auto want = rarovar::maps::raster_colour(scale, v[i] == -9999.0f ? NAN : v[i]);
        for (size_t k = 0; k < 4; ++k) ASSERT_EQ(rgba[i * 4 + k], want[k]) << "cell " << i << " band " << k;
        (want[3] == 0 ? clear : coloured) += 1;
    }
    EXPECT_GT(clear, 0u);
    EXPECT_GT(coloured, clear);

    // The web page: an image overlay on the same box, and its colour bar.
    const std::string html = read(path("c.html"));
    const std::string open = "<script type=\"application/json\" id=\"map-data\">";
    const size_t from = html.find(open) + open.size();
    const auto data = nlohmann::json::parse(html.substr(from, html.find("</script>", from) - from));
    const auto& bounds = data["raster"]["bounds"];
    EXPECT_NEAR(bounds[0][0].get<double>(), south, 1e-9);
    EXPECT_NEAR(bounds[0][1].get<double>(), west, 1e-9);
    EXPECT_NEAR(bounds[1][0].get<double>(), north, 1e-9);
    EXPECT_NEAR(bounds[1][1].get<double>(), east, 1e-9);
    EXPECT_EQ(data["raster"]["image"].get<std::string>().rfind("data:image/png;base64,", 0), 0u);
    EXPECT_EQ(data["raster"]["bar"].size(), 9u);
    EXPECT_NE(html.find("L.imageOverlay(d.raster.image"), std::string::npos);
    EXPECT_EQ(data["contours"].size(), 1u);

    const std::string svg = read(path("c.svg"));
    EXPECT_NE(svg.find("<image class=\"raster\""), std::string::npos);
    EXPECT_NE(svg.find("class=\"colour-bar\""), std::string::npos);
}

TEST_F(CoverageMap, NearAPoleTheWebPageAndTheWarningSayWhereWebMercatorEnds) {
    // A small map over one flat tile, a little south of the edge and
    // beyond it.
    for (const auto& [lat, polar] : {std::pair{84.5, false}, std::pair{85.5, true}}) {
        const std::string tile = subdir("tile" + std::to_string(int(lat * 10)));
        write_hgt(tile, int(lat), 10, [](double, double) { return 100.0; });
        const std::string page = path("polar" + std::to_string(int(lat * 10)) + ".html");
        const auto run = run_rarovar({"coverage", "--lat", std::to_string(lat), "--lon", "10.5", "--terrain", tile,
                                      "--agl", "30", "--erp", "1", "--channel", "250", "--radius", "3", "--step", "500",
                                      "--radials", "36", "--field", "60", "--html", page});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("rarovar coverage: warning: --html: The map reaches") != std::string::npos, polar)
            << lat << ": " << run.err;
        EXPECT_EQ(read(page).find("<div id=\"notice\">") != std::string::npos, polar) << lat;
    }
}

}  // namespace
