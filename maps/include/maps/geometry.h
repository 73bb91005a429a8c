#pragma once
// The one vocabulary of places and shapes on the earth that the contour,
// the study and the map writers share: a point in longitude and latitude
// (WGS84), a closed ring of them, and a polygon with its holes.
#include <vector>

namespace rarovar::maps {

struct LonLat {
    double lon = 0.0;  // degrees east; in [-180, 180] once on a map
    double lat = 0.0;  // degrees north
};

// A closed ring: the last position repeats the first. On a map, outer
// rings run counter-clockwise and holes clockwise (RFC 7946).
using Ring = std::vector<LonLat>;

// One polygon: its outer ring first, then its holes.
struct Polygon {
    std::vector<Ring> rings;
};

}  // namespace rarovar::maps
