// Elevations from tiles and rasters written by the tests: a plane is
// returned exactly (bilinear interpolation reproduces a plane), across the
// edges and the corner where four tiles meet, and every point with no
// terrain has a reason naming the tile or file it needs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "terrain/terrain.h"
#include "terrain_files.h"

namespace {

using rarovar::terrain::Terrain;
using rarovar::terrain::TerrainError;
using namespace terrain_files;

// Whole metres at every 3-arc-second post from 37 N 79 W to 39 N 77 W.
double plane(double lat, double lon) { return 100.0 + 1200.0 * (lat - 37.0) + 2400.0 * (lon + 79.0); }

class TileElevation : public TileDir {};

TEST_F(TileElevation, FourTilesMeetingGiveOnePlane) {
    const std::string d = subdir("tiles");
    for (int lat : {37, 38})
        for (int lon : {-79, -78}) write_hgt(d, lat, lon, plane);
    const auto t = Terrain::open(d);
    // The corner where the four meet, points on their edges, just either
    // side of them, and between posts.
    const std::pair<double, double> points[] = {{38.0, -78.0},
                                                {38.0, -78.3},
                                                {37.6, -78.0},
                                                {38.0 + 1e-7, -78.0 - 1e-7},
                                                {37.9999999, -77.9999999},
                                                {37.123456, -78.654321},
                                                {38.98765, -77.00001},
                                                {37.0, -79.0},
                                                {38.5, -77.0}};
    for (const auto& [lat, lon] : points) {
        const std::optional<double> z = t->elevation_m(lat, lon);
        ASSERT_TRUE(z) << lat << " " << lon << ": " << t->missing_reason(lat, lon);
        EXPECT_NEAR(*z, plane(lat, lon), 1e-6) << lat << " " << lon;
        EXPECT_EQ(t->missing_reason(lat, lon), "");
    }
}

TEST_F(TileElevation, AcrossTheAntimeridian) {
    // S17E179 and S17W180 meet at 180 degrees; the ground rises north only.
    const std::string d = subdir("fiji");
    auto north = [](double lat, double) { return 100.0 + 1200.0 * (lat + 17.0); };
    write_hgt(d, -17, 179, north);
    write_hgt(d, -17, -180, north);
    const auto t = Terrain::open(d);
    for (const double lon : {179.5, 179.99999, 180.0, -180.0, -179.99999, -179.5, 540.0})
        EXPECT_NEAR(*t->elevation_m(-16.5, lon), north(-16.5, lon), 1e-6) << lon;
    // Alone, the eastern tile still serves 180 on its edge.
    const std::string e = subdir("east");
    write_hgt(e, -17, 179, north);
    EXPECT_NEAR(*Terrain::open(e)->elevation_m(-16.25, -180.0), north(-16.25, 0), 1e-6);
}

TEST_F(TileElevation, ZippedTilesAsDistributed) {
    const std::string d = subdir("zipped");
    write_hgt(d, 37, -79, plane, {}, ".SRTMGL3.hgt.zip");
    write_hgt(d, 38, -79, plane, {}, ".hgt.zip");
    write_hgt(d, 38, -79, [](double, double) { return 5.0; });  // unzipped beside its archive: it serves
    const auto t = Terrain::open(d);
    EXPECT_NEAR(*t->elevation_m(37.3, -78.2), plane(37.3, -78.2), 1e-6);
    EXPECT_EQ(*t->elevation_m(38.3, -78.2), 5.0);

    write_hgt(d, 37, -79, plane, {}, ".hgt.zip");  // two archives of one tile
    try {
        Terrain::open(d);
        ADD_FAILURE() << "opened";
    } catch (const TerrainError& e) {
        EXPECT_NE(std::string(e.what()).find("holds two files for one tile"), std::string::npos) << e.what();
    }
}

TEST_F(TileElevation, OneTileFileAlone) {
    const std::string tile = write_hgt(subdir("one"), 38, -79, plane);
    const auto t = Terrain::open(tile);
    EXPECT_NEAR(*t->elevation_m(38.25, -78.75), plane(38.25, -78.75), 1e-6);
    EXPECT_FALSE(t->elevation_m(37.5, -78.75));
    EXPECT_EQ(t->missing_reason(37.5, -78.75).rfind("no terrain at 37.50 N 78.75 W: outside " + tile, 0), 0u);

    // The same tile by a path of GDAL's virtual file systems, as gdalinfo takes it.
    const std::string zip = write_hgt(subdir("onezip"), 38, -79, plane, {}, ".hgt.zip");
    const auto z = Terrain::open("/vsizip/" + zip + "/N38W079.hgt");
    EXPECT_NEAR(*z->elevation_m(38.25, -78.75), plane(38.25, -78.75), 1e-6);
}

TEST_F(TileElevation, MissingTileNamesTheTileAndTheDirectory) {
    const std::string d = subdir("tiles");
    write_hgt(d, 38, -79, plane);
    const auto t = Terrain::open(d);
    struct Case {
        double lat, lon;
        std::string reason;
    } cases[] = {
        {39.05, -78.50, "no terrain at 39.05 N 78.50 W: N39W079.hgt not in " + d},
        {38.50, -77.50, "no terrain at 38.50 N 77.50 W: N38W078.hgt not in " + d},
        {-33.90, 151.20, "no terrain at 33.90 S 151.20 E: S34E151.hgt not in " + d},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(t->elevation_m(c.lat, c.lon));
        EXPECT_EQ(t->missing_reason(c.lat, c.lon), c.reason);
    }
}

TEST_F(TileElevation, VoidPostCountsOnlyWhereItHasWeight) {
    const std::string d = subdir("tiles");
    const double vlat = 38.5, vlon = -78.5;  // one void post
    write_hgt(d, 38, -79, plane,
              [&](double lat, double lon) { return std::fabs(lat - vlat) < 1e-9 && std::fabs(lon - vlon) < 1e-9; });
    const auto t = Terrain::open(d);
    const double post = 1.0 / 1200.0;
    // In each of the four cells round the void post: no value.
    for (double dl : {-0.4 * post, 0.4 * post})
        for (double dn : {-0.4 * post, 0.4 * post}) {
            EXPECT_FALSE(t->elevation_m(vlat + dl, vlon + dn));
            EXPECT_NE(t->missing_reason(vlat + dl, vlon + dn).find("void posts in " + d + "/N38W079.hgt"),
                      std::string::npos);
        }
    // On the next post, and one cell away: the plane.
    EXPECT_NEAR(*t->elevation_m(vlat + post, vlon), plane(vlat + post, vlon), 1e-6);
    EXPECT_NEAR(*t->elevation_m(vlat + 1.5 * post, vlon), plane(vlat + 1.5 * post, vlon), 1e-6);
}

TEST_F(TileElevation, DamagedTileIsReportedWhenTouched) {
    const std::string d = subdir("tiles");
    write_hgt(d, 38, -79, plane);
    std::ofstream(d + "/N38W078.hgt") << "not a tile";
    const auto t = Terrain::open(d);
    EXPECT_TRUE(t->elevation_m(38.5, -78.5));
    EXPECT_FALSE(t->elevation_m(38.5, -77.5));
    EXPECT_NE(t->missing_reason(38.5, -77.5).find("N38W078.hgt"), std::string::npos);
}

TEST_F(TileElevation, ManyThreadsOnOneFreshTerrain) {
    const std::string d = subdir("tiles");
    for (int lat : {37, 38})
        for (int lon : {-79, -78}) write_hgt(d, lat, lon, plane);
    const auto t = Terrain::open(d);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            for (int i = 0; i < 2000; ++i) {
                const double lat = 37.0 + std::fmod(0.37 * i + 0.11 * k, 2.0);
                const double lon = -79.0 + std::fmod(0.53 * i + 0.07 * k, 2.0);
                const std::optional<double> z = t->elevation_m(lat, lon);
                if (!z || std::fabs(*z - plane(lat, lon)) > 1e-6) ++wrong;
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
}

class RasterElevation : public TileDir {};

TEST_F(RasterElevation, GeoTiffAndVrtMosaic) {
    // Two GeoTIFFs of 0.01-degree pixels side by side, and a VRT of both.
    const std::string west = write_geotiff(path("west.tif"), -79.0, 39.0, 0.01, 100, 200, plane);
    const std::string east = write_geotiff(path("east.tif"), -78.0, 39.0, 0.01, 100, 200, plane);
    const std::string vrt = write_vrt(path("both.vrt"), {west, east});

    const auto tif = Terrain::open(west);
    EXPECT_NEAR(*tif->elevation_m(38.505, -78.505), plane(38.505, -78.505), 1e-3);  // a pixel centre
    EXPECT_NEAR(*tif->elevation_m(37.4321, -78.1234), plane(37.4321, -78.1234), 1e-3);
    // Between the edge pixels' centres and the raster's edge: the edge posts.
    EXPECT_NEAR(*tif->elevation_m(38.999, -78.5), plane(38.995, -78.5), 1e-3);
    EXPECT_FALSE(tif->elevation_m(38.5, -77.9));
    EXPECT_NE(tif->missing_reason(38.5, -77.9).find("no terrain at 38.50 N 77.90 W: outside " + west),
              std::string::npos);

    const auto mosaic = Terrain::open(vrt);
    for (const auto& [lat, lon] : std::vector<std::pair<double, double>>{
             {38.2, -78.7}, {38.2, -77.3}, {37.55, -78.0}, {37.55, -78.002}, {38.9, -77.006}})
        EXPECT_NEAR(*mosaic->elevation_m(lat, lon), plane(lat, lon), 1e-3) << lat << " " << lon;
}

TEST_F(RasterElevation, LargeRasterReadInBlocks) {
    // 4200 x 4100 posts, more than is read whole: blocks of 1024 posts a
    // side, so the four posts round a point may sit on a block's edge. The
    // plane rises one metre a post south and east, whole metres at every
    // post (Int16, compressed so that the file stays small).
    const int cols = 4200, rows = 4100;
    const double west = -80.0, north = 40.0, px = 0.001;
    auto z = [&](double lat, double lon) { return 100.0 + (north - lat) / px + (lon - west) / px - 1.0; };
    // NAD83 + NAVD88 height, as 3DEP gives it.
    const std::string tif = write_int16_geotiff(path("large.tif"), cols, rows, {west, px, 0.0, north, 0.0, -px},
                                                "EPSG:4269+5703", {"COMPRESS=DEFLATE", "PREDICTOR=2", "TILED=YES"});

    const auto t = Terrain::open(tif);
    auto at_post = [&](double col, double row_) {
        return std::pair<double, double>{north - (row_ + 0.5) * px, west + (col + 0.5) * px};
    };
    for (const auto& [c, r] : std::vector<std::pair<double, double>>{{1023.0, 10.0},
                                                                     {1023.5, 1023.5},
                                                                     {1024.0, 1024.0},
                                                                     {1024.25, 2047.75},
                                                                     {2048.5, 3071.9},
                                                                     {4198.5, 4098.5},
                                                                     {4199.0, 4099.0},
                                                                     {0.0, 0.0},
                                                                     {3500.123, 1500.987}}) {
        const auto [lat, lon] = at_post(c, r);
        ASSERT_TRUE(t->elevation_m(lat, lon)) << t->missing_reason(lat, lon);
        EXPECT_NEAR(*t->elevation_m(lat, lon), z(lat, lon), 1e-6) << c << " " << r;
    }
}

TEST_F(RasterElevation, OnlyTheBlocksAPointNeedsAreRead) {
    // A striped, compressed GeoTIFF of 1201 x 1201 posts whose last strip
    // is damaged: points in the north read their own strips and are served;
    // only a point on the damaged strip says the file could not be read.
    const int n = 1201;
    const double west = -79.0, north = 39.0, px = 1.0 / (n - 1);
    const std::string tif =
        write_int16_geotiff(path("striped.tif"), n, n, {west - px / 2, px, 0.0, north + px / 2, 0.0, -px}, "EPSG:4326",
                            {"COMPRESS=DEFLATE", "BLOCKYSIZE=16"});
    GDALDatasetH ds = GDALOpen(tif.c_str(), GA_ReadOnly);
    const std::string last = std::to_string((n - 1) / 16);
    const long offset =
        std::stol(GDALGetMetadataItem(GDALGetRasterBand(ds, 1), ("BLOCK_OFFSET_0_" + last).c_str(), "TIFF"));
    const long size =
        std::stol(GDALGetMetadataItem(GDALGetRasterBand(ds, 1), ("BLOCK_SIZE_0_" + last).c_str(), "TIFF"));
    GDALClose(ds);
    {
        std::fstream f(tif, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(offset);
        f << std::string(size_t(size), '\xff');
    }

    const auto t = Terrain::open(tif);
    // Every post row of the northern half, and between them: across the
    // edges of every block read there.
    for (double r = 0.0; r <= n / 2; r += 0.5) {
        const double lat = north - r * px, lon = west + 0.3;
        ASSERT_TRUE(t->elevation_m(lat, lon)) << r << ": " << t->missing_reason(lat, lon);
        EXPECT_NEAR(*t->elevation_m(lat, lon), 100.0 + r + 0.3 / px, 1e-6) << r;
    }
    EXPECT_FALSE(t->elevation_m(north - (n - 1) * px, west + 0.3));
    EXPECT_NE(t->missing_reason(north - (n - 1) * px, west + 0.3).find(tif + " could not be read"), std::string::npos)
        << t->missing_reason(north - (n - 1) * px, west + 0.3);

    // Forty rasters, each partly read, keep a bounded number of files open;
    // one that closed its file after a read opens it again for the next.
    const auto open_files = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); };
    const long before = open_files();
    std::vector<std::shared_ptr<const Terrain>> many;
    for (int k = 0; k < 40; ++k) {
        many.push_back(Terrain::open(tif));
        ASSERT_TRUE(many.back()->elevation_m(north - 10 * px, west + 0.3));
    }
    EXPECT_LT(open_files() - before, 40);
    for (const auto& m : many) {
        ASSERT_TRUE(m->elevation_m(north - 600 * px, west + 0.3)) << m->missing_reason(north - 600 * px, west + 0.3);
        EXPECT_NEAR(*m->elevation_m(north - 600 * px, west + 0.3), 100.0 + 600 + 0.3 / px, 1e-6);
    }
}

TEST_F(RasterElevation, NodataIsVoid) {
    const std::string tif = write_geotiff(path("holes.tif"), -79.0, 39.0, 0.01, 100, 100,
                                          [](double lat, double) { return lat > 38.5 ? -9999.0 : 250.0; });
    const auto t = Terrain::open(tif);
    EXPECT_EQ(*t->elevation_m(38.2, -78.5), 250.0);
    EXPECT_FALSE(t->elevation_m(38.7, -78.5));
    EXPECT_EQ(t->missing_reason(38.7, -78.5), "no terrain at 38.70 N 78.50 W: void posts in " + tif);
}

TEST_F(RasterElevation, ScaleOffsetAndFeetGiveMetres) {
    // 6200 stored in every post south of 38.5 N, nodata north of it, copied
    // by GDAL's translator with a scale, an offset or a unit in feet.
    const std::string stored = write_geotiff(path("stored.tif"), -79.0, 39.0, 0.01, 100, 100,
                                             [](double lat, double) { return lat > 38.5 ? -9999.0 : 6200.0; });
    GDALDatasetH source = GDALOpen(stored.c_str(), GA_ReadOnly);
    const struct Case {
        std::string name;
        std::vector<std::string> translate;
        std::string unit;
        double metres;  // NaN: refused
        std::string says;
    } cases[] = {
        {"decimetres", {"-ot", "Int16", "-a_scale", "0.1"}, "", 620.0, ""},
        {"offset", {"-ot", "Int16", "-a_scale", "0.1", "-a_offset", "-100"}, "", 520.0, ""},
        {"feet", {"-ot", "Int16"}, "ft", 6200 * 0.3048, ""},
        {"decifeet", {"-ot", "Int16", "-a_scale", "0.1"}, "feet", 620 * 0.3048, ""},
        {"metres named", {"-ot", "Float32"}, "metre", 6200.0, ""},
        {"US survey feet of a compound system", {"-a_srs", "EPSG:4269+6360"}, "", 6200 * 1200.0 / 3937.0, ""},
        {"furlongs", {}, "furlong", NAN, "gives its elevations in 'furlong', a unit that is neither metres nor feet"},
        {"scale 0",
         {"-a_scale", "0"},
         "",
         NAN,
         "has an elevation scale of 0 and an offset of 0: no elevation can be read from it"},
    };
    for (const Case& c : cases) {
        const std::string tif = path(c.name + ".tif");
        std::vector<char*> args;
        for (const std::string& a : c.translate) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        GDALTranslateOptions* options = GDALTranslateOptionsNew(args.data(), nullptr);
        GDALDatasetH copy = GDALTranslate(tif.c_str(), source, options, nullptr);
        GDALTranslateOptionsFree(options);
        ASSERT_NE(copy, nullptr) << c.name;
        if (!c.unit.empty()) GDALSetRasterUnitType(GDALGetRasterBand(copy, 1), c.unit.c_str());
        GDALClose(copy);
        if (std::isnan(c.metres)) {
            try {
                Terrain::open(tif);
                ADD_FAILURE() << c.name << " opened";
            } catch (const TerrainError& e) {
                EXPECT_EQ(std::string(e.what()), tif + " " + c.says) << c.name;
            }
            continue;
        }
        const auto t = Terrain::open(tif);
        ASSERT_TRUE(t->elevation_m(38.2, -78.4)) << c.name << ": " << t->missing_reason(38.2, -78.4);
        EXPECT_NEAR(*t->elevation_m(38.2, -78.4), c.metres, 1e-9) << c.name;
        EXPECT_FALSE(t->elevation_m(38.7, -78.4)) << c.name << ": a void post stays void";
    }
    GDALClose(source);
}

TEST_F(RasterElevation, WhatCannotBeOpenedSaysWhy) {
    const std::string empty = subdir("empty");
    std::ofstream(path("notes.txt")) << "elevation 120 m\n";
    const std::string utm = write_geotiff(
        path("utm.tif"), 500000.0, 4200000.0, 30.0, 10, 10, [](double, double) { return 10.0; }, 32617);
    // A FIFO would keep GDAL waiting for a writer for ever.
    const std::string fifo = path("fifo.tif");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string fifo_tiles = subdir("fifo_tiles");
    write_hgt(fifo_tiles, 37, -79, plane);
    ASSERT_EQ(mkfifo((fifo_tiles + "/N38W079.hgt").c_str(), 0600), 0);
    // Sizes a header declares, far beyond any terrain.
    const auto declared = [&](const std::string& name, const char* x, const char* y) {
        std::ofstream(path(name)) << "<VRTDataset rasterXSize=\"" << x << "\" rasterYSize=\"" << y
                                  << "\"><SRS>EPSG:4326</SRS><GeoTransform>-180, 1e-7, 0, 90, 0, -1e-7</GeoTransform>"
                                     "<VRTRasterBand dataType=\"Int16\" band=\"1\"/></VRTDataset>\n";
        return path(name);
    };
    const std::string wide = declared("wide.vrt", "2147483647", "1");
    const std::string huge = declared("huge.vrt", "2147483647", "2147483647");
    struct Case {
        std::string path, says;
    } cases[] = {
        {path("nowhere"), "does not exist"},
        {"/vsizip/" + path("nowhere.zip") + "/N38W079.hgt", "does not exist"},
        {empty, "holds no terrain tiles"},
        {path("notes.txt"), "is not a raster GDAL can read"},
        {utm, "is in a projected coordinate system (WGS 84 / UTM zone 17N, EPSG:32617)"},
        {"", "no terrain path given"},
        {fifo, "is not a regular file (a FIFO)"},
        {fifo_tiles, "holds N38W079.hgt, which is not a regular file (a FIFO)"},
        {wide, "declares 2147483647 x 1 posts, more than terrain may have"},
        {huge, "declares 2147483647 x 2147483647 posts, more than terrain may have"},
    };
    for (const Case& c : cases) {
        try {
            Terrain::open(c.path);
            ADD_FAILURE() << c.path << " opened";
        } catch (const TerrainError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
    }
}

}  // namespace
