#pragma once
// A study as a map: the stations, their protected contours (and, when
// asked, the interfering contours the study built) and the overlaps, in
// longitude and latitude, for the map writers.
#include "maps/map_document.h"
#include "study/study.h"

namespace rarovar::study {

struct StudyMapOptions {
    bool interfering = false;  // draw the interfering contours too
};

// The overlaps are drawn only when the study kept their geometry
// (StudyOptions::keep_geometry). Stations left out of the study are not
// drawn.
rarovar::maps::MapDocument study_map(const StudyResult& result, const StudyMapOptions& options = {});

}  // namespace rarovar::study
