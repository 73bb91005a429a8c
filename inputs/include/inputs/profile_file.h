#pragma once
// Terrain profile files, in either of two forms:
//
// - CSV with a header `distance_km,elevation_m` (read as inputs/table.h
//   reads a table), and optionally `lat` and `lon`, which are left aside
//   (so that what `rarovar profile` writes is read as it is): the first row
//   at 0 km, the transmitter, and the rows equally spaced out to the
//   receiver;
// - the propagation model's own form: the number of intervals N, the
//   interval in metres, then the N + 1 elevations in metres, the numbers
//   separated by commas, blanks or line ends.
//
// The form is told by the content: a file whose first line (after blank
// lines and '#' comments) starts with a column name is CSV.
#include <string>
#include <string_view>
#include <vector>

namespace rarovar::inputs {

struct TerrainProfile {
    double step_m = 0.0;             // the spacing, m
    std::vector<double> elevation_m; // from the transmitter to the receiver
};

// Reads a profile; `name` is the file named in an InputError
// (inputs/table.h), which names the line and the reason: a row out of
// step (the spacing is the whole length over the intervals, each row within
// half a metre or a thousandth of a step of its place), a first row not at
// 0 km, a count that does not match the elevations given, fewer than two
// rows.
TerrainProfile read_profile(std::string_view text, const std::string& name);

}  // namespace rarovar::inputs
