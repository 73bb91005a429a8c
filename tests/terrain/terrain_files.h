#pragma once
// Synthetic terrain for the tests, written by them: 3-arc-second .hgt tiles
// (1201 x 1201 big-endian posts, north row first) and GeoTIFF / VRT files
// written with GDAL's API, from a function of latitude and longitude whose
// value is known everywhere.
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../contour/temp_dir.h"
#include "terrain/terrain.h"

namespace terrain_files {

using Surface = std::function<double(double lat, double lon)>;

constexpr int HGT3 = 1201;  // posts a side of a 3-arc-second tile

// Writes the tile whose south-west corner is (lat0, lon0) into `dir`, each
// post rounded to a whole metre; `void_post(lat, lon)` marks voids. With a
// `zip_suffix` (".hgt.zip", ".SRTMGL3.hgt.zip") the tile is zipped.
inline std::string write_hgt(const std::string& dir, int lat0, int lon0, const Surface& z,
                             const std::function<bool(double, double)>& void_post = {},
                             const std::string& zip_suffix = "") {
    const std::string name = rarovar::terrain::tile_name(lat0 + 0.5, lon0 + 0.5);
    const std::string path = dir + "/" + name;
    std::vector<unsigned char> bytes(size_t(HGT3) * HGT3 * 2);
    for (int row = 0; row < HGT3; ++row) {
        const double lat = lat0 + 1.0 - double(row) / (HGT3 - 1);
        for (int col = 0; col < HGT3; ++col) {
            const double lon = lon0 + double(col) / (HGT3 - 1);
            long v = std::lround(z(lat, lon));
            if (void_post && void_post(lat, lon)) v = -32768;
            const auto u = uint16_t(int16_t(v));
            const size_t k = (size_t(row) * HGT3 + size_t(col)) * 2;
            bytes[k] = uint8_t(u >> 8);
            bytes[k + 1] = uint8_t(u & 0xff);
        }
    }
    if (zip_suffix.empty()) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // Zipped as distributed: N38W079.SRTMGL3.hgt.zip holding N38W079.hgt.
    const std::string zip = dir + "/" + name.substr(0, 7) + zip_suffix;
    VSILFILE* f = VSIFOpenL(("/vsizip/" + zip + "/" + name).c_str(), "wb");
    EXPECT_NE(f, nullptr);
    VSIFWriteL(bytes.data(), 1, bytes.size(), f);
    VSIFCloseL(f);
    return zip;
}

// A Float32 GeoTIFF of `cols` x `rows` pixels of `pixel_deg` from the
// north-west corner (west, north), the value at each pixel's centre, in
// `epsg` (4326 unless a projected one is wanted). -9999 is its nodata.
inline std::string write_geotiff(const std::string& path, double west, double north, double pixel_deg, int cols,
                                 int rows, const Surface& z, int epsg = 4326) {
    GDALAllRegister();
    GDALDriverH gtiff = GDALGetDriverByName("GTiff");
    GDALDatasetH ds = GDALCreate(gtiff, path.c_str(), cols, rows, 1, GDT_Float32, nullptr);
    double gt[6] = {west, pixel_deg, 0.0, north, 0.0, -pixel_deg};
    GDALSetGeoTransform(ds, gt);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, epsg);
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    GDALSetRasterNoDataValue(band, -9999.0);
    std::vector<float> v(size_t(cols) * size_t(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            v[size_t(r) * size_t(cols) + size_t(c)] =
                float(z(north - (r + 0.5) * pixel_deg, west + (c + 0.5) * pixel_deg));
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, cols, rows, v.data(), cols, rows, GDT_Float32, 0, 0), CE_None);
    GDALClose(ds);
    return path;
}

// An Int16 GeoTIFF of `cols` x `rows` posts with the geotransform `gt`, in
// `crs` (as gdal_translate's -a_srs takes it), written with the creation
// `options` a row at a time; the post in column c of row r is 100 + r + c.
inline std::string write_int16_geotiff(const std::string& path, int cols, int rows, const std::array<double, 6>& gt,
                                       const std::string& crs, std::vector<const char*> options) {
    GDALAllRegister();
    options.push_back(nullptr);
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), cols, rows, 1, GDT_Int16,
                                 const_cast<char**>(options.data()));
    GDALSetGeoTransform(ds, const_cast<double*>(gt.data()));
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRSetFromUserInput(srs, crs.c_str());
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
    std::vector<int16_t> row(static_cast<size_t>(cols));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) row[size_t(c)] = int16_t(100 + r + c);
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, r, cols, 1, row.data(), cols, 1, GDT_Int16, 0, 0),
                  CE_None);
    }
    GDALClose(ds);
    return path;
}

// A VRT mosaic of `sources`, written with GDAL's own builder.
inline std::string write_vrt(const std::string& path, const std::vector<std::string>& sources) {
    GDALAllRegister();
    std::vector<const char*> names;
    for (const std::string& s : sources) names.push_back(s.c_str());
    int usage_error = 0;
    GDALDatasetH vrt = GDALBuildVRT(path.c_str(), int(names.size()), nullptr, names.data(), nullptr, &usage_error);
    EXPECT_NE(vrt, nullptr);
    GDALClose(vrt);
    return path;
}

// The meridional and prime-vertical radii of curvature of WGS84 at `lat`,
// in km: a short geodesic due north runs d / M radians of latitude, one
// due east d / (N cos lat) radians of longitude.
inline double meridian_radius_km(double lat_deg) {
    const double a = 6378.137, f = 1 / 298.257223563, e2 = f * (2 - f);
    const double s = std::sin(lat_deg * M_PI / 180.0);
    return a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
}
inline double normal_radius_km(double lat_deg) {
    const double a = 6378.137, f = 1 / 298.257223563, e2 = f * (2 - f);
    const double s = std::sin(lat_deg * M_PI / 180.0);
    return a / std::sqrt(1 - e2 * s * s);
}

// A fresh directory for one test's files (the contour tests' own), with
// folders of tiles in it.
class TileDir : public ::TempDir {
protected:
    std::string dir() const { return dir_.string(); }
    std::string subdir(const std::string& name) const {
        std::filesystem::create_directories(dir_ / name);
        return path(name);
    }
};

}  // namespace terrain_files
