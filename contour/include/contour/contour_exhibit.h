#pragma once
// The tables a printed exhibit of a contour carries after its map.
#include <vector>

#include "contour/contour.h"
#include "maps/map_document.h"

namespace rarovar::contour {

// The radials of one station, its levels side by side: azimuth, ERP,
// HAAT (in the request's height unit), then each level's distance in km,
// "-" on a radial where that level has none. Every level is of the same
// station on the same radials; the ERP and HAAT are the first level's.
rarovar::maps::Table radial_table(const std::vector<Contour>& levels);

}  // namespace rarovar::contour
