/*
 * Turns a map document into one GeoJSON FeatureCollection: contours first, then overlaps, stations
 * and places, each feature telling its sort in the property kind. Geometry is built as plain text
 * and properties as ordered JSON objects dumped to text, and the two are joined by concatenation.
 * Nothing parses the result again, so each helper has to return a complete, balanced JSON value.
 */
#include <nlohmann/json.hpp>

#include "maps/map_files.h"

namespace rarovar::maps {

namespace {

using nlohmann::ordered_json;

ordered_json value_json(const Value& v) {
    return std::visit([](const auto& x) { return ordered_json(x); }, v);
}

// Coordinates are written here, not by the JSON library, whose shortest
// form of a double is not always the shortest (-74.11240599999999).
std::string position_text(const LonLat& p) {
    // GeoJSON puts longitude before latitude.
    std::string s = "[";
    s += coordinate_text(p.lon);
    s += ',';
    s += coordinate_text(p.lat);
    s += ']';
    return s;
}

std::string polygon_text(const Polygon& polygon) {
    std::string s = "[";
    for (const Ring& r : polygon.rings) {
        // Once the text is longer than its opening bracket, a ring is already written and the next
        // needs a comma: two rings give [[...],[...]].
        s += s.size() > 1 ? ",[" : "[";
        for (size_t i = 0; i < r.size(); ++i) {
            if (i) s += ',';
            s += position_text(r[i]);
        }
        s += "]";
    }
    return s + "]";
}

// Compact, with UTF-8 left unescaped; bytes that are not valid UTF-8 become U+FFFD, where the
// default handler would throw.
std::string dumped(const ordered_json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

std::string area_feature(const Area& a, const char* kind) {
    std::string geometry;
    // The callers skip areas without polygons, so the else branch means two or more.
    if (a.polygons.size() == 1) {
        geometry = R"({"type":"Polygon","coordinates":)" + polygon_text(a.polygons[0]) + "}";
    } else {
        geometry = R"({"type":"MultiPolygon","coordinates":[)";
        for (size_t i = 0; i < a.polygons.size(); ++i) {
            if (i) geometry += ',';
            geometry += polygon_text(a.polygons[i]);
        }
        geometry += "]}";
    }
    ordered_json p;
    p["kind"] = kind;
    if (!a.id.empty()) p["id"] = a.id;
    if (!a.label.empty()) p["label"] = a.label;
    // Set last, so a property keyed kind, id or label replaces the value above but keeps its place
    // in the order.
    for (const auto& [key, value] : a.properties) p[key] = value_json(value);
    return R"({"type":"Feature","geometry":)" + geometry + R"(,"properties":)" + dumped(p) + "}";
}

}  // namespace

std::string geojson_text(const MapDocument& doc) {
    std::vector<std::string> features;
    for (const Area& a : doc.contours)
        if (!a.polygons.empty()) features.push_back(area_feature(a, "contour"));
    for (const Area& a : doc.overlaps)
        if (!a.polygons.empty()) features.push_back(area_feature(a, "overlap"));
    for (const StationMark& st : doc.stations) {
        ordered_json p;
        p["kind"] = "station";
        if (!st.id.empty()) p["id"] = st.id;
        for (const auto& [key, value] : st.properties) p[key] = value_json(value);
        features.push_back(R"({"type":"Feature","geometry":{"type":"Point","coordinates":)" +
                           position_text(st.position) + R"(},"properties":)" + dumped(p) + "}");
    }
    for (const PlaceMark& place : doc.places) {
        ordered_json p;
        p["kind"] = "place";
        p["name"] = place.name;
        p["region"] = place.region;
        p["population"] = place.population;
        features.push_back(R"({"type":"Feature","geometry":{"type":"Point","coordinates":)" +
                           position_text(place.position) + R"(},"properties":)" + dumped(p) + "}");
    }
    std::string s = R"({"type":"FeatureCollection",)";
    // Dumping the title as a JSON string supplies its quotes and escapes.
    if (!doc.title.empty()) s += R"("name":)" + dumped(ordered_json(doc.title)) + ",";
    s += R"("features":[)";
    for (size_t i = 0; i < features.size(); ++i) s += (i ? "," : "") + features[i];
    return s + "]}\n";
}

}  // namespace rarovar::maps
