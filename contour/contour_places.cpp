/*
 * Finds the places within a contour and reports them with their total population. contour_places
 * does the search once, and its result goes to write_places for text, CSV or JSON and to
 * add_places for the map. Those two recompute nothing, so their counts and totals agree. The
 * entries reach their place through a pointer, so the places must still exist when the result is
 * written.
 */
#include "contour/contour_places.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "inputs/csv.h"
#include "inputs/numbers.h"

namespace rarovar::contour {

namespace {

constexpr auto fixed = inputs::fixed_text;

// Aligns to the right by adding spaces in front; text already as wide as the column is returned
// whole, not cut.
std::string padded(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string csv_field(std::string_view s) {
    std::string out;
    inputs::append_csv_field(out, s);
    return out;
}

// Distances to the metre, bearings to a tenth of a degree: a place's
// centre point is no finer than that.
double km3(double v) { return std::round(v * 1000.0) / 1000.0; }
double deg1(double v) { return std::round(v * 10.0) / 10.0; }

// Used for both the text report and the map legend, so the two state the count in the same words.
std::string count_line(const Contour& c, const ContourPlaces& p) {
    return "Places inside the " + contour_title(c.request) + ": " + std::to_string(p.found.size()) +
           ", population " + std::to_string(p.population) + " (" + PLACES_NOTE + ")";
}

}  // namespace

ContourPlaces contour_places(const Contour& c, const std::vector<places::Place>& list) {
    ContourPlaces p;
    // Nothing can lie inside a contour without rings, so the list is not searched.
    if (c.rings.empty()) return p;
    std::vector<maps::Polygon> polygons;
    for (const Ring& ring : c.rings) polygons.push_back({{ring}});
    p.found = places::inside(list, polygons, {c.request.lon_deg, c.request.lat_deg});
    p.population = places::population(p.found);
    return p;
}

void write_places(std::ostream& out, const Contour& c, const ContourPlaces& p, TableFormat format) {
    switch (format) {
    case TableFormat::Text:
        out << "\n" << count_line(c, p) << "\n";
        if (p.found.empty()) break;
        out << "population  distance_km  bearing_deg  region  name\n";
        // The widths follow the header: "population" has 10 characters, and "distance_km" and
        // "bearing_deg" have 11 each plus two spaces, hence 13. A region is filled up to 6, the
        // length of its heading; a longer one pushes the name to the right.
        for (const places::PlaceInside& f : p.found)
            out << padded(std::to_string(f.place->population), 10) << padded(fixed(f.distance_km, 3), 13)
                << padded(fixed(f.bearing_deg, 1), 13) << "  " << f.place->region
                << std::string(f.place->region.size() < 6 ? 6 - f.place->region.size() : 0, ' ') << "  "
                << f.place->name << "\n";
        break;
    case TableFormat::Csv: {
        // Ends with a comma, as it supplies the first two columns of the place rows and of the
        // total.
        const std::string level = number_text(c.request.field_dbu, 2) + "," + csv_field(model_name(c.request)) + ",";
        out << "\nfield_dbu,curve,name,region,country,population,distance_km,bearing_deg\n";
        for (const places::PlaceInside& f : p.found)
            out << level << csv_field(f.place->name) << ',' << csv_field(f.place->region) << ','
                << f.place->country << ',' << f.place->population << ',' << fixed(f.distance_km, 3) << ','
                << fixed(f.bearing_deg, 1) << "\n";
        // The total stands in the name column and is written even when no place was found. Region,
        // country, distance and bearing stay empty, which keeps the row at eight fields.
        out << level << csv_field(std::string("total (") + PLACES_NOTE + ")") << ",,," << p.population << ",,\n";
        break;
    }
    case TableFormat::Json: {
        nlohmann::ordered_json j;
        j["field_dbu"] = c.request.field_dbu;
        j["curve"] = model_name(c.request);
        // Made an array from the start, so that no places gives [] and not null.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const places::PlaceInside& f : p.found)
            list.push_back({{"name", f.place->name},
                            {"region", f.place->region},
                            {"country", f.place->country},
                            {"population", f.place->population},
                            {"distance_km", km3(f.distance_km)},
                            {"bearing_deg", deg1(f.bearing_deg)}});
        j["places"] = std::move(list);
        j["population"] = p.population;
        j["counts"] = PLACES_NOTE;
        // Invalid UTF-8 in a place name is replaced, where the default handler would throw.
        out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        break;
    }
    }
}

void add_places(rarovar::maps::MapDocument& doc, const Contour& c, const ContourPlaces& p) {
    for (const places::PlaceInside& f : p.found) {
        bool marked = false;
        // Contours of several levels can hold the same place. Name and exact position together
        // identify it, so a second call on the same document adds no second mark, though it does
        // add its own table and legend line.
        for (const maps::PlaceMark& m : doc.places)
            marked = marked || (m.name == f.place->name && m.position.lon == f.place->position.lon &&
                                m.position.lat == f.place->position.lat);
        if (!marked) doc.places.push_back({f.place->name, f.place->region, f.place->population, f.place->position});
    }
    // The places table of the printed exhibit.
    maps::Table t;
    t.title = "Places inside the " + contour_title(c.request);
    t.columns = {{"place", false}, {"region", false}, {"population", true}, {"distance (km)", true},
                 {"bearing (deg)", true}};
    // The table lists the found places whether or not they were marked just now, so its rows match
    // the count in the note.
    for (const places::PlaceInside& f : p.found)
        t.rows.push_back({f.place->name, f.place->region, std::to_string(f.place->population),
                          fixed(f.distance_km, 1), fixed(f.bearing_deg, 1)});
    t.notes.push_back(std::to_string(p.found.size()) + " places, population " + std::to_string(p.population) + ": " +
                      PLACES_NOTE);
    doc.tables.push_back(std::move(t));
    doc.legend.push_back(count_line(c, p));
}

}  // namespace rarovar::contour
