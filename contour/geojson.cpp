/*
 * Turns a contour into the text of one GeoJSON FeatureCollection. A single set of properties,
 * drawn from the request and its radials, serves two features: the contour's area, written only
 * when there are rings, and the station's point, which comes last and is written even without
 * them.
 */
#include <cmath>
#include <nlohmann/json.hpp>

#include "contour/map_files.h"

namespace rarovar::contour {

// Keeps seven decimals, about a centimetre on the ground: -73.98566712 becomes -73.9856671. A
// value such as -0.00000001 rounds to negative zero, which equals 0.0 and so is replaced.
double coordinate(double deg) {
    const double r = std::round(deg * 1e7) / 1e7;
    return r == 0.0 ? 0.0 : r;  // no "-0.0"
}

namespace {

using nlohmann::ordered_json;

ordered_json properties(const Contour& c) {
    const ContourRequest& q = c.request;
    ordered_json p;
    p["name"] = contour_title(q);
    p["curve"] = curve_name(q.curve);
    p["field_dbu"] = q.field_dbu;
    p["field_mvm"] = tidy(rarovar::mvm_from_dbu(q.field_dbu));
    p["channel"] = q.channel;
    p["station_lat_deg"] = q.lat_deg;
    p["station_lon_deg"] = q.lon_deg;
    // When the file carries the power too, erp_kw and the pattern are left out of the properties.
    if (q.haat_file && q.haat_file->erp_field) {
        p["erp_file"] = q.haat_source;
    } else {
        p["erp_kw"] = q.erp_kw;
        if (q.pattern) p["pattern_file"] = q.pattern_source;
    }
    if (!q.terrain_source.empty()) {
        p["terrain"] = q.terrain_source;
        p["rcamsl_m"] = q.rcamsl_m;
        p["station_haat_m"] = q.station_haat_m;
    } else if (q.haat_file) {
        p["haat_file"] = q.haat_source;
    } else {
        p["haat_m"] = q.haat_m;
    }
    p["radials"] = c.radials.size();
    p["radials_on_contour"] = c.vertices.size();
    // Made an array from the start: a default value would print as null, not [], when every radial
    // has an answer.
    ordered_json left_out = ordered_json::array();
    for (const Radial& r : c.radials)
        if (!r.answer.answered) left_out.push_back(r.azimuth_deg);
    p["azimuths_left_out_deg"] = left_out;
    p["units"] = {{"field", "dBu"}, {"distance", "km"}, {"erp", "kW"}, {"haat", "m"}, {"azimuth", "degrees true"}};
    return p;
}

// Points are copied as they come, longitude first, so the ring must already end on its first point
// as GeoJSON requires.
ordered_json ring_json(const Ring& ring) {
    ordered_json r = ordered_json::array();
    for (const Position& p : ring) r.push_back({coordinate(p.lon), coordinate(p.lat)});
    return r;
}

}  // namespace

std::string geojson_text(const Contour& c) {
    const ordered_json props = properties(c);
    ordered_json features = ordered_json::array();
    if (!c.rings.empty()) {
        ordered_json geometry;
        // Several rings become separate polygons of one feature, none a hole in another.
        if (c.rings.size() == 1) {
            geometry["type"] = "Polygon";
            geometry["coordinates"] = ordered_json::array({ring_json(c.rings[0])});
        } else {
            geometry["type"] = "MultiPolygon";
            ordered_json polys = ordered_json::array();
            for (const Ring& r : c.rings) polys.push_back(ordered_json::array({ring_json(r)}));
            geometry["coordinates"] = polys;
        }
        ordered_json f;
        f["type"] = "Feature";
        f["geometry"] = geometry;
        f["properties"] = props;
        features.push_back(f);
    }
    ordered_json station;
    station["type"] = "Feature";
    station["geometry"] = {{"type", "Point"},
                           {"coordinates", {coordinate(c.request.lon_deg), coordinate(c.request.lat_deg)}}};
    ordered_json sp = props;
    sp["name"] = "station, channel " + std::to_string(c.request.channel);
    station["properties"] = sp;
    features.push_back(station);
    ordered_json doc;
    doc["type"] = "FeatureCollection";
    doc["features"] = features;
    // Source names may hold bytes that are not UTF-8; these become U+FFFD, where the default
    // handler would throw.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace rarovar::contour
