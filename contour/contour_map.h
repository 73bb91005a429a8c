#pragma once
// A contour as the map writers draw it: the station, its contour and the
// words beside them. Input file paths stay out of it: a map carries the
// user's words (`name`), not the names of files on the user's disk.
#include <string>

#include "contour/contour.h"
#include "maps/map_document.h"

namespace rarovar::contour {

// `name` is the station's name (--name), "" for none. The document's title
// is "NAME 60 dBu F(50,50) contour"; the station and the contour carry
// their parameters and the contour's distances as properties.
rarovar::maps::MapDocument contour_map(const Contour& contour, const std::string& name);

}  // namespace rarovar::contour
