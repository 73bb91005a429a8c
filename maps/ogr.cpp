// GeoPackage and the other GIS formats through GDAL/OGR's C API.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "gdal/gdal_api.h"
#include "maps/map_files.h"
#include "maps/text.h"

namespace rarovar::maps {

namespace {

std::string last_error(const std::string& what) {
    const char* m = gdal::api().CPLGetLastErrorMsg();
    return what + (m && *m ? std::string(": ") + m : std::string());
}

// Every failure GDAL reports while a dataset is written, kept: a driver
// that cannot write a side file (a Shapefile's .prj on a full disk) says so
// once, and goes on as if it had.
struct Reported {
    bool failed = false;
    std::string first;
};
thread_local Reported* t_reported = nullptr;

void CPL_STDCALL keep_failures(CPLErr kind, CPLErrorNum, const char* message) {
    if (!t_reported || kind < CE_Failure) return;
    if (!t_reported->failed) t_reported->first = message ? message : "";
    t_reported->failed = true;
}

// At most 60 bytes of a value, for a message: control bytes as '?'.
std::string quoted(const std::string& s) {
    std::string q = s.substr(0, 60);
    for (char& c : q)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return "'" + q + (s.size() > 60 ? "...'" : "'");
}

// The text a layer's features carry (id, label and each text property),
// one row a feature, to compare with what the file holds when read back.
using TextRows = std::vector<std::vector<std::string>>;

// GDAL's drivers report a disk that filled up, or a file that reached the
// limit on a file's size, as whatever failed next ("no such table:
// gpkg_geometry_columns"): when a write fails, what ran out is found here
// and named, "" when neither did.
std::string what_ran_out(const std::string& file) {
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    rlimit fsize{};
    if (exists && ::getrlimit(RLIMIT_FSIZE, &fsize) == 0 && fsize.rlim_cur != RLIM_INFINITY &&
        rlim_t(st.st_size) + 65536 >= fsize.rlim_cur)
        return "the file reached the limit on a file's size, " + std::to_string(fsize.rlim_cur) + " bytes (ulimit -f)";
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return "";
    const unsigned long long free = (unsigned long long)fs.f_bavail * fs.f_frsize;
    if (free >= (1u << 20) && fs.f_favail != 0) return "";
    return "the disk holding " + folder + " is full (" + std::to_string(free / 1024) + " kB free)";
}

// The fields of a layer: one per property key, typed by the first value
// given for it; a list of numbers is written as text.
struct Field {
    std::string name;
    OGRFieldType type;
};

OGRFieldType field_type(const Value& v) {
    if (std::holds_alternative<double>(v)) return OFTReal;
    if (std::holds_alternative<std::int64_t>(v)) return OFTInteger64;
    if (std::holds_alternative<bool>(v)) return OFTInteger;
    return OFTString;
}

class Layer {
public:
    Layer(GDALDatasetH ds, const char* name, OGRwkbGeometryType type, OGRSpatialReferenceH srs,
          const std::vector<const Properties*>& all, CSLConstList options, std::string& error)
        : error_(error) {
        layer_ = gdal::api().GDALDatasetCreateLayer(ds, name, srs, type, options);
        if (!layer_) {
            error = last_error(std::string("cannot create the layer ") + name);
            return;
        }
        add_field("id", OFTString);
        add_field("label", OFTString);
        for (const Properties* props : all)
            for (const auto& [key, value] : *props)
                if (!index_.count(key)) add_field(key, field_type(value));
    }
    bool ok() const { return layer_ && error_.empty(); }

    bool add(const std::string& id, const std::string& label, const Properties& props, OGRGeometryH geometry) {
        OGRFeatureH f = gdal::api().OGR_F_Create(gdal::api().OGR_L_GetLayerDefn(layer_));
        gdal::api().OGR_F_SetFieldString(f, index_.at("id"), id.c_str());
        gdal::api().OGR_F_SetFieldString(f, index_.at("label"), label.c_str());
        for (const auto& [key, value] : props) {
            const int i = index_.at(key);
            if (const double* d = std::get_if<double>(&value)) gdal::api().OGR_F_SetFieldDouble(f, i, *d);
            else if (const std::int64_t* n = std::get_if<std::int64_t>(&value))
                gdal::api().OGR_F_SetFieldInteger64(f, i, *n);
            else if (const bool* b = std::get_if<bool>(&value)) gdal::api().OGR_F_SetFieldInteger(f, i, *b ? 1 : 0);
            else gdal::api().OGR_F_SetFieldString(f, i, value_text(value).c_str());
        }
        // The text as the feature holds it, before the driver stores it.
        std::vector<std::string> row;
        for (int i : text_fields_) row.push_back(gdal::api().OGR_F_GetFieldAsString(f, i));
        rows_.push_back(std::move(row));
        gdal::api().OGR_F_SetGeometryDirectly(f, geometry);
        const bool done = gdal::api().OGR_L_CreateFeature(layer_, f) == OGRERR_NONE;
        gdal::api().OGR_F_Destroy(f);
        if (!done) error_ = last_error("cannot write a feature");
        return done;
    }

