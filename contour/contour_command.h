#pragma once
// `rarovar contour`: the distances to a field on a station's radials as a
// table on standard output, and the contour as GeoJSON, KML or SVG files.
// Diagnostics go to standard error.
//
// Exit status: 0 every radial has a distance; 1 some radial has none (it is
// in the table and left out of the contour, with a warning), or fewer than
// three radials have one and no map file is written; 2 a usage error, a bad
// input file or an output file that could not be written (then no output
// file is written and nothing is printed on standard output).
#include <ostream>
#include <string>
#include <vector>

namespace contour {

// argv[0] is "contour".
int contour_command(int argc, char** argv);

// The same with the arguments and streams given, for tests.
int run_contour(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace contour
