// The terrain reader on rasters it has not seen: the first byte picks a
// 3-arc-second .hgt tile filled by repeating the input's posts, or an ASCII
// grid whose text is the input (geographic, with its .prj beside it). At
// points in and around the raster: an elevation exactly when there is no
// reason why not, a reason that names the point, and every elevation a
// weighted mean of posts, so never outside the posts' range.
#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "terrain/terrain.h"

namespace {

const std::string& work_dir() {
    static const std::string dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "fuzz-terrain-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        return t;
    }();
    return dir;
}

const char* const WGS84 =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433]]";

struct Range {
    double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
};

// The posts' range as GDAL reads them, voids left out.
Range posts_range(const std::string& file) {
    Range r;
    GDALDatasetH ds = GDALOpen(file.c_str(), GA_ReadOnly);
    if (!ds) return r;
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    int has_nodata = 0;
    const double nodata = GDALGetRasterNoDataValue(band, &has_nodata);
    std::vector<float> row(size_t(std::max(w, 1)));
    for (int y = 0; y < h; ++y) {
        if (GDALRasterIO(band, GF_Read, 0, y, w, 1, row.data(), w, 1, GDT_Float32, 0, 0) != CE_None) break;
        for (float v : row) {
            if (std::isnan(v) || (has_nodata && v == float(nodata)) || v == -32768.0f) continue;
            r.lo = std::min(r.lo, double(v));
            r.hi = std::max(r.hi, double(v));
        }
    }
    GDALClose(ds);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const bool quiet = [] {
        CPLSetErrorHandler(CPLQuietErrorHandler);
        GDALAllRegister();
        return true;
    }();
    (void)quiet;
    const std::string dir = work_dir() + "/case";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const bool hgt = data[0] & 1;
    std::string path;
    if (hgt) {
        // N38W079.hgt: the input's bytes, again and again, as big-endian posts.
        path = dir + "/N38W079.hgt";
        std::vector<char> bytes(size_t(1201) * 1201 * 2, 0);
        if (size > 1)
            for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(data[1 + i % (size - 1)]);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    } else {
        path = dir + "/grid.asc";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
        std::ofstream(dir + "/grid.prj") << WGS84;
    }
    set_context(hgt ? "hgt tile" : "ascii grid");

    std::shared_ptr<const rarovar::terrain::Terrain> t;
    try {
        t = rarovar::terrain::Terrain::open(hgt ? dir : path);
    } catch (const rarovar::terrain::TerrainError& e) {
        if (std::strlen(e.what()) == 0) fail("an open error with no message");
        return 0;
    }
    const Range range = posts_range(path);

    // Points over the tile and around it, and some the input places.
    std::vector<std::pair<double, double>> points = {
        {38.5, -78.5}, {38.0, -79.0}, {39.0, -78.0}, {38.25, -78.75},  {37.9, -78.5},
        {38.5, -77.5}, {0.0, 0.0},    {89.9, 179.9}, {-45.5, -120.25}, {38.123456, -78.987654}};
    for (size_t i = 1; i + 4 <= std::min(size, size_t(33)); i += 4) {
        const int a = int16_t(uint16_t(data[i]) << 8 | data[i + 1]),
                  b = int16_t(uint16_t(data[i + 2]) << 8 | data[i + 3]);
        points.emplace_back(38.5 + a / 32768.0, -78.5 + b / 32768.0);
    }
    for (const auto& [lat, lon] : points) {
        const std::optional<double> z = t->elevation_m(lat, lon);
        const std::string why = t->missing_reason(lat, lon);
        if (z.has_value() == !why.empty()) fail("an elevation and a reason disagree", why);
        if (!why.empty() && why.rfind("no terrain at ", 0) != 0) fail("a reason that does not name the point", why);
        if (z) {
            const double slack = 1e-6 * std::max(std::fabs(range.lo), std::fabs(range.hi)) + 1e-6;
            if (!std::isfinite(*z) || *z < range.lo - slack || *z > range.hi + slack)
                fail("an elevation outside the posts' range",
                     std::to_string(*z) + " not in " + std::to_string(range.lo) + " .. " + std::to_string(range.hi));
        }
    }
    return 0;
}
