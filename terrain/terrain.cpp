#include "terrain/terrain.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <unordered_set>
#include <vector>

#include "gdal/gdal_api.h"

namespace rarovar::terrain {

namespace {

namespace fs = std::filesystem;

// GDAL loaded (once, for every thread) and its drivers registered; a
// library that cannot be loaded is a terrain that cannot be opened.
void load_gdal() {
    try {
        gdal::api();
    } catch (const gdal::Unavailable& e) {
        throw TerrainError(e.what());
    }
}

// GDAL's own reports go to the message it leaves, not to standard error;
// its error state is per thread, so threads do not see each other's.
class QuietGdal {
public:
    QuietGdal() {
        gdal::api().CPLPushErrorHandler(gdal::api().CPLQuietErrorHandler);
        gdal::api().CPLErrorReset();
    }
    ~QuietGdal() { gdal::api().CPLPopErrorHandler(); }
    static std::string last(const std::string& otherwise) {
        const char* m = gdal::api().CPLGetLastErrorMsg();
        return m && *m ? std::string(m) : otherwise;
    }
};

// Longitude taken round to [-180, 180).
double wrapped(double lon) {
    if (lon >= -180.0 && lon < 180.0) return lon;
    double w = std::fmod(lon + 180.0, 360.0);
    if (w < 0.0) w += 360.0;
    return w - 180.0;
}

// The file on the disk that GDAL reads for `name`: the name itself, or for
// a file inside an archive (/vsizip/z.zip/N38W079.hgt, /vsitar/{t.tar}/x,
// /vsigzip/x.gz, an archive in an archive) the archive. nullopt for a name
// on no disk (/vsicurl/, /vsimem/) or an archive that is not there.
std::optional<std::string> file_on_disk(const std::string& name, int depth = 0) {
    if (name.rfind("/vsi", 0) != 0) return name;
    if (depth > 8) return std::nullopt;
    for (const std::string prefix : {"/vsizip/", "/vsitar/", "/vsigzip/", "/vsi7z/", "/vsirar/"}) {
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        if (!rest.empty() && rest[0] == '{') {
            // {archive}/inside, the braces nesting.
            int open = 0;
            for (size_t i = 0; i < rest.size(); ++i) {
                open += rest[i] == '{' ? 1 : rest[i] == '}' ? -1 : 0;
                if (open == 0) return file_on_disk(rest.substr(1, i - 1), depth + 1);
            }
            return std::nullopt;
        }
        if (rest.rfind("/vsi", 0) == 0) return file_on_disk(rest, depth + 1);
        // The archive is the first leading part of the path that is a file.
        std::error_code ec;
        for (size_t cut = rest.find('/', 1);; cut = rest.find('/', cut + 1)) {
            const std::string archive = rest.substr(0, cut);
            if (fs::is_regular_file(archive, ec)) return archive;
            if (cut == std::string::npos) return std::nullopt;
        }
    }
    return std::nullopt;
}

bool is_vrt_name(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = char(std::tolower((unsigned char)c));
    return ext == ".vrt";
}

// Adds to `names` each file GDAL reads for `dataset` that is not in `seen`
// yet, and for a VRT among them the files that one reads in turn (a mosaic
// may have tens of thousands of sources, hence the set).
void gdal_files(GDALDatasetH dataset, std::vector<std::string>& names, std::unordered_set<std::string>& seen,
                int depth = 0) {
    char** list = gdal::api().GDALGetFileList(dataset);
    std::vector<std::string> found;
    for (char** f = list; f && *f; ++f) found.emplace_back(*f);
    gdal::api().CSLDestroy(list);
    for (size_t i = 0; i < found.size(); ++i) {
        if (!seen.insert(found[i]).second) continue;
        names.push_back(found[i]);
        // The first file is the dataset's own; a VRT it names is opened to
        // list its sources (a VRT that names itself is refused by GDAL).
        if (i == 0 || depth >= 8 || !is_vrt_name(found[i])) continue;
        GDALDatasetH inner =
            gdal::api().GDALOpenEx(found[i].c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (!inner) continue;
        gdal_files(inner, names, seen, depth + 1);
        gdal::api().GDALClose(inner);
    }
}

// The files on the disk behind GDAL's names, each once.
std::vector<std::string> files_on_disk(const std::vector<std::string>& names) {
    std::vector<std::string> files;
    std::unordered_set<std::string> seen;
    for (const std::string& name : names) {
        const std::optional<std::string> f = file_on_disk(name);
        if (f && seen.insert(*f).second) files.push_back(*f);
    }
    return files;
}

// Metres in one unit of a band's elevations, by the names GDAL and the
// tools that write rasters give them; 0 for a unit that is neither metres
// nor feet.
double unit_in_metres(const char* unit) {
    std::string u;
    for (const char* c = unit ? unit : ""; *c; ++c)
        if (!std::isspace((unsigned char)*c)) u += char(std::tolower((unsigned char)*c));
    for (const char* m : {"", "m", "metre", "metres", "meter", "meters"})
        if (u == m) return 1.0;
    for (const char* ft : {"ft", "foot", "feet", "internationalfoot", "ft(international)"})
        if (u == ft) return 0.3048;
    for (const char* us : {"us-ft", "ftus", "ft_us", "us_ft", "usft", "ussurveyfoot", "us_survey_foot", "foot_us",
                           "surveyfoot", "usfoot", "us-foot"})
        if (u == us) return 1200.0 / 3937.0;
    return 0.0;
}

constexpr int16_t HGT_VOID = -32768;
constexpr int STRIP = 128;  // rows read in one GDAL call
// Blocks of a raster stored in rows (a .hgt tile, a striped GeoTIFF) are
// strips of whole rows about this high, for a raster at most
// FULL_ROWS_WIDTH wide; those of a raster stored in tiles of its own are
// whole tiles of it, about BLOCK_SIDE a side.
constexpr int STRIP_ROWS = 128;
constexpr int FULL_ROWS_WIDTH = 16384;
constexpr int BLOCK_SIDE = 1024;
// Rasters whose blocks are not all read keep their file open, for the next
// block, up to this many at once across the program; past it each closes
// its file after a read and opens it again for the next (a study over many
// tiles would otherwise hold a handle for each).
constexpr int MAX_OPEN_RASTERS = 32;
std::atomic<int> open_rasters{0};
// The largest raster read: a side that leaves room for a block's reach in
// an int, and a table of blocks of at most 2^21 entries (the whole earth at
// 1 arc-second needs 801,000).
constexpr int MAX_SIDE = 1 << 30;
constexpr long long MAX_BLOCKS = 1LL << 21;

// One raster's posts, read in blocks the first time a point needs them.
// Blocks overlap by one post on their east and south sides, so that the
// four posts around any point lie in one block.
class Posts {
public:
    // Opens `file` and reads its geometry. Throws TerrainError naming
    // `file` (a projected raster names its coordinate system).
    explicit Posts(std::string file) : file_(std::move(file)) {
        QuietGdal quiet;
        if (!open_file())
            throw TerrainError(file_ + " is not a raster GDAL can read (" + QuietGdal::last("unrecognised format") +
                               ")");
        try {
            describe();
            std::unordered_set<std::string> seen;
            gdal_files(dataset_, gdal_names_, seen);
        } catch (...) {
            close_file();
            throw;
        }
    }
    ~Posts() { close_file(); }
    Posts(const Posts&) = delete;
    Posts& operator=(const Posts&) = delete;

    // The spacing of the rows of posts, degrees of latitude.
    double row_spacing_deg() const { return std::fabs(gt_[5]); }

    enum class Outcome { Value, Outside, Void, Unread };
    struct Sample {
        Outcome outcome = Outcome::Outside;
        double value = 0.0;
        std::string error;  // for Unread
    };

    Sample sample(double lat, double lon) const {
        double x = (lon - gt_[0]) / gt_[1] - 0.5;
        if (!inside(x, width_)) {
            // A raster that goes round the globe may be given in 0..360.
            const double alt = (lon + (lon < 0.0 ? 360.0 : -360.0) - gt_[0]) / gt_[1] - 0.5;
            if (!inside(alt, width_)) return {};
            x = alt;
        }
        double y = (lat - gt_[3]) / gt_[5] - 0.5;
        if (!inside(y, height_)) return {};
        x = std::clamp(snapped(x), 0.0, double(width_ - 1));
        y = std::clamp(snapped(y), 0.0, double(height_ - 1));
        const int c0 = std::min(int(x), std::max(width_ - 2, 0));
        const int r0 = std::min(int(y), std::max(height_ - 2, 0));
        const double fx = x - c0, fy = y - r0;
        const int c1 = std::min(c0 + 1, width_ - 1), r1 = std::min(r0 + 1, height_ - 1);

        const Block& b = block(c0 / block_w_, r0 / block_h_);
        if (!b.ok) return {Outcome::Unread, 0.0, b.error};
        const double w[4] = {(1.0 - fx) * (1.0 - fy), fx * (1.0 - fy), (1.0 - fx) * fy, fx * fy};
        const int cols[4] = {c0, c1, c0, c1}, rows[4] = {r0, r0, r1, r1};
        double z[4];
        for (int k = 0; k < 4; ++k) {
            const std::optional<double> v = b.at(cols[k], rows[k], *this);
            // A void post counts only when it has a weight.
            if (!v) {
                if (w[k] != 0.0) return {Outcome::Void, 0.0, {}};
                z[k] = 0.0;
            } else {
                z[k] = *v;
            }
        }
        return {
            Outcome::Value, (1.0 - fy) * ((1.0 - fx) * z[0] + fx * z[1]) + fy * ((1.0 - fx) * z[2] + fx * z[3]), {}};
    }

    // "37.0000 N to 38.0000 N, 79.0000 W to 78.0000 W": the pixels' extent.
    std::string extent_text() const {
        const double x0 = gt_[0], x1 = gt_[0] + gt_[1] * width_;
        const double y0 = gt_[3], y1 = gt_[3] + gt_[5] * height_;
        auto deg = [](double v, char pos, char neg) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "%.4f %c", std::fabs(v), v < 0 ? neg : pos);
            return std::string(buf);
        };
        return deg(std::min(y0, y1), 'N', 'S') + " to " + deg(std::max(y0, y1), 'N', 'S') + ", " +
               deg(std::min(x0, x1), 'E', 'W') + " to " + deg(std::max(x0, x1), 'E', 'W');
    }
    const std::string& file() const { return file_; }
    // Every file GDAL reads for this raster, by GDAL's names.
    const std::vector<std::string>& gdal_names() const { return gdal_names_; }

private:
    // A point on a post, give or take the rounding of its degrees, reads
    // that post alone.
    static double snapped(double post_coordinate) {
        const double r = std::round(post_coordinate);
        return std::fabs(post_coordinate - r) < 1e-9 ? r : post_coordinate;
    }

