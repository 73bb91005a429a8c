#pragma once
// Terrain elevation from a digital elevation model: a directory of 1- or
// 3-arc-second tiles named by their south-west corner (N37W079.hgt, 16-bit
// big-endian posts, -32768 for a void; or zipped as distributed,
// N37W079.hgt.zip, N37W079.SRTMGL1.hgt.zip), or one raster that GDAL opens
// (GeoTIFF, Cloud-Optimised GeoTIFF, a VRT mosaic) in geographic
// coordinates, longitude and latitude on any datum (WGS84, NAD83, ...).
//
// Elevations are metres above the model's own vertical datum (the geoid of
// the model: EGM96 for SRTM, EGM2008 for Copernicus GLO-30, NAVD88 for
// 3DEP); no datum shift is applied. A band's scale and offset are applied
// to what it stores, and elevations in feet (the band's unit, or where it
// names none the vertical unit of a compound coordinate system) become
// metres.
//
// Posts are read into memory in blocks when a point first needs them,
// each block shaped as the file stores its posts: strips of 128 whole rows
// of a tile or a raster stored in rows, whole tiles of the file (about
// 1024 posts a side) otherwise; so a profile reads only the strips it
// crosses, and a HAAT on 360 radials most of its tile. Each block is read
// exactly once, under its own once-flag, so one Terrain can be shared by
// many threads calling elevation_m() at the same time. No GDAL call is made
// once a point's posts are in memory.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rarovar::terrain {

// A terrain that cannot be opened, or a point with no terrain where one was
// required. what() is a whole sentence naming the file or the point.
class TerrainError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Terrain {
public:
    // Opens `path`: a directory holding .hgt tiles (the tiles themselves
    // are opened when first needed), or a raster file. Throws TerrainError
    // when the path does not exist, is a directory with no .hgt tile, is
    // not a raster GDAL reads, is in a projected coordinate system (the
    // message names it), has no coordinate system, is rotated, or gives its
    // elevations in a unit that is neither metres nor feet, or with a scale
    // of 0.
    static std::shared_ptr<const Terrain> open(const std::string& path);

    virtual ~Terrain();
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    // The elevation in metres at (lat, lon) in degrees (north and east
    // positive; longitude taken round to [-180, 180)), interpolated
    // bilinearly between the four posts around the point. Between the edge
    // posts and the edge of a raster's pixels the nearest posts are used.
    // nullopt when no tile or raster covers the point, when any of the four
    // posts is void, or when its tile could not be read: missing_reason()
    // says which. Safe to call from many threads at once.
    virtual std::optional<double> elevation_m(double lat, double lon) const = 0;

    // Why elevation_m(lat, lon) has no value, as one line naming the point
    // and the tile it needs:
    //   "no terrain at 38.05 N 78.50 W: N38W079.hgt not in DIR".
    virtual std::string missing_reason(double lat, double lon) const = 0;

    // Every file on the disk this terrain reads or may read, so that a
    // command can refuse an output that would replace one: each tile file
    // of a directory (touched or not), or the raster, the files GDAL reads
    // with it (sidecar files, a VRT's sources and, for a VRT among them,
    // its own in turn) and, for a raster inside an archive (/vsizip/,
    // /vsitar/, /vsigzip/), the archive. A raster GDAL reads over the
    // network (/vsicurl/) adds no file. Paths as GDAL or the directory
    // listing names them, each once.
    virtual std::vector<std::string> files() const = 0;

    // The north-south spacing of the posts that cover (lat, lon), in metres
    // (the posts' spacing in latitude on a sphere of the earth's mean
    // radius): 30.9 m for 1-arc-second tiles, 92.7 m for 3-arc-second ones.
    // nullopt where nothing covers the point. Opens the tile it needs, as
    // elevation_m() does; safe to call from many threads at once.
    virtual std::optional<double> post_spacing_m(double lat, double lon) const = 0;

    // The path as given to open().
    const std::string& path() const { return path_; }

protected:
    explicit Terrain(std::string path) : path_(std::move(path)) {}

private:
    std::string path_;
};

// "38.05 N 78.50 W": a point for messages, to 0.01 degree.
std::string point_text(double lat, double lon);

// The name of the 1-degree tile whose south-west corner is the integer
// degrees at or below (lat, lon): "N38W079.hgt".
std::string tile_name(double lat, double lon);

}  // namespace rarovar::terrain
