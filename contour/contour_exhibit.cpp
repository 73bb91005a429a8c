/*
 * Builds the table of radials, with a row per azimuth and a distance column per contour level. The
 * first level supplies the azimuth, ERP, HAAT and height unit of the rows, so the levels need to
 * share one station and the same azimuths in the same order.
 */
#include "contour/contour_exhibit.h"

#include <string>

#include "inputs/heights.h"

namespace rarovar::contour {

rarovar::maps::Table radial_table(const std::vector<Contour>& levels) {
    rarovar::maps::Table t;
    t.title = "Radials";
    if (levels.empty()) return t;
    const Contour& first = levels.front();
    const inputs::HeightUnit unit = first.request.heights;
    t.columns = {{"azimuth (deg)", true},
                 {"ERP (kW)", true},
                 {unit == inputs::HeightUnit::FT ? "HAAT (ft)" : "HAAT (m)", true}};
    for (const Contour& c : levels)
        t.columns.push_back({number_text(c.request.field_dbu, 2) + " dBu " + model_name(c.request) + " (km)", true});
    for (size_t i = 0; i < first.radials.size(); ++i) {
        const Radial& r = first.radials[i];
        std::vector<std::string> row = {number_text(r.azimuth_deg, 3), fixed_text(r.erp_kw, 3),
                                        fixed_text(inputs::height_in(r.haat_m, unit), 1)};
        for (const Contour& c : levels) {
            // Levels are matched by index, not by azimuth; a level with fewer radials gets a dash
            // instead of a read past its end.
            const bool has = i < c.radials.size() && c.radials[i].answer.answered;
            row.push_back(has ? fixed_text(c.radials[i].answer.value, 1) : "-");
        }
        t.rows.push_back(std::move(row));
    }
    t.notes.push_back("Distances along each radial from the station to the contour, in km; - where the model gives "
                      "none on that radial.");
    return t;
}

}  // namespace rarovar::contour
