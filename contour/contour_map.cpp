/*
 * Turns computed contours into a map document with a station, contour areas and legend lines.
 * one_level does this for one contour, and contour_map returns that document as it is when there
 * is just one level. For several levels, contour_map takes the station, the centre and the first
 * two legend lines from the first level's document, then adds a style, a legend line and the areas
 * for each level. The levels are therefore expected to share one station with the same ERP and
 * HAAT.
 */
#include "contour/contour_map.h"

#include <algorithm>
#include <iterator>

#include "contour/coordinates.h"
#include "maps/map_files.h"

namespace rarovar::contour {

namespace maps = rarovar::maps;

namespace {

// "1 mV/m": the field of a level in the other unit.
std::string mvm_text(double field_dbu) { return number_text(tidy(rarovar::mvm_from_dbu(field_dbu)), 4) + " mV/m"; }

// "20.1 km (45°) to 35.2 km (200°)": the nearest and farthest vertices.
std::string reach_text(const Contour& c) {
    // The first vertex sets both ends, so the starting zeros do not count as distances. The strict
    // comparisons keep the earlier vertex when two are equally far.
    double far_km = 0.0, near_km = 0.0, far_az = 0.0, near_az = 0.0;
    for (size_t i = 0; i < c.vertices.size(); ++i) {
        const Vertex& v = c.vertices[i];
        if (i == 0 || v.distance_km > far_km) far_km = v.distance_km, far_az = v.azimuth_deg;
        if (i == 0 || v.distance_km < near_km) near_km = v.distance_km, near_az = v.azimuth_deg;
    }
    return number_text(near_km, 1) + " km (" + number_text(near_az, 1) + "\u00B0) to " + number_text(far_km, 1) +
           " km (" + number_text(far_az, 1) + "\u00B0)";
}

// The mean distance of a contour's vertices, by which the levels nest.
double mean_km(const Contour& c) {
    double sum = 0.0;
    for (const Vertex& v : c.vertices) sum += v.distance_km;
    // Without vertices the division would be 0 by 0 and give NaN, which has no place in a sort
    // key.
    return c.vertices.empty() ? 0.0 : sum / double(c.vertices.size());
}

// Builds a complete document for one contour. The station, its properties and the legend are
// filled in even if the contour has no rings; only the area is then absent.
maps::MapDocument one_level(const Contour& c, const std::string& name) {
    const ContourRequest& q = c.request;
    maps::MapDocument doc;
    doc.title = (name.empty() ? "" : name + " ") + contour_title(q);
    // Map positions take longitude first, whereas the legend gives latitude first.
    doc.centre = {q.lon_deg, q.lat_deg};

    // The HAAT file can bring its own ERP. The range over the radials is then reported in place of
    // q.erp_kw and the pattern.
    const bool erp_per_radial = q.haat_file && q.haat_file->erp_field;
    double far_km = 0.0, near_km = 0.0;
    for (size_t i = 0; i < c.vertices.size(); ++i) {
        const Vertex& v = c.vertices[i];
        if (i == 0 || v.distance_km > far_km) far_km = v.distance_km;
        if (i == 0 || v.distance_km < near_km) near_km = v.distance_km;
    }
    // The request's own values stand only when there are no radials. The first radial replaces
    // them, so that they cannot stretch a range they are not part of.
    double haat_lo = q.haat_m, haat_hi = q.haat_m, erp_lo = q.erp_kw, erp_hi = q.erp_kw;
    for (size_t i = 0; i < c.radials.size(); ++i) {
        const Radial& r = c.radials[i];
        if (i == 0) haat_lo = haat_hi = r.haat_m, erp_lo = erp_hi = r.erp_kw;
        haat_lo = std::min(haat_lo, r.haat_m), haat_hi = std::max(haat_hi, r.haat_m);
        erp_lo = std::min(erp_lo, r.erp_kw), erp_hi = std::max(erp_hi, r.erp_kw);
    }
    // One value is written once and two as a span: 30 and 30 give "30 m", 30 and 45 give "30 to 45
    // m".
    const auto range = [](double lo, double hi, int decimals, const char* unit) {
        return lo == hi ? number_text(lo, decimals) + " " + unit
                        : number_text(lo, decimals) + " to " + number_text(hi, decimals) + " " + unit;
    };
    // Radials without an answer add nothing to the contour; their azimuths are listed so that the
    // map's data says where it has gaps.
    std::vector<double> left_out;
    for (const Radial& r : c.radials)
        if (!r.answer.answered) left_out.push_back(r.azimuth_deg);

    // The station's parameters, as its popup and description table show them.
    maps::Properties station;
    if (!name.empty()) station.emplace_back("name", name);
    station.emplace_back("channel", std::int64_t(q.channel));
    // The key tells what kind of value follows: erp holds text with a range, erp_kw a number. The
    // same goes for haat and haat_m below.
    if (erp_per_radial) {
        station.emplace_back("erp", "per radial, " + range(erp_lo, erp_hi, 3, "kW"));
    } else {
        station.emplace_back("erp_kw", q.erp_kw);
        station.emplace_back("directional", bool(q.pattern));
        if (q.pattern && q.pattern_rotation_deg != 0.0)
            station.emplace_back("pattern_rotation_deg", q.pattern_rotation_deg);
    }
    // The order of the tests decides the wording: terrain comes before a HAAT file, and the single
    // height is used only when neither is given.
    if (!q.terrain_source.empty()) {
        // The terrain is named by its path on the user's disk: left out.
        station.emplace_back("haat", "from terrain, per radial, " + range(haat_lo, haat_hi, 1, "m"));
        station.emplace_back("rcamsl_m", q.rcamsl_m);
        station.emplace_back("station_haat_m", q.station_haat_m);
    } else if (q.haat_file) {
        station.emplace_back("haat", "per radial, " + range(haat_lo, haat_hi, 1, "m"));
    } else {
        station.emplace_back("haat_m", q.haat_m);
    }
    station.emplace_back("curve", model_name(q));
    station.emplace_back("field_dbu", q.field_dbu);
    // tidy removes the stray digits that widening a float would otherwise carry into the output.
    station.emplace_back("field_mvm", tidy(rarovar::mvm_from_dbu(q.field_dbu)));
    station.emplace_back("latitude_deg", maps::coordinate(q.lat_deg));
    station.emplace_back("longitude_deg", maps::coordinate(q.lon_deg));
    // Without vertices near_km and far_km are still the starting zeros, so they are not offered as
    // distances.
    if (!c.vertices.empty()) {
        station.emplace_back("contour_nearest_km", tidy(near_km));
        station.emplace_back("contour_farthest_km", tidy(far_km));
    }
    station.emplace_back("radials", std::int64_t(c.radials.size()));
    station.emplace_back("radials_on_contour", std::int64_t(c.vertices.size()));
    station.emplace_back("azimuths_left_out_deg", left_out);
    // The station keeps a copy of the properties, since the same set goes to the contour's area
    // below.
    doc.stations.push_back({name, {q.lon_deg, q.lat_deg}, station});

    if (!c.rings.empty()) {
        maps::Area area;
        area.id = name;
        area.label = doc.title;
        // Each ring becomes a polygon of its own, not a hole in another.
        for (const Ring& ring : c.rings) area.polygons.push_back({{ring}});
        area.properties = station;
        // The title is put ahead of the station's parameters, so that it comes first among the
        // area's properties.
        area.properties.insert(area.properties.begin(), {"title", doc.title});
        doc.contours.push_back(std::move(area));
    }

    // contour_map picks the first two legend lines by position. The station line and the channel
    // line must stay first and second, with whatever depends on the level after them.
    doc.legend.push_back("Station " + (name.empty() ? std::string() : name + ", ") + latitude_text(q.lat_deg) + ", " +
                         longitude_text(q.lon_deg));
    std::string erp_line = "Channel " + std::to_string(q.channel) + "; ERP ";
    if (erp_per_radial) erp_line += range(erp_lo, erp_hi, 3, "kW") + " by radial";
    else erp_line += number_text(q.erp_kw, 3) + " kW" + (q.pattern ? ", directional" : "");
    erp_line +=
        "; HAAT " + (q.haat_file ? range(haat_lo, haat_hi, 1, "m") + " by radial" : number_text(q.haat_m, 1) + " m");
    if (!q.terrain_source.empty())
        erp_line += " from terrain (station HAAT " + number_text(q.station_haat_m, 1) + " m, RCAMSL " +
                    number_text(q.rcamsl_m, 1) + " m)";
    doc.legend.push_back(erp_line);
    doc.legend.push_back("Curve " + model_name(q) + "; field " + number_text(q.field_dbu, 2) + " dBu (" +
                         mvm_text(q.field_dbu) + ")");
    if (!c.vertices.empty())
        doc.legend.push_back("Contour " + reach_text(c) + " from the station; " + std::to_string(c.vertices.size()) +
                             " of " + std::to_string(c.radials.size()) + " radials on it");
    return doc;
}

// The fields of the levels grouped by model, in the order given:
// "70, 60, 54 dBu F(50,50); 40 dBu F(50,10) contours".
std::string levels_title(const std::vector<Contour>& levels) {
    // A vector, not a sorted map, keeps the models in the order they first appear. A later level
    // of a known model is appended to its group even if another model came in between.
    std::vector<std::pair<std::string, std::string>> groups;
    for (const Contour& c : levels) {
        const std::string model = model_name(c.request), field = number_text(c.request.field_dbu, 2);
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& x) { return x.first == model; });
        if (g == groups.end()) groups.emplace_back(model, field);
        else g->second += ", " + field;
    }
    std::string s;
    for (const auto& [model, fields] : groups) s += (s.empty() ? "" : "; ") + fields + " dBu " + model;
    return s + " contours";
}

