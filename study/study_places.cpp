/*
 * Finds the listed places inside each overlap of a study, then presents them as a line of text or
 * as a table and marks on a map document. The results run parallel to the study's rows: entry i
 * belongs to row i, and the functions that use them rely on that.
 */
#include "study/study_places.h"

#include <set>

namespace rarovar::study {

std::vector<OverlapPlaces> overlap_places(const StudyResult& R, const std::vector<places::Place>& list) {
    std::vector<OverlapPlaces> out(R.rows.size());
    for (size_t i = 0; i < R.rows.size(); ++i) {
        const PairRow& row = R.rows[i];
        // The entry stays in place with nothing found, which keeps the indexes aligned. study_map
        // moves the polygons out of the rows, so on the same result this has to run first, or
        // every row would be skipped here.
        if (row.overlap.empty()) continue;
        const StudyStation& a = R.stations[row.protected_station];
        out[i].found = places::inside(list, row.overlap, {a.lon_deg, a.lat_deg});
        out[i].population = places::population(out[i].found);
    }
    return out;
}

std::string places_text(const OverlapPlaces& p) {
    std::string s;
    // Two places give "Alpha, AA (1200); Beta, BB (5000)", and none gives an empty string.
    for (const places::PlaceInside& f : p.found)
        s += (s.empty() ? "" : "; ") + f.place->name + ", " + f.place->region + " (" +
             std::to_string(f.place->population) + ")";
    return s;
}

void add_overlap_places(maps::MapDocument& doc, const StudyResult& R, const std::vector<OverlapPlaces>& places) {
    // The places table of the printed exhibit, overlap by overlap.
    maps::Table t;
    t.title = "Places inside the overlaps";
    t.columns = {{"protected", false}, {"interfering", false}, {"place", false}, {"region", false},
                 {"population", true}};
    for (size_t i = 0; i < places.size() && i < R.rows.size(); ++i) {
        const PairRow& row = R.rows[i];
        const std::string& a = R.stations[row.protected_station].id;
        const std::string& b = R.stations[row.interfering_station].id;
        for (const places::PlaceInside& f : places[i].found)
            t.rows.push_back({a, b, f.place->name, f.place->region, std::to_string(f.place->population)});
        // The total follows its overlap's places and has no region; an overlap without places gets
        // no rows at all.
        if (!places[i].found.empty())
            t.rows.push_back({a, b, "total", "", std::to_string(places[i].population)});
    }
    t.notes.push_back(std::string("Places of 1,000 or more counted at their centre points, not census blocks"));
    doc.tables.push_back(std::move(t));
    // A place inside two overlaps has a table row under each but one mark on the map. Places are
    // told apart by address, not by name, so namesakes keep their own marks.
    std::set<const places::Place*> seen;
    for (const OverlapPlaces& p : places)
        for (const places::PlaceInside& f : p.found)
            if (seen.insert(f.place).second)
                doc.places.push_back({f.place->name, f.place->region, f.place->population, f.place->position});
}

}  // namespace rarovar::study
