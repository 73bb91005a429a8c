#pragma once
// Charts of the tables, drawn like printed curve families: field strength
// against distance on a log scale, one line per antenna height, as the
// program reads the table (through ITPLBV), written as SVG text.
#include <string>

#include "tools/curvegen/build.h"

namespace curvegen {

// The SVG text of the chart of table `id`.
std::string chart_svg(const TableSet& tables, int id);

}  // namespace curvegen
