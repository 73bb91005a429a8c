#pragma once
// The radials as a table on standard output: aligned text for people, CSV
// with a header row, or one JSON object per radial per line.
#include <ostream>

#include "contour/contour.h"

namespace rarovar::contour {

enum class TableFormat { Text, Csv, Json };

void write_table(std::ostream& out, const Contour& contour, TableFormat format);

}  // namespace rarovar::contour