    static bool inside(double post_coordinate, int n) {
        // Within the pixels: half a post beyond the edge posts.
        return post_coordinate >= -0.5 && post_coordinate <= n - 0.5;
    }

    // A raster's size is what its header declares, and a header can declare
    // anything: posts beyond what the block table and the post arithmetic
    // hold are refused here, before either is sized by them.
    void check_size() const {
        const long long blocks = ((long long)width_ + 1023) / 1024 * (((long long)height_ + 1023) / 1024);
        if (width_ <= MAX_SIDE && height_ <= MAX_SIDE && blocks <= MAX_BLOCKS) return;
        throw TerrainError(file_ + " declares " + std::to_string(width_) + " x " + std::to_string(height_) +
                           " posts, more than terrain may have (at most " + std::to_string(MAX_SIDE) +
                           " on a side and " + std::to_string(MAX_BLOCKS) +
                           " blocks of 1024 x 1024 posts; the whole earth at 1 arc-second is 1296000 x 648000)");
    }

    void describe() {
        if (gdal::api().GDALGetRasterCount(dataset_) < 1) throw TerrainError(file_ + " has no raster band");
        band_ = gdal::api().GDALGetRasterBand(dataset_, 1);
        width_ = gdal::api().GDALGetRasterXSize(dataset_);
        height_ = gdal::api().GDALGetRasterYSize(dataset_);
        if (width_ < 1 || height_ < 1) throw TerrainError(file_ + " has no posts");
        check_size();
        if (gdal::api().GDALGetGeoTransform(dataset_, gt_.data()) != CE_None)
            throw TerrainError(file_ + " has no georeferencing (no geotransform)");
        if (gt_[2] != 0.0 || gt_[4] != 0.0)
            throw TerrainError(file_ + " is rotated or sheared; warp it north-up first (gdalwarp)");
        if (gt_[1] == 0.0 || gt_[5] == 0.0) throw TerrainError(file_ + " has a zero pixel size");
        OGRSpatialReferenceH srs = gdal::api().GDALGetSpatialRef(dataset_);
        if (!srs)
            throw TerrainError(file_ +
                               " has no coordinate system; it must be in geographic coordinates "
                               "(longitude, latitude), such as EPSG:4326");
        if (!gdal::api().OSRIsGeographic(srs)) {
            const char* name = gdal::api().OSRGetName(srs);
            const char* code = gdal::api().OSRGetAuthorityCode(srs, nullptr);
            const char* auth = gdal::api().OSRGetAuthorityName(srs, nullptr);
            std::string crs = name ? name : "unnamed";
            if (auth && code) crs += std::string(", ") + auth + ":" + code;
            throw TerrainError(file_ +
                               (gdal::api().OSRIsProjected(srs)
                                    ? " is in a projected coordinate system ("
                                    : " is in a coordinate system that is not geographic (") +
                               crs +
                               "); terrain must be in geographic coordinates (longitude, latitude): "
                               "gdalwarp -t_srs EPSG:4326 it first");
        }
        int has_nodata = 0;
        const double nodata = gdal::api().GDALGetRasterNoDataValue(band_, &has_nodata);
        if (has_nodata) nodata_ = nodata;
        elevation_units(srs);
        const GDALDataType type = gdal::api().GDALGetRasterDataType(band_);
        int16_ = type == GDT_Int16 || type == GDT_Byte;
        lay_out_blocks();
    }

