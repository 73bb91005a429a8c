#pragma once
// A study as a map: the stations, their protected contours (and, when
// asked, the interfering contours the study built) and the overlaps, in
// longitude and latitude, for the map writers.
#include "maps/map_document.h"
#include "study/study.h"

namespace rarovar::study {

struct StudyMapOptions {
    // Draw the interfering contours too (the study must have kept them:
    // StudyOptions::keep_interfering).
    bool interfering = false;
    unsigned threads = 0;  // that build the contours' vertices; 0: every core
};

// The overlaps are drawn only when the study kept their geometry
// (StudyOptions::keep_geometry). Stations left out of the study are not
// drawn. The overlaps' polygons are moved from the rows into the document
// (the rows keep their figures, not their polygons): call it once the
// places inside the overlaps have been found.
rarovar::maps::MapDocument study_map(StudyResult& result, const StudyMapOptions& options = {});

}  // namespace rarovar::study
