#pragma once
// The options of `rarovar contour`, read with CLI11 into a request and the
// names of its files. Kept apart so that the command line's own option
// helpers can take its place.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "contour/radials.h"
#include "contour/table.h"

namespace contour {

struct ContourSettings {
    ContourRequest request;  // without its HAAT file and pattern, which are read later
    bool erp_given = false;  // --erp or --erp-dbk
    std::string haat_file;
    std::string pattern_file;
    TableFormat format = TableFormat::Text;
    std::string geojson_file;
    std::string kml_file;
    std::string svg_file;
};

// `args` starts with the command's name ("contour"). When the run ends here
// the result is empty and `status` is 0 (help was shown on `out`) or 2 (a
// one-line message was written on `err`).
std::optional<ContourSettings> parse_contour_options(const std::vector<std::string>& args, std::ostream& out,
                                                     std::ostream& err, int& status);

}  // namespace contour
