#include "study/study_places.h"

#include <set>

namespace rarovar::study {

std::vector<OverlapPlaces> overlap_places(const StudyResult& R, const std::vector<places::Place>& list) {
    std::vector<OverlapPlaces> out(R.rows.size());
    for (size_t i = 0; i < R.rows.size(); ++i) {
        const PairRow& row = R.rows[i];
        if (row.overlap.empty()) continue;
        const StudyStation& a = R.stations[row.protected_station];
        out[i].found = places::inside(list, row.overlap, {a.lon_deg, a.lat_deg});
        out[i].population = places::population(out[i].found);
    }
    return out;
}

std::string places_text(const OverlapPlaces& p) {
    std::string s;
    for (const places::PlaceInside& f : p.found)
        s += (s.empty() ? "" : "; ") + f.place->name + ", " + f.place->region + " (" +
             std::to_string(f.place->population) + ")";
    return s;
}

void add_overlap_places(maps::MapDocument& doc, const std::vector<OverlapPlaces>& places) {
    std::set<const places::Place*> seen;
    for (const OverlapPlaces& p : places)
        for (const places::PlaceInside& f : p.found)
            if (seen.insert(f.place).second)
                doc.places.push_back({f.place->name, f.place->region, f.place->population, f.place->position});
}

}  // namespace rarovar::study