    // Blocks shaped as the file stores its posts, so that a point reads
    // little more than its block from the file: a profile across a
    // 1-arc-second tile reads a strip or two of it, not the whole tile.
    void lay_out_blocks() {
        int native_w = 0, native_h = 0;
        gdal::api().GDALGetBlockSize(band_, &native_w, &native_h);
        native_w = std::max(native_w, 1);
        native_h = std::max(native_h, 1);
        // A multiple of the file's own block near `side`, or that block.
        const auto whole = [](int native, int side) { return native >= side ? native : side / native * native; };
        if (native_w >= width_ && width_ <= FULL_ROWS_WIDTH) {
            block_w_ = width_;
            block_h_ = whole(native_h, STRIP_ROWS);
        } else {
            block_w_ = whole(native_w, BLOCK_SIDE);
            block_h_ = whole(native_h, BLOCK_SIDE);
        }
        block_w_ = std::min(block_w_, width_);
        block_h_ = std::min(block_h_, height_);
        const auto count = [&](int w, int h) {
            return ((long long)std::max(width_ - 1, 1) + w - 1) / w *
                   (((long long)std::max(height_ - 1, 1) + h - 1) / h);
        };
        // A file of a few huge blocks, or of more blocks than the table
        // holds, is read in squares.
        if ((long long)block_w_ * block_h_ > 16'000'000LL || count(block_w_, block_h_) > MAX_BLOCKS)
            block_w_ = block_h_ = BLOCK_SIDE;
        blocks_x_ = int((std::max(width_ - 1, 1) + (long long)block_w_ - 1) / block_w_);
        blocks_y_ = int((std::max(height_ - 1, 1) + (long long)block_h_ - 1) / block_h_);
        blocks_ = std::vector<Block>(size_t(blocks_x_) * size_t(blocks_y_));
    }

