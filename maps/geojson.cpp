#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "maps/map_files.h"

namespace rarovar::maps {

namespace {

using nlohmann::ordered_json;

ordered_json value_json(const Value& v) {
    return std::visit([](const auto& x) { return ordered_json(x); }, v);
}

// Coordinates are written here, not by the JSON library, whose shortest
// form of a double is not always the shortest (-74.11240599999999).
void write_position(std::ostream& out, const LonLat& p) {
    out << '[' << coordinate_text(p.lon) << ',' << coordinate_text(p.lat) << ']';
}

void write_polygon(std::ostream& out, const Polygon& polygon) {
    out << '[';
    for (size_t k = 0; k < polygon.rings.size(); ++k) {
        out << (k ? ",[" : "[");
        const Ring& r = polygon.rings[k];
        for (size_t i = 0; i < r.size(); ++i) {
            if (i) out << ',';
            write_position(out, r[i]);
        }
        out << ']';
    }
    out << ']';
}

std::string dumped(const ordered_json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

void write_area(std::ostream& out, const Area& a, const char* kind) {
    out << R"({"type":"Feature","geometry":)";
    if (a.polygons.size() == 1) {
        out << R"({"type":"Polygon","coordinates":)";
        write_polygon(out, a.polygons[0]);
        out << '}';
    } else {
        out << R"({"type":"MultiPolygon","coordinates":[)";
        for (size_t i = 0; i < a.polygons.size(); ++i) {
            if (i) out << ',';
            write_polygon(out, a.polygons[i]);
        }
        out << "]}";
    }
    ordered_json p;
    p["kind"] = kind;
    if (!a.id.empty()) p["id"] = a.id;
    if (!a.label.empty()) p["label"] = a.label;
    for (const auto& [key, value] : a.properties) p[key] = value_json(value);
    out << R"(,"properties":)" << dumped(p) << '}';
}

}  // namespace

void write_geojson(const MapDocument& doc, std::ostream& out) {
    out << R"({"type":"FeatureCollection",)";
    if (!doc.title.empty()) out << R"("name":)" << dumped(ordered_json(doc.title)) << ',';
    out << R"("features":[)";
    bool first = true;
    const auto next = [&] {
        if (!first) out << ',';
        first = false;
    };
    for (const Area& a : doc.contours)
        if (!a.polygons.empty()) next(), write_area(out, a, "contour");
    for (const Area& a : doc.overlaps)
        if (!a.polygons.empty()) next(), write_area(out, a, "overlap");
    for (const StationMark& st : doc.stations) {
        next();
        ordered_json p;
        p["kind"] = "station";
        if (!st.id.empty()) p["id"] = st.id;
        for (const auto& [key, value] : st.properties) p[key] = value_json(value);
        out << R"({"type":"Feature","geometry":{"type":"Point","coordinates":)";
        write_position(out, st.position);
        out << R"(},"properties":)" << dumped(p) << '}';
    }
    for (const PlaceMark& place : doc.places) {
        next();
        ordered_json p;
        p["kind"] = "place";
        p["name"] = place.name;
        p["region"] = place.region;
        p["population"] = place.population;
        out << R"({"type":"Feature","geometry":{"type":"Point","coordinates":)";
        write_position(out, place.position);
        out << R"(},"properties":)" << dumped(p) << '}';
    }
    out << "]}\n";
}

std::string geojson_text(const MapDocument& doc) {
    std::ostringstream out;
    write_geojson(doc, out);
    return std::move(out).str();
}

}  // namespace rarovar::maps
