#pragma once
// The tables a printed exhibit of a study carries after its map.
#include <vector>

#include "maps/map_document.h"
#include "study/study.h"

namespace rarovar::study {

// Each protected station with the overlaps of its protected contour, in
// the study's order (interfering station, channel offset, both fields,
// the distance between the stations, the overlap's area and depth); then
// the stations those overlaps involve, with their parameters and how many
// overlaps each is in as the protected and as the interfering station.
std::vector<rarovar::maps::Table> study_tables(const StudyResult& result);

}  // namespace rarovar::study