    bool open_file() const {
        dataset_ = gdal::api().GDALOpenEx(file_.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (!dataset_) return false;
        ++open_rasters;
        band_ = gdal::api().GDALGetRasterCount(dataset_) > 0 ? gdal::api().GDALGetRasterBand(dataset_, 1) : nullptr;
        return true;
    }
    // The file again, for a block after it was closed; false when it is no
    // longer the raster it was.
    bool reopen_file() const {
        if (!open_file()) return false;
        if (band_ && gdal::api().GDALGetRasterXSize(dataset_) == width_ &&
            gdal::api().GDALGetRasterYSize(dataset_) == height_)
            return true;
        close_file();
        return false;
    }

    void close_file() const {
        if (!dataset_) return;
        gdal::api().GDALClose(dataset_);
        dataset_ = nullptr;
        band_ = nullptr;
        --open_rasters;
    }

    // A band may store its elevations scaled (decimetres in an Int16 with a
    // scale of 0.1), offset, and in feet: the band's unit, or where it gives
    // none the vertical unit of its coordinate system, says which. Each post
    // read becomes metres as value * scale_ + offset_; a void post is told
    // by its stored value.
    void elevation_units(OGRSpatialReferenceH srs) {
        int has = 0;
        const double scale = gdal::api().GDALGetRasterScale(band_, &has);
        const double offset = gdal::api().GDALGetRasterOffset(band_, &has);
        if (!std::isfinite(scale) || scale == 0.0 || !std::isfinite(offset)) {
            char buf[96];
            std::snprintf(buf, sizeof buf, " has an elevation scale of %g and an offset of %g", scale, offset);
            throw TerrainError(file_ + buf + ": no elevation can be read from it");
        }
        const char* unit = gdal::api().GDALGetRasterUnitType(band_);
        double metres = unit_in_metres(unit);
        if (metres == 0.0)
            throw TerrainError(file_ + " gives its elevations in '" + std::string(unit) +
                               "', a unit that is neither metres nor feet");
        if (!(unit && *unit) && gdal::api().OSRIsCompound(srs)) {
            const double vertical = gdal::api().OSRGetTargetLinearUnits(srs, "VERT_CS", nullptr);
            if (std::isfinite(vertical) && vertical > 0.0) metres = vertical;
        }
        scale_ = scale * metres;
        offset_ = offset * metres;
    }

    struct Block {
        std::once_flag once;
        bool ok = false;
        std::string error;
        int col0 = 0, row0 = 0, cols = 0;
        std::vector<int16_t> i16;
        std::vector<float> f32;

        std::optional<double> at(int col, int row, const Posts& p) const {
            const size_t k = size_t(row - row0) * size_t(cols) + size_t(col - col0);
            if (p.int16_) {
                const int16_t v = i16[k];
                if (v == HGT_VOID || (p.nodata_ && double(v) == *p.nodata_)) return std::nullopt;
                return double(v) * p.scale_ + p.offset_;
            }
            const float v = f32[k];
            if (!std::isfinite(v) || (p.nodata_ && v == float(*p.nodata_))) return std::nullopt;
            return double(v) * p.scale_ + p.offset_;
        }
    };

    const Block& block(int bx, int by) const {
        Block& b = blocks_[size_t(by) * size_t(blocks_x_) + size_t(bx)];
        std::call_once(b.once, [&] { load(b, bx, by); });
        return b;
    }

    void load(Block& b, int bx, int by) const {
        b.col0 = bx * block_w_;
        b.row0 = by * block_h_;
        b.cols = std::min(b.col0 + block_w_, width_ - 1) - b.col0 + 1;
        const int rows = std::min(b.row0 + block_h_, height_ - 1) - b.row0 + 1;
        const size_t n = size_t(b.cols) * size_t(rows);
        std::lock_guard<std::mutex> lock(io_);  // a GDAL dataset serves one thread at a time
        QuietGdal quiet;
        if (!dataset_ && !reopen_file()) {
            b.error = "it is no longer the raster it was when opened (" + QuietGdal::last("changed") + ")";
            return;
        }
        CPLErr e = CE_None;
        if (int16_) b.i16.resize(n);
        else b.f32.resize(n);
        // In strips, so that GDAL's own buffers stay small beside the posts.
        for (int r = 0; r < rows && e == CE_None; r += STRIP) {
            const int h = std::min(STRIP, rows - r);
            const size_t at = size_t(r) * size_t(b.cols);
            e = int16_ ? gdal::api().GDALRasterIO(band_, GF_Read, b.col0, b.row0 + r, b.cols, h, b.i16.data() + at,
                                                  b.cols, h, GDT_Int16, 0, 0)
                       : gdal::api().GDALRasterIO(band_, GF_Read, b.col0, b.row0 + r, b.cols, h, b.f32.data() + at,
                                                  b.cols, h, GDT_Float32, 0, 0);
            // The posts are ours now: GDAL's block cache would hold them twice.
            gdal::api().GDALFlushRasterCache(band_);
        }
        const std::string error = e == CE_None ? "" : QuietGdal::last("read error");
        // A raster whose every block is in memory needs its file no more.
        if (++loaded_ == blocks_.size() || open_rasters > MAX_OPEN_RASTERS) close_file();
        if (e != CE_None) {
            b.error = error;
            std::vector<int16_t>().swap(b.i16);
            std::vector<float>().swap(b.f32);
            return;
        }
        b.ok = true;
    }

    std::string file_;
    std::vector<std::string> gdal_names_;
    mutable GDALDatasetH dataset_ = nullptr;  // closed once every block is in memory (or, see above, after each)
    mutable GDALRasterBandH band_ = nullptr;
    mutable size_t loaded_ = 0;  // blocks read, under io_
    int width_ = 0, height_ = 0;
    std::array<double, 6> gt_{};
    std::optional<double> nodata_;
    double scale_ = 1.0, offset_ = 0.0;  // to metres, from the value stored
    bool int16_ = true;
    int block_w_ = BLOCK_SIDE, block_h_ = BLOCK_SIDE, blocks_x_ = 1, blocks_y_ = 1;
    mutable std::vector<Block> blocks_;
    mutable std::mutex io_;
};

// "not a regular file (a FIFO)": why a path that is neither a raster file
// nor a folder is refused.
std::string not_a_file(const fs::file_status& st) {
    switch (st.type()) {
    case fs::file_type::fifo: return "not a regular file (a FIFO)";
    case fs::file_type::socket: return "not a regular file (a socket)";
    case fs::file_type::character: return "not a regular file (a character device)";
    case fs::file_type::block: return "not a regular file (a block device)";
    default: return "not a regular file";
    }
}

// A FIFO, a socket or a device: no raster, and GDAL would wait on it or
// read it without end.
bool is_special(const fs::file_status& st) {
    return fs::is_fifo(st) || fs::is_socket(st) || fs::is_character_file(st) || fs::is_block_file(st);
}

std::string no_terrain(double lat, double lon, const std::string& why) {
    return "no terrain at " + point_text(lat, lon) + ": " + why;
}

// Degrees of latitude as metres on a sphere of the earth's mean radius.
double metres_of_latitude(double degrees) {
    constexpr double EARTH_MEAN_RADIUS_M = 6371008.8;
    return degrees * std::numbers::pi / 180.0 * EARTH_MEAN_RADIUS_M;
}

bool valid_point(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90.0 && lat <= 90.0;
}

// One raster file.
class RasterTerrain final : public Terrain {
public:
    explicit RasterTerrain(const std::string& path) : Terrain(path), posts_(path) {}

