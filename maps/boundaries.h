#pragma once
// The US state and county lines the maps draw: every shared boundary once,
// as a line of longitude and latitude (the Census Bureau's cartographic
// boundary files at 1:10,000,000, vendored in data/us-atlas and built into
// the program).
#include <vector>

#include "maps/map_document.h"

namespace rarovar::maps {

// A box of longitude and latitude, west <= east (no box here crosses the
// antimeridian: one that would is widened to every longitude).
struct Extent {
    double west = -180.0, south = -90.0, east = 180.0, north = 90.0;
};

struct BoundaryLine {
    bool state = false;  // a state line, the national border or the coast; else a county line
    std::vector<LonLat> points;
    // A box holding every point (parse_boundaries sets it; the whole earth
    // for a line made otherwise), so that a line far from a map is passed
    // over without looking at its points.
    Extent bounds;
};

// Every line, read once from the data built into the program (safe to
// call from several threads).
const std::vector<BoundaryLine>& us_boundaries();

// The parts of `lines` within `extent`: each line cut to the runs of its
// points inside the box, each run keeping the point before it and the one
// after it so that it reaches the box's edge. State lines first, then
// county lines.
std::vector<BoundaryLine> clipped(const std::vector<BoundaryLine>& lines, const Extent& extent);

// clipped(us_boundaries(), extent), the same lines in the same order, but
// looking only at the lines whose boxes meet cells of a grid the extent
// meets (built once with the lines), not at every line of the country.
std::vector<BoundaryLine> us_boundaries_within(const Extent& extent);

// Parses the boundary format written by tools/fetch-vendored (the
// transform's "scale" and "translate" lines, then one line of "S" or "C",
// the count, the first position and the steps on the grid per line).
// Throws std::runtime_error naming the line on a malformed one.
std::vector<BoundaryLine> parse_boundaries(std::string_view text);

}  // namespace rarovar::maps
