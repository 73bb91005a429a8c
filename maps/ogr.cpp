// GeoPackage and the other GIS formats through GDAL/OGR's C API.
#include <map>
#include <string>

#include "gdal/gdal_api.h"
#include "maps/map_files.h"
#include "maps/text.h"

namespace rarovar::maps {

namespace {

std::string last_error(const std::string& what) {
    const char* m = gdal::api().CPLGetLastErrorMsg();
    return what + (m && *m ? std::string(": ") + m : std::string());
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
          const std::vector<const Properties*>& all, std::string& error)
        : error_(error) {
        layer_ = gdal::api().GDALDatasetCreateLayer(ds, name, srs, type, nullptr);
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
        gdal::api().OGR_F_SetGeometryDirectly(f, geometry);
        const bool done = gdal::api().OGR_L_CreateFeature(layer_, f) == OGRERR_NONE;
        gdal::api().OGR_F_Destroy(f);
        if (!done) error_ = last_error("cannot write a feature");
        return done;
    }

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
    }
    OGRLayerH layer_ = nullptr;
    std::map<std::string, int> index_;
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

// Writes the layers named in `which` ("contours", "stations", "overlaps")
// to a new dataset at `path`.
bool write_layers(const MapDocument& doc, GDALDriverH driver, const std::string& path,
                  const std::vector<std::string>& which, std::string& error) {
    Dataset d;
    d.ds = gdal::api().GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!d.ds) {
        error = last_error("GDAL cannot create it");
        return false;
    }
    OGRSpatialReferenceH srs = gdal::api().OSRNewSpatialReference(nullptr);
    gdal::api().OSRSetWellKnownGeogCS(srs, "WGS84");
    gdal::api().OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
    bool ok = true;
    for (const std::string& name : which) {
        if (name == "stations") {
            std::vector<const Properties*> all;
            for (const StationMark& s : doc.stations) all.push_back(&s.properties);
            Layer layer(d.ds, "stations", wkbPoint, srs, all, error);
            ok = layer.ok();
            for (const StationMark& s : doc.stations) {
                if (!ok) break;
                OGRGeometryH pt = gdal::api().OGR_G_CreateGeometry(wkbPoint);
                gdal::api().OGR_G_SetPoint_2D(pt, 0, coordinate(s.position.lon), coordinate(s.position.lat));
                ok = layer.add(s.id, s.id, s.properties, pt);
            }
        } else {
            const std::vector<Area>& areas = name == "contours" ? doc.contours : doc.overlaps;
            std::vector<const Properties*> all;
            for (const Area& a : areas) all.push_back(&a.properties);
            Layer layer(d.ds, name.c_str(), wkbMultiPolygon, srs, all, error);
            ok = layer.ok();
            for (const Area& a : areas) {
                if (!ok) break;
                if (!a.polygons.empty()) ok = layer.add(a.id, a.label, a.properties, multipolygon(a));
            }
        }
        if (!ok) break;
    }
    gdal::api().OSRDestroySpatialReference(srs);
    // GDAL 3.6's GDALClose reports a failure to flush only through the
    // error state.
    gdal::api().CPLErrorReset();
    gdal::api().GDALClose(d.ds);
    d.ds = nullptr;
    if (ok && gdal::api().CPLGetLastErrorType() >= CE_Failure) {
        error = last_error("GDAL could not finish it");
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

bool ogr_format_writable(const std::string& format) {
    // Without GDAL no format can be told from a misspelt one: the writer
    // then fails with the reason, naming the library.
    std::string unused;
    if (!load_gdal(unused)) return true;
    GDALDriverH driver = gdal::api().GDALGetDriverByName(format.c_str());
    return driver && gdal::api().GDALGetMetadataItem(driver, GDAL_DCAP_VECTOR, nullptr) &&
           gdal::api().GDALGetMetadataItem(driver, GDAL_DCAP_CREATE, nullptr);
}

bool write_ogr(const MapDocument& doc, const std::string& format, const std::string& path, std::string& error) {
    if (!load_gdal(error)) return false;
    GDALDriverH driver = gdal::api().GDALGetDriverByName(format.c_str());
    if (!driver) {
        error = "no GDAL format " + format;
        return false;
    }
    gdal::api().CPLErrorReset();
    gdal::api().CPLPushErrorHandler(gdal::api().CPLQuietErrorHandler);
    bool ok;
    if (gdal::api().GDALGetMetadataItem(driver, GDAL_DCAP_MULTIPLE_VECTOR_LAYERS, nullptr)) {
        ok = write_layers(doc, driver, path, {"contours", "stations", "overlaps"}, error);
    } else {
        // One layer a file: the contours in the file named, the others
        // beside it.
        const size_t slash = path.rfind('/');
        const size_t dot = path.rfind('.');
        const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
        const std::string stem = has_ext ? path.substr(0, dot) : path;
        const std::string ext = has_ext ? path.substr(dot) : "";
        ok = write_layers(doc, driver, path, {"contours"}, error) &&
             write_layers(doc, driver, stem + "_stations" + ext, {"stations"}, error) &&
             (doc.overlaps.empty() || write_layers(doc, driver, stem + "_overlaps" + ext, {"overlaps"}, error));
    }
    gdal::api().CPLPopErrorHandler();
    return ok;
}

}  // namespace rarovar::maps