    std::optional<double> elevation_m(double lat, double lon) const override {
        if (!valid_point(lat, lon)) return std::nullopt;
        const Posts::Sample s = posts_.sample(lat, wrapped(lon));
        if (s.outcome != Posts::Outcome::Value) return std::nullopt;
        return s.value;
    }

    std::string missing_reason(double lat, double lon) const override {
        if (!valid_point(lat, lon)) return no_terrain(lat, lon, "not a point on the earth");
        const Posts::Sample s = posts_.sample(lat, wrapped(lon));
        switch (s.outcome) {
        case Posts::Outcome::Value: return "";
        case Posts::Outcome::Outside:
            return no_terrain(lat, lon, "outside " + path() + " (" + posts_.extent_text() + ")");
        case Posts::Outcome::Void: return no_terrain(lat, lon, "void posts in " + path());
        case Posts::Outcome::Unread: return no_terrain(lat, lon, path() + " could not be read: " + s.error);
        }
        return "";
    }

    std::optional<double> post_spacing_m(double lat, double lon) const override {
        if (!valid_point(lat, lon) || posts_.sample(lat, wrapped(lon)).outcome == Posts::Outcome::Outside)
            return std::nullopt;
        return metres_of_latitude(posts_.row_spacing_deg());
    }

    std::vector<std::string> files() const override { return files_on_disk(posts_.gdal_names()); }

private:
    Posts posts_;
};

// A directory of 1-degree tiles, each opened and read whole the first
// time a point falls in it.
class TileDirectory final : public Terrain {
public:
    explicit TileDirectory(const std::string& path) : Terrain(path), tiles_(180 * 360) {
        std::error_code ec;
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            int lat = 0, lon = 0;
            if (!parse_tile_name(name, lat, lon)) continue;
            files_.push_back(it->path().string());
            std::unique_ptr<Tile>& slot = tiles_[index(lat, lon)];
            // The tile as it was unzipped serves before its archive.
            const bool zipped = name.size() > 11;
            if (slot && zipped && slot->name.size() == 11) continue;
            if (slot && zipped == (slot->name.size() > 11))
                throw TerrainError(path + " holds two files for one tile: " + slot->name + " and " + name);
            std::error_code kind_ec;
            const fs::file_status kind = it->status(kind_ec);
            if (!kind_ec && is_special(kind))
                throw TerrainError(path + " holds " + name + ", which is " + not_a_file(kind));
            slot = std::make_unique<Tile>();
            slot->name = name;
            slot->file = it->path().string();
        }
        if (ec) throw TerrainError(path + " could not be listed: " + ec.message());
        if (std::none_of(tiles_.begin(), tiles_.end(), [](const auto& t) { return bool(t); }))
            throw TerrainError(path +
                               " holds no terrain tiles (files named like N37W079.hgt or N37W079.hgt.zip); "
                               "for tiles of another kind give one VRT mosaic of them (gdalbuildvrt)");
    }

