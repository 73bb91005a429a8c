// The raster of a map document as files: a float32 GeoTIFF of its values,
// and a coloured PNG of it for the overlays (the web page, the KMZ, the
// SVG), both made by GDAL in memory.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "gdal/gdal_api.h"
#include "maps/map_files.h"

namespace rarovar::maps {

namespace {

// The colour ramp, low to high: blue, cyan, green, yellow, red.
constexpr struct {
    // The stops must rise strictly from 0 to 1, because raster_colour divides by the gap between
    // neighbours.
    double at;  // 0 at raster.low, 1 at raster.high
    unsigned char rgb[3];
} RAMP[] = {
    {0.0, {40, 60, 200}}, {0.25, {30, 170, 220}}, {0.5, {40, 180, 60}}, {0.75, {240, 220, 40}}, {1.0, {210, 30, 30}},
};
// Out of 255, about 63% opaque, so that what lies under the overlay shows through.
constexpr unsigned char ALPHA = 160;

// A name in GDAL's memory file system no other call is using.
std::string memory_file(const char* extension) {
    // One counter for the whole process, atomic so that calls on different threads get different
    // names.
    static std::atomic<unsigned long> n{0};
    return "/vsimem/rarovar-raster-" + std::to_string(n++) + extension;
}

// The bytes of a memory file, which is then removed.
std::string take(const gdal::Api& g, const std::string& name) {
    vsi_l_offset length = 0;
    // FALSE leaves the buffer owned by the memory file, so the bytes are copied before the unlink
    // frees them. A missing file gives an empty string, which the callers report as an error.
    GByte* data = g.VSIGetMemFileBuffer(name.c_str(), &length, FALSE);
    std::string bytes = data ? std::string(reinterpret_cast<const char*>(data), size_t(length)) : std::string();
    g.VSIUnlink(name.c_str());
    return bytes;
}

void georeference(const gdal::Api& g, GDALDatasetH ds, const Raster& r) {
    // GDAL's order: west edge, cell width, rotation, north edge, rotation, cell height. The height
    // is negative because rows run from north to south.
    double transform[6] = {r.west, r.cell_lon, 0.0, r.north, 0.0, -r.cell_lat};
    g.GDALSetGeoTransform(ds, transform);
    OGRSpatialReferenceH srs = g.OSRNewSpatialReference(nullptr);
    g.OSRSetWellKnownGeogCS(srs, "WGS84");
    // The dataset keeps its own copy of the reference, so ours is destroyed here.
    g.GDALSetSpatialRef(ds, srs);
    g.OSRDestroySpatialReference(srs);
}

std::string failure(const gdal::Api& g, const char* what) {
    // GDAL's message is empty when it recorded no error, and the text then reads like "PNG: GDAL
    // failed".
    return std::string(what) + ": " + (g.CPLGetLastErrorMsg()[0] ? g.CPLGetLastErrorMsg() : "GDAL failed");
}

}  // namespace

std::array<unsigned char, 4> raster_colour(const Raster& r, double value) {
    // No data, or below the scale: fully transparent. Values above r.high are clamped to the last
    // colour instead.
    if (std::isnan(value) || value < r.low) return {0, 0, 0, 0};
    // A scale with no width would divide by zero, so every value that reaches here takes the top
    // colour.
    const double t = r.high > r.low ? std::clamp((value - r.low) / (r.high - r.low), 0.0, 1.0) : 1.0;
    // Finds the stop that ends the segment holding t. Starting at 1 keeps i - 1 valid when t is 0.
    // With low 0, high 100 and value 30, t is 0.3, i stops at 2 (0.5), u is 0.2 and the colour is
    // 32, 172, 188.
    size_t i = 1;
    while (i + 1 < std::size(RAMP) && RAMP[i].at < t) ++i;
    const double u = (t - RAMP[i - 1].at) / (RAMP[i].at - RAMP[i - 1].at);
    std::array<unsigned char, 4> c{0, 0, 0, ALPHA};
    for (int k = 0; k < 3; ++k)
        c[size_t(k)] = (unsigned char)std::lround(RAMP[i - 1].rgb[k] + u * (RAMP[i].rgb[k] - RAMP[i - 1].rgb[k]));
    return c;
}

std::string raster_colour_text(const Raster& r, double value) {
    const auto c = raster_colour(r, value);
    // "#", six hex digits and the terminating null. The alpha is dropped, so a transparent value
    // reads "#000000".
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c[0], c[1], c[2]);
    return buf;
}

std::string geotiff_bytes(const Raster& r) {
    const gdal::Api& g = gdal::api();
    const std::string name = memory_file(".tif");
    GDALDriverH driver = g.GDALGetDriverByName("GTiff");
    if (!driver) throw std::runtime_error("GeoTIFF: GDAL has no GTiff driver");
    // PREDICTOR=3 is TIFF's floating-point predictor, so it depends on the band being GDT_Float32.
    const char* create_options[] = {"COMPRESS=DEFLATE", "PREDICTOR=3", "TILED=YES", nullptr};
    GDALDatasetH ds = g.GDALCreate(driver, name.c_str(), r.width, r.height, 1, GDT_Float32,
                                   const_cast<char**>(create_options));
    if (!ds) throw std::runtime_error(failure(g, "GeoTIFF"));
    georeference(g, ds, r);
    GDALRasterBandH band = g.GDALGetRasterBand(ds, 1);
    g.GDALSetRasterNoDataValue(band, NODATA);
    g.GDALSetRasterUnitType(band, r.unit.c_str());
    std::vector<float> row(size_t(r.width));
    CPLErr e = CE_None;
    for (int y = 0; y < r.height && e == CE_None; ++y) {
        for (int x = 0; x < r.width; ++x) {
            const float v = r.values[size_t(y) * size_t(r.width) + size_t(x)];
            // NaN marks a missing cell in memory; the file marks it with the no-data value
            // declared on the band.
            row[size_t(x)] = std::isnan(v) ? float(NODATA) : v;
        }
        e = g.GDALRasterIO(band, GF_Write, 0, y, r.width, 1, row.data(), r.width, 1, GDT_Float32, 0, 0);
    }
    // Closing writes out what GDAL still holds, so it must come before take reads the file.
    g.GDALClose(ds);
    if (e != CE_None) {
        g.VSIUnlink(name.c_str());
        throw std::runtime_error(failure(g, "GeoTIFF"));
    }
    std::string bytes = take(g, name);
    if (bytes.empty()) throw std::runtime_error("GeoTIFF: GDAL wrote nothing");
    return bytes;
}

