#pragma once
// Charts of the tables, drawn like printed curve families: field strength
// against distance on a log scale, one line per antenna height, as the
// program reads the table (through ITPLBV), with the published figures as
// markers, written as SVG text.
#include <string>
#include <vector>

#include "tools/curvegen/build.h"

namespace curvegen {

// The SVG text of the chart of table `id`, with the figures of `refs`
// that the table meets.
std::string chart_svg(const TableSet& tables, int id, const std::vector<Reference>& refs);

// The F(50,90) chart of a band (0 low VHF and FM, 1 high VHF, 2 UHF) with
// its F(50,90) figures, and the file name it is written under.
std::string f90_chart_svg(const TableSet& tables, int band, const std::vector<Reference>& refs);
const char* f90_chart_name(int band);

}  // namespace curvegen
