#include "contour/contour_map.h"

#include <algorithm>

#include "contour/coordinates.h"
#include "maps/map_files.h"

namespace rarovar::contour {

namespace maps = rarovar::maps;

rarovar::maps::MapDocument contour_map(const Contour& c, const std::string& name) {
    const ContourRequest& q = c.request;
    maps::MapDocument doc;
    doc.title = (name.empty() ? "" : name + " ") + contour_title(q);
    doc.centre = {q.lon_deg, q.lat_deg};

    const bool erp_per_radial = q.haat_file && q.haat_file->erp_field;
    double far_km = 0.0, near_km = 0.0, far_az = 0.0, near_az = 0.0;
    for (size_t i = 0; i < c.vertices.size(); ++i) {
        const Vertex& v = c.vertices[i];
        if (i == 0 || v.distance_km > far_km) far_km = v.distance_km, far_az = v.azimuth_deg;
        if (i == 0 || v.distance_km < near_km) near_km = v.distance_km, near_az = v.azimuth_deg;
    }
    double haat_lo = q.haat_m, haat_hi = q.haat_m, erp_lo = q.erp_kw, erp_hi = q.erp_kw;
    for (size_t i = 0; i < c.radials.size(); ++i) {
        const Radial& r = c.radials[i];
        if (i == 0) haat_lo = haat_hi = r.haat_m, erp_lo = erp_hi = r.erp_kw;
        haat_lo = std::min(haat_lo, r.haat_m), haat_hi = std::max(haat_hi, r.haat_m);
        erp_lo = std::min(erp_lo, r.erp_kw), erp_hi = std::max(erp_hi, r.erp_kw);
    }
    const auto range = [](double lo, double hi, int decimals, const char* unit) {
        return lo == hi ? number_text(lo, decimals) + " " + unit
                        : number_text(lo, decimals) + " to " + number_text(hi, decimals) + " " + unit;
    };
    std::vector<double> left_out;
    for (const Radial& r : c.radials)
        if (!r.answer.answered) left_out.push_back(r.azimuth_deg);

    // The station's parameters, as its popup and description table show them.
    maps::Properties station;
    if (!name.empty()) station.emplace_back("name", name);
    station.emplace_back("channel", std::int64_t(q.channel));
    if (erp_per_radial) {
        station.emplace_back("erp", "per radial, " + range(erp_lo, erp_hi, 3, "kW"));
    } else {
        station.emplace_back("erp_kw", q.erp_kw);
        station.emplace_back("directional", bool(q.pattern));
        if (q.pattern && q.pattern_rotation_deg != 0.0)
            station.emplace_back("pattern_rotation_deg", q.pattern_rotation_deg);
    }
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
    station.emplace_back("field_mvm", tidy(rarovar::mvm_from_dbu(q.field_dbu)));
    station.emplace_back("latitude_deg", maps::coordinate(q.lat_deg));
    station.emplace_back("longitude_deg", maps::coordinate(q.lon_deg));
    if (!c.vertices.empty()) {
        station.emplace_back("contour_nearest_km", tidy(near_km));
        station.emplace_back("contour_farthest_km", tidy(far_km));
    }
    station.emplace_back("radials", std::int64_t(c.radials.size()));
    station.emplace_back("radials_on_contour", std::int64_t(c.vertices.size()));
    station.emplace_back("azimuths_left_out_deg", left_out);
    doc.stations.push_back({name, {q.lon_deg, q.lat_deg}, station});

    if (!c.rings.empty()) {
        maps::Area area;
        area.id = name;
        area.label = doc.title;
        for (const Ring& ring : c.rings) area.polygons.push_back({{ring}});
        area.properties = station;
        area.properties.insert(area.properties.begin(), {"title", doc.title});
        doc.contours.push_back(std::move(area));
    }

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
                         number_text(tidy(rarovar::mvm_from_dbu(q.field_dbu)), 4) + " mV/m)");
    if (!c.vertices.empty())
        doc.legend.push_back("Contour " + number_text(near_km, 1) + " km (" + number_text(near_az, 1) + "\u00B0) to " +
                             number_text(far_km, 1) + " km (" + number_text(far_az, 1) + "\u00B0) from the station; " +
                             std::to_string(c.vertices.size()) + " of " + std::to_string(c.radials.size()) +
                             " radials on it");
    return doc;
}

}  // namespace rarovar::contour