    std::optional<double> elevation_m(double lat, double lon) const override {
        if (!valid_point(lat, lon)) return std::nullopt;
        lon = wrapped(lon);
        const Tile* t = tile(lat, lon);
        if (!t || !t->posts) return std::nullopt;
        const Posts::Sample s = t->posts->sample(lat, lon);
        if (s.outcome != Posts::Outcome::Value) return std::nullopt;
        return s.value;
    }

    std::string missing_reason(double lat, double lon) const override {
        if (!valid_point(lat, lon)) return no_terrain(lat, lon, "not a point on the earth");
        lon = wrapped(lon);
        const Tile* t = tile(lat, lon);
        if (!t) return no_terrain(lat, lon, tile_name(lat, lon) + " not in " + path());
        if (!t->posts) return no_terrain(lat, lon, t->error);
        const Posts::Sample s = t->posts->sample(lat, lon);
        switch (s.outcome) {
        case Posts::Outcome::Value: return "";
        case Posts::Outcome::Outside:
            return no_terrain(lat, lon, t->file + " does not cover it (" + t->posts->extent_text() + ")");
        case Posts::Outcome::Void: return no_terrain(lat, lon, "void posts in " + t->file);
        case Posts::Outcome::Unread: return no_terrain(lat, lon, t->file + " could not be read: " + s.error);
        }
        return "";
    }