    // The text fields, by position, and what each feature put in them.
    const std::vector<int>& text_fields() const { return text_fields_; }
    const TextRows& rows() const { return rows_; }

private:
    void add_field(const std::string& name, OGRFieldType type) {
        OGRFieldDefnH d = gdal::api().OGR_Fld_Create(name.c_str(), type);
        if (type == OFTInteger && name != "id") gdal::api().OGR_Fld_SetSubType(d, OFSTBoolean);
        if (gdal::api().OGR_L_CreateField(layer_, d, TRUE) != OGRERR_NONE)
            error_ = last_error("cannot add the field " + name);
        gdal::api().OGR_Fld_Destroy(d);
        // By position: a format with short field names (a Shapefile's ten
        // characters) may have cut the name.
        index_[name] = gdal::api().OGR_FD_GetFieldCount(gdal::api().OGR_L_GetLayerDefn(layer_)) - 1;
        if (type == OFTString) text_fields_.push_back(index_[name]);
    }
    OGRLayerH layer_ = nullptr;
    std::map<std::string, int> index_;
    std::vector<int> text_fields_;
    TextRows rows_;
    std::string& error_;
};

OGRGeometryH multipolygon(const Area& a) {
    OGRGeometryH mp = gdal::api().OGR_G_CreateGeometry(wkbMultiPolygon);
    for (const Polygon& p : a.polygons) {
        OGRGeometryH poly = gdal::api().OGR_G_CreateGeometry(wkbPolygon);
        for (const Ring& r : p.rings) {
            OGRGeometryH ring = gdal::api().OGR_G_CreateGeometry(wkbLinearRing);
            for (const LonLat& q : r) gdal::api().OGR_G_AddPoint_2D(ring, coordinate(q.lon), coordinate(q.lat));
            gdal::api().OGR_G_AddGeometryDirectly(poly, ring);
        }
        gdal::api().OGR_G_AddGeometryDirectly(mp, poly);
    }
    return mp;
}

struct Dataset {
    GDALDatasetH ds = nullptr;
    ~Dataset() {
        if (ds) gdal::api().GDALClose(ds);
    }
};

// What one layer was given, to compare with what its file holds.
struct Written {
    std::string name;
    std::vector<int> text_fields;
    TextRows rows;
};

// Opens the dataset just written and compares each layer's features with
// what was given: as many, with the same text (a format that stores
// another encoding, or cuts a long value, is found out here).
bool read_back(const std::string& format, const std::string& path, bool one_layer, const std::vector<Written>& written,
               std::string& error) {
    const char* const drivers[] = {format.c_str(), nullptr};
    GDALDatasetH ds =
        gdal::api().GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    if (!ds) {
        error = last_error("GDAL cannot read back what it wrote");
        return false;
    }
    Dataset d{ds};
    for (const Written& w : written) {
        OGRLayerH layer = one_layer ? gdal::api().GDALDatasetGetLayer(ds, 0)
                                    : gdal::api().GDALDatasetGetLayerByName(ds, w.name.c_str());
        if (!layer && w.rows.empty()) continue;  // a spreadsheet keeps no empty sheet
        if (!layer) {
            error = "the layer " + w.name + " is missing from what " + format + " wrote";
            return false;
        }
        // Only the text is compared: the geometry is not decoded.
        const char* const ignored[] = {"OGR_GEOMETRY", nullptr};
        gdal::api().OGR_L_SetIgnoredFields(layer, const_cast<const char**>(ignored));
        TextRows rows;
        gdal::api().OGR_L_ResetReading(layer);
        // One more than was written is enough to tell that there are more.
        for (size_t n = 0; n <= w.rows.size(); ++n) {
            OGRFeatureH f = gdal::api().OGR_L_GetNextFeature(layer);
            if (!f) break;
            std::vector<std::string> row;
            for (int i : w.text_fields) row.push_back(gdal::api().OGR_F_GetFieldAsString(f, i));
            gdal::api().OGR_F_Destroy(f);
            rows.push_back(std::move(row));
        }
        if (rows.size() != w.rows.size()) {
            error = "the layer " + w.name + " reads back with " + std::to_string(rows.size()) + " features, not " +
                    std::to_string(w.rows.size());
            return false;
        }
        if (rows == w.rows) continue;
        // Some formats keep features in an order of their own (FlatGeobuf's
        // spatial index).
        TextRows sorted_given = w.rows, sorted_read = rows;
        std::sort(sorted_given.begin(), sorted_given.end());
        std::sort(sorted_read.begin(), sorted_read.end());
        if (sorted_given == sorted_read) continue;
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c] != w.rows[r][c]) {
                    const std::string& given = w.rows[r][c];
                    const std::string& read = rows[r][c];
                    error = "the format " + format + " cannot hold the text " + quoted(given) +
                            (given.compare(0, read.size(), read) == 0
                                 ? " (it reads back cut to " + std::to_string(read.size()) + " bytes)"
                                 : " (it reads back as " + quoted(read) + ")");
                    return false;
                }
    }
    return true;
}