std::string png_bytes(int width, int height, const std::vector<unsigned char>& rgba) {
    const gdal::Api& g = gdal::api();
    GDALDriverH mem = g.GDALGetDriverByName("MEM");
    GDALDriverH png = g.GDALGetDriverByName("PNG");
    if (!mem || !png) throw std::runtime_error("PNG: GDAL has no MEM or PNG driver");
    // GDALCreateCopy below needs a dataset to copy from, so the pixels first go into one in
    // memory.
    GDALDatasetH ds = g.GDALCreate(mem, "", width, height, 4, GDT_Byte, nullptr);
    if (!ds) throw std::runtime_error(failure(g, "PNG"));
    CPLErr e = CE_None;
    // The bands read out of the interleaved pixels: 4 bytes a pixel.
    for (int k = 0; k < 4 && e == CE_None; ++k)
        e = g.GDALRasterIO(g.GDALGetRasterBand(ds, k + 1), GF_Write, 0, 0, width, height,
                           const_cast<unsigned char*>(rgba.data()) + k, width, height, GDT_Byte, 4,
                           GSpacing(4) * width);
    const std::string name = memory_file(".png");
    GDALDatasetH out = e == CE_None ? g.GDALCreateCopy(png, name.c_str(), ds, FALSE, nullptr, nullptr, nullptr) : nullptr;
    g.GDALClose(ds);
    if (!out) {
        g.VSIUnlink(name.c_str());
        throw std::runtime_error(failure(g, "PNG"));
    }
    g.GDALClose(out);
    std::string bytes = take(g, name);
    if (bytes.empty()) throw std::runtime_error("PNG: GDAL wrote nothing");
    return bytes;
}

std::string raster_png(const Raster& r, bool mercator) {
    // On a Mercator map the image is stretched between its edges in
    // Mercator's y, so each of its rows shows the raster's row at the
    // latitude that y falls on.
    const auto y_of = [](double lat) { return std::log(std::tan(M_PI / 4 + lat * M_PI / 360)); };
    // Mercator's y runs to infinity at the poles, so the edges are held within 85 degrees.
    const double north = std::min(r.north, 85.0), south = std::max(r.north - r.cell_lat * r.height, -85.0);
    const double y0 = y_of(north), y1 = y_of(south);
    std::vector<unsigned char> rgba(size_t(r.width) * size_t(r.height) * 4);
    for (int row = 0; row < r.height; ++row) {
        int from = row;
        if (mercator) {
            // Taken at the middle of the image row. For 60 rows of 1 degree from 60 north to the
            // equator, row 29 falls at about 35.8 degrees and so shows raster row 24, not 29.
            const double y = y0 + (y1 - y0) * (row + 0.5) / r.height;
            const double lat = (2 * std::atan(std::exp(y)) - M_PI / 2) * 180 / M_PI;
            // The clamp keeps rounding at the edges from indexing outside the raster.
            from = std::clamp(int((r.north - lat) / r.cell_lat), 0, r.height - 1);
        }
        for (int col = 0; col < r.width; ++col) {
            const auto c = raster_colour(r, r.values[size_t(from) * size_t(r.width) + size_t(col)]);
            std::copy(c.begin(), c.end(), rgba.begin() + (std::ptrdiff_t(row) * r.width + col) * 4);
        }
    }
    return png_bytes(r.width, r.height, rgba);
}

std::vector<double> colour_bar_values(const Raster& r) {
    std::vector<double> v;
    // Nine evenly spaced values with both ends included: 0 to 80 gives 0, 10, 20 and so on up to
    // 80.
    for (int i = 0; i <= 8; ++i) v.push_back(r.low + (r.high - r.low) * i / 8.0);
    return v;
}

std::string base64(const std::string& bytes) {
    static const char* const A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    // Four characters for each group of three bytes, a partial group counting as whole: 4 bytes
    // reserve 8.
    s.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts stop bytes of 0x80 and above from being sign-extended over their neighbours'
        // bits. "Man" gives "TWFu".
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        s += A[v >> 18], s += A[(v >> 12) & 63], s += A[(v >> 6) & 63], s += A[v & 63];
    }
    // One byte left over fills two characters and two bytes fill three, padded to four: "M" gives
    // "TQ==". Empty input matches neither branch and gives an empty string.
    if (i + 1 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        s += A[v >> 18], s += A[(v >> 12) & 63], s += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        s += A[v >> 18], s += A[(v >> 12) & 63], s += A[(v >> 6) & 63], s += '=';
    }
    return s;
}

}  // namespace rarovar::maps
