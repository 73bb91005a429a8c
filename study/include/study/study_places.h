#pragma once
// The places inside each overlap of a study: a place counts when its
// centre point lies inside the overlap, with all its people; the list
// holds places of 1,000 or more, so the total is not a census count.
#include <cstdint>
#include <string>
#include <vector>

#include "maps/map_document.h"
#include "places/places.h"
#include "study/study.h"

namespace rarovar::study {

struct OverlapPlaces {
    std::vector<places::PlaceInside> found;  // largest first, from the protected station
    std::int64_t population = 0;
};

// One for each row of `result`, in order: the places of `list` inside the
// row's overlap (none for a row without one). The rows must carry their
// overlaps' polygons (StudyOptions::keep_geometry).
std::vector<OverlapPlaces> overlap_places(const StudyResult& result, const std::vector<places::Place>& list);

// The places as "Name, ST (population)", joined by "; ".
std::string places_text(const OverlapPlaces& places);

// Every place inside some overlap, once each, as marks on the map, and the
// places of each overlap as a table of the printed exhibit.
void add_overlap_places(maps::MapDocument& doc, const StudyResult& result, const std::vector<OverlapPlaces>& places);

}  // namespace rarovar::study