// Writes the layers named in `which` ("contours", "stations", "overlaps")
// to a new dataset at `path`, then reads it back.
bool write_layers(const MapDocument& doc, GDALDriverH driver, const std::string& format, const std::string& path,
                  const std::vector<std::string>& which, std::string& error) {
    Reported reported;
    t_reported = &reported;
    struct Unset {
        ~Unset() { t_reported = nullptr; }
    } unset;
    Dataset d;
    d.ds = gdal::api().GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!d.ds) {
        error = last_error("GDAL cannot create it");
        return false;
    }
    // Text in UTF-8, said so in a .cpg beside the .dbf: a Shapefile's
    // default of ISO-8859-1 would turn most of the world's names into '?'.
    const char* const shapefile_options[] = {"ENCODING=UTF-8", nullptr};
    CSLConstList options = format == "ESRI Shapefile" ? shapefile_options : nullptr;
    OGRSpatialReferenceH srs = gdal::api().OSRNewSpatialReference(nullptr);
    gdal::api().OSRSetWellKnownGeogCS(srs, "WGS84");
    gdal::api().OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
    std::vector<Written> written;
    bool ok = true;
    for (const std::string& name : which) {
        if (name == "stations") {
            std::vector<const Properties*> all;
            for (const StationMark& s : doc.stations) all.push_back(&s.properties);
            Layer layer(d.ds, "stations", wkbPoint, srs, all, options, error);
            ok = layer.ok();
            for (const StationMark& s : doc.stations) {
                if (!ok) break;
                OGRGeometryH pt = gdal::api().OGR_G_CreateGeometry(wkbPoint);
                gdal::api().OGR_G_SetPoint_2D(pt, 0, coordinate(s.position.lon), coordinate(s.position.lat));
                ok = layer.add(s.id, s.id, s.properties, pt);
            }
            if (ok) written.push_back({name, layer.text_fields(), layer.rows()});
        } else if (name == "places") {
            // A point each, named, with its region and population.
            std::vector<Properties> props;
            props.reserve(doc.places.size());
            for (const PlaceMark& p : doc.places) props.push_back({{"region", p.region}, {"population", p.population}});
            std::vector<const Properties*> all;
            for (const Properties& p : props) all.push_back(&p);
            Layer layer(d.ds, "places", wkbPoint, srs, all, options, error);
            ok = layer.ok();
            for (size_t i = 0; i < doc.places.size() && ok; ++i) {
                const PlaceMark& p = doc.places[i];
                OGRGeometryH pt = gdal::api().OGR_G_CreateGeometry(wkbPoint);
                gdal::api().OGR_G_SetPoint_2D(pt, 0, coordinate(p.position.lon), coordinate(p.position.lat));
                ok = layer.add(p.name, place_text(p), props[i], pt);
            }
            if (ok) written.push_back({name, layer.text_fields(), layer.rows()});
        } else {
            const std::vector<Area>& areas = name == "contours" ? doc.contours : doc.overlaps;
            std::vector<const Properties*> all;
            for (const Area& a : areas) all.push_back(&a.properties);
            Layer layer(d.ds, name.c_str(), wkbMultiPolygon, srs, all, options, error);
            ok = layer.ok();
            for (const Area& a : areas) {
                if (!ok) break;
                if (!a.polygons.empty()) ok = layer.add(a.id, a.label, a.properties, multipolygon(a));
            }
            if (ok) written.push_back({name, layer.text_fields(), layer.rows()});
        }
        if (!ok) break;
    }
    gdal::api().OSRDestroySpatialReference(srs);
    gdal::api().GDALClose(d.ds);
    d.ds = nullptr;
    if (ok && reported.failed) {
        error = "GDAL could not write it" + (reported.first.empty() ? std::string() : ": " + reported.first);
        ok = false;
    }
    VSIStatBufL st;
    if (ok && gdal::api().VSIStatL(path.c_str(), &st) != 0) {
        error = "the format " + format + " wrote no file (it keeps its data elsewhere)";
        ok = false;
    }
    ok = ok && read_back(format, path, which.size() == 1, written, error);
    if (ok && reported.failed) {
        error = "GDAL could not read it back" + (reported.first.empty() ? std::string() : ": " + reported.first);
        ok = false;
    }
    return ok;
}