    std::optional<double> post_spacing_m(double lat, double lon) const override {
        if (!valid_point(lat, lon)) return std::nullopt;
        const Tile* t = tile(lat, wrapped(lon));
        if (!t || !t->posts) return std::nullopt;
        return metres_of_latitude(t->posts->row_spacing_deg());
    }

    // Every tile file, the archives an unzipped tile serves before among
    // them: a command may read any of them.
    std::vector<std::string> files() const override { return files_; }

private:
    struct Tile {
        std::string name, file;
        std::once_flag once;
        std::unique_ptr<Posts> posts;  // null when the file could not be opened
        std::string error;
    };

    static size_t index(int lat, int lon) { return size_t(lat + 90) * 360 + size_t(lon + 180); }

    // The tile holding (lat, lon), opened; null when there is none. A point
    // on a whole degree is also on the north or east edge of the tile
    // south or west of it, which serves when its own tile is absent.
    const Tile* tile(double lat, double lon) const {
        const int ilat = std::min(int(std::floor(lat)), 89);
        const int ilon = std::min(int(std::floor(lon)), 179);
        Tile* t = tiles_[index(ilat, ilon)].get();
        const bool on_lat = ilat > -90 && lat == ilat, on_lon = lon == ilon;
        if (!t && on_lat) t = tiles_[index(ilat - 1, ilon)].get();
        if (!t && on_lon) t = tiles_[index(ilat, ilon > -180 ? ilon - 1 : 179)].get();
        if (!t && on_lat && on_lon) t = tiles_[index(ilat - 1, ilon > -180 ? ilon - 1 : 179)].get();
        if (!t) return nullptr;
        std::call_once(t->once, [t] {
            try {
                t->posts = std::make_unique<Posts>(t->file);
            } catch (const TerrainError& e) {
                t->error = e.what();
            }
        });
        return t;
    }

