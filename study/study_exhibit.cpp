/*
 * Turns a study's result into tables of text cells: the pairs that overlap, then the stations that
 * take part in them. One pass over the pair rows fills the first table and tallies each station's
 * overlaps on both sides; the second table is built from those tallies. The result is only read,
 * and the station numbers in its rows are indexes into its station list.
 */
#include "study/study_exhibit.h"

#include <string>

#include "contour/contour.h"
#include "study/rules.h"

namespace rarovar::study {

std::vector<rarovar::maps::Table> study_tables(const StudyResult& R) {
    using contour::fixed_text;
    using contour::number_text;
    rarovar::maps::Table overlaps;
    overlaps.title = "Overlaps";
    overlaps.columns = {{"protected", false},      {"interfering", false},   {"channel offset", true},
                        {"protected (dBu)", true}, {"interfering (dBu)", true}, {"distance (km)", true},
                        {"overlap (km\u00B2)", true}, {"deepest (km)", true}};
    // One counter per station, at the station's own index in R.stations, so the pass over the
    // pairs can count without a lookup by id.
    std::vector<size_t> as_protected(R.stations.size(), 0), as_interfering(R.stations.size(), 0);
    for (const PairRow& r : R.rows) {
        // Skipped before the counting, so each tally adds up to the number of rows in the overlaps
        // table.
        if (r.overlap_km2 <= 0.0) continue;
        ++as_protected[r.protected_station];
        ++as_interfering[r.interfering_station];
        overlaps.rows.push_back({R.stations[r.protected_station].id, R.stations[r.interfering_station].id,
                                 std::to_string(r.channel_offset), number_text(r.protected_dbu, 2),
                                 number_text(r.interfering_dbu, 2), fixed_text(r.distance_km, 2), fixed_text(r.overlap_km2, 2),
                                 fixed_text(r.deepest_km, 2)});
    }
    overlaps.notes.push_back(overlaps.rows.empty()
                                 ? "No interfering contour overlaps a protected contour."
                                 : "Each overlap is the area common to the protected station's protected contour and "
                                   "the interfering station's interfering contour.");

    rarovar::maps::Table involved;
    involved.title = "Stations in the overlaps";
    involved.columns = {{"station", false},     {"channel", true},          {"class", false},
                        {"ERP (kW)", true},     {"HAAT (m)", true},         {"latitude", true},
                        {"longitude", true},    {"overlaps protected", true}, {"overlaps interfering", true}};
    for (size_t i = 0; i < R.stations.size(); ++i) {
        // A station in no overlap is left out. One that is protected in two pairs and interfering
        // in one shows 2 and 1 in the last two columns.
        if (as_protected[i] == 0 && as_interfering[i] == 0) continue;
        const StudyStation& s = R.stations[i];
        involved.rows.push_back({s.id, std::to_string(s.channel), std::string(station_classes()[size_t(s.cls)].name),
                                 fixed_text(s.erp_kw, 3), fixed_text(s.haat_m, 1), fixed_text(s.lat_deg, 6), fixed_text(s.lon_deg, 6),
                                 std::to_string(as_protected[i]), std::to_string(as_interfering[i])});
    }
    std::vector<rarovar::maps::Table> tables = {std::move(overlaps)};
    // The overlaps table is returned even without rows, carrying its note, but this one is not, so
    // a caller can't count on a second entry.
    if (!involved.rows.empty()) tables.push_back(std::move(involved));
    return tables;
}

}  // namespace rarovar::study