// GDAL loaded and its drivers registered; false with the reason (naming
// the library) when it cannot be loaded.
bool load_gdal(std::string& error) {
    try {
        gdal::api();
        return true;
    } catch (const gdal::Unavailable& e) {
        error = e.what();
        return false;
    }
}

}  // namespace

std::pair<std::string, std::string> stem_and_extension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= base) return {path, ""};
    // A zipped file keeps the extension of what is zipped: x.shp.zip.
    if (path.compare(dot, std::string::npos, ".zip") == 0 && dot > base) {
        const size_t inner = path.rfind('.', dot - 1);
        if (inner != std::string::npos && inner > base) dot = inner;
    }
    return {path.substr(0, dot), path.substr(dot)};
}

bool ogr_format_writable(const std::string& format) {
    // Without GDAL no format can be told from a misspelt one: the writer
    // then fails with the reason, naming the library.
    std::string unused;
    if (!load_gdal(unused)) return true;
    GDALDriverH driver = gdal::api().GDALGetDriverByName(format.c_str());
    return driver && gdal::api().GDALGetMetadataItem(driver, GDAL_DCAP_VECTOR, nullptr) &&
           gdal::api().GDALGetMetadataItem(driver, GDAL_DCAP_CREATE, nullptr);
}

namespace {

// Whether `wanted` more files can be opened at once. GDAL's Shapefile
// writer, out of descriptors, writes a dataset without its .prj or falls
// over opening its .cpg: it is not started without room.
bool descriptors_left(int wanted) {
    std::vector<int> fds;
    for (int i = 0; i < wanted; ++i) {
        const int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) break;
        fds.push_back(fd);
    }
    const bool room = int(fds.size()) == wanted;
    for (int fd : fds) close(fd);
    return room;
}

}  // namespace

bool write_ogr(const MapDocument& doc, const std::string& format, const std::string& path, std::string& error) {
    if (!load_gdal(error)) return false;
    if (!descriptors_left(16)) {
        error = "too few files can be opened at once for GDAL (the limit of open files, ulimit -n, is nearly reached)";
        return false;
    }
    GDALDriverH driver = gdal::api().GDALGetDriverByName(format.c_str());
    if (!driver) {
        error = "no GDAL format " + format;
        return false;
    }
    gdal::api().CPLErrorReset();
    gdal::api().CPLPushErrorHandler(keep_failures);
    bool ok;
    if (gdal::api().GDALGetMetadataItem(driver, GDAL_DCAP_MULTIPLE_VECTOR_LAYERS, nullptr)) {
        std::vector<std::string> layers = {"contours", "stations", "overlaps"};
        if (!doc.places.empty()) layers.push_back("places");
        ok = write_layers(doc, driver, format, path, layers, error);
    } else {
        // One layer a file: the contours in the file named, the others
        // beside it, each with the whole extension (x.shp.zip, a zipped
        // Shapefile, has its stations in x_stations.shp.zip).
        const auto [stem, ext] = stem_and_extension(path);
        ok = write_layers(doc, driver, format, path, {"contours"}, error) &&
             write_layers(doc, driver, format, stem + "_stations" + ext, {"stations"}, error) &&
             (doc.overlaps.empty() ||
              write_layers(doc, driver, format, stem + "_overlaps" + ext, {"overlaps"}, error)) &&
             (doc.places.empty() || write_layers(doc, driver, format, stem + "_places" + ext, {"places"}, error));
    }
    gdal::api().CPLPopErrorHandler();
    if (!ok)
        if (const std::string ran_out = what_ran_out(path); !ran_out.empty()) error = ran_out + "; GDAL: " + error;
    return ok;
}

}  // namespace rarovar::maps