    // "N37W079.hgt" (any case) -> 37, -79; also the tile zipped as it is
    // distributed, "N37W079.hgt.zip" or "N37W079.SRTMGL1.hgt.zip" (GDAL
    // reads inside the archive).
    static bool parse_tile_name(const std::string& name, int& lat, int& lon) {
        if (name.size() < 11) return false;
        std::string u;
        for (char c : name) u += char(std::toupper((unsigned char)c));
        const std::string rest = u.substr(7);
        if (rest != ".HGT" && rest != ".HGT.ZIP" && rest != ".SRTMGL1.HGT.ZIP" && rest != ".SRTMGL3.HGT.ZIP")
            return false;
        if ((u[0] != 'N' && u[0] != 'S') || (u[3] != 'E' && u[3] != 'W')) return false;
        for (int i : {1, 2, 4, 5, 6})
            if (!std::isdigit((unsigned char)u[size_t(i)])) return false;
        lat = std::stoi(u.substr(1, 2)) * (u[0] == 'S' ? -1 : 1);
        lon = std::stoi(u.substr(4, 3)) * (u[3] == 'W' ? -1 : 1);
        return lat >= -90 && lat < 90 && lon >= -180 && lon < 180;
    }

    mutable std::vector<std::unique_ptr<Tile>> tiles_;
    std::vector<std::string> files_;
};

}  // namespace

Terrain::~Terrain() = default;

std::shared_ptr<const Terrain> Terrain::open(const std::string& path) {
    std::error_code ec;
    if (path.empty()) throw TerrainError("no terrain path given");
    // Before any tile is opened, and so outside every tile's once-flag.
    load_gdal();
    // GDAL's virtual file systems (/vsizip/, /vsicurl/ for a Cloud-Optimised
    // GeoTIFF, ...) are not on the disk: GDAL says whether they exist.
    if (path.rfind("/vsi", 0) == 0) {
        VSIStatBufL vst;
        if (gdal::api().VSIStatL(path.c_str(), &vst) != 0) throw TerrainError(path + " does not exist");
        if (!VSI_ISDIR(vst.st_mode)) return std::make_shared<RasterTerrain>(path);
    }
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) throw TerrainError(path + " does not exist");
    if (fs::is_directory(st)) return std::make_shared<TileDirectory>(path);
    if (is_special(st)) throw TerrainError(path + " is " + not_a_file(st));
    return std::make_shared<RasterTerrain>(path);
}

std::string point_text(double lat, double lon) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%.2f %c %.2f %c", std::fabs(lat), lat < 0 ? 'S' : 'N', std::fabs(lon),
                  lon < 0 ? 'W' : 'E');
    return buf;
}

std::string tile_name(double lat, double lon) {
    const int ilat = std::min(int(std::floor(lat)), 89);
    const int ilon = std::min(int(std::floor(wrapped(lon))), 179);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%02d%c%03d.hgt", ilat < 0 ? 'S' : 'N', std::abs(ilat), ilon < 0 ? 'W' : 'E',
                  std::abs(ilon));
    return buf;
}

}  // namespace rarovar::terrain
