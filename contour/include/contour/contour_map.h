#pragma once
// A contour as the map writers draw it: the station, its contour and the
// words beside them. Input file paths stay out of it: a map carries the
// user's words (`name`), not the names of files on the user's disk.
#include <string>
#include <vector>

#include "contour/contour.h"
#include "maps/map_document.h"

namespace rarovar::contour {

// `name` is the station's name (--name), "" for none. The document's title
// is "NAME 60 dBu F(50,50) contour"; the station and the contour carry
// their parameters and the contour's distances as properties.
//
// Several levels of one station: the title names them all; the station
// carries what every level shares, each contour its own field, curve and
// distances; each level has a style of its own (class, colours, legend
// key) in the order given, and the contours are drawn widest first, so
// that each lies over the levels it is inside.
rarovar::maps::MapDocument contour_map(const std::vector<Contour>& levels, const std::string& name);

}  // namespace rarovar::contour