// Outline and fill of each level in turn, the first the single contour's.
constexpr const char* LEVEL_COLOURS[][2] = {{"#1040b0", "#60a0f0"}, {"#c05000", "#f0a040"}, {"#207040", "#60c080"},
                                            {"#7030a0", "#b080e0"}, {"#a02040", "#e07090"}, {"#006878", "#40b0c0"}};

}  // namespace

rarovar::maps::MapDocument contour_map(const std::vector<Contour>& levels, const std::string& name) {
    if (levels.size() == 1) return one_level(levels.front(), name);
    maps::MapDocument doc;
    // With no levels there is no station to show, and front() below would have nothing to refer
    // to.
    if (levels.empty()) return doc;
    // The station's own properties and the first two lines of the legend
    // are every level's; what is a level's goes with its contour.
    const maps::MapDocument first = one_level(levels.front(), name);
    doc.title = (name.empty() ? "" : name + " ") + levels_title(levels);
    doc.centre = first.centre;
    doc.stations = first.stations;
    maps::Properties& station = doc.stations.front().properties;
    // Picks out the properties that differ from level to level. A new property of that kind in
    // one_level has to be added to KEYS too, or the shared station would show the first level's
    // value for all of them.
    const auto level_key = [](const auto& p) {
        static const char* const KEYS[] = {"curve",
                                           "field_dbu",
                                           "field_mvm",
                                           "contour_nearest_km",
                                           "contour_farthest_km",
                                           "radials_on_contour",
                                           "azimuths_left_out_deg"};
        return std::find(std::begin(KEYS), std::end(KEYS), p.first) != std::end(KEYS);
    };
    // remove_if only moves the kept entries forward, in their order; erase then drops the tail.
    station.erase(std::remove_if(station.begin(), station.end(), level_key), station.end());
    doc.legend = {first.legend.at(0), first.legend.at(1)};

    // Each area is held with its contour's mean distance, which the sort below uses as its key.
    std::vector<std::pair<double, maps::Area>> areas;
    for (size_t i = 0; i < levels.size(); ++i) {
        const Contour& c = levels[i];
        const std::string key = number_text(c.request.field_dbu, 2) + " dBu " + model_name(c.request);
        maps::AreaStyle style;
        // This name is the link between style and area: it is copied to a.style below, and
        // numbering by position keeps it unique among the levels.
        style.name = "level-" + std::to_string(i + 1);
        style.key = key;
        // The colours start over after the sixth pair: the seventh level has i = 6 and takes pair
        // 0 again.
        style.stroke = LEVEL_COLOURS[i % std::size(LEVEL_COLOURS)][0];
        style.fill = LEVEL_COLOURS[i % std::size(LEVEL_COLOURS)][1];
        doc.legend.push_back(key + " (" + mvm_text(c.request.field_dbu) + "): " + reach_text(c) + ", " +
                             std::to_string(c.vertices.size()) + " of " + std::to_string(c.radials.size()) +
                             " radials");
        // Only the areas of this document are used. A level without rings has none, yet it still
        // gets its legend line and style.
        maps::MapDocument own = one_level(c, name);
        for (maps::Area& a : own.contours) {
            a.style = style.name;
            areas.emplace_back(mean_km(c), std::move(a));
        }
        doc.styles.push_back(std::move(style));
    }
    // The wider levels beneath, so that each lies over the ones it is in.
    std::stable_sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Means of 25, 60 and 40 km are added as 60, 40 and 25. Styles and legend lines stay in the
    // order of the levels, and equal means keep that order too.
    for (auto& [km, a] : areas) doc.contours.push_back(std::move(a));
    return doc;
}

}  // namespace rarovar::contour
