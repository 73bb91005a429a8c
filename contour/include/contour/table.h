#pragma once
// The radials as a table on standard output: aligned text for people, CSV
// with a header row, or one JSON object per radial per line.
#include <ostream>
#include <vector>

#include "contour/contour.h"

namespace rarovar::contour {

enum class TableFormat { Text, Csv, Json };

// The levels one after another, in the order given: in text a block each
// (its title line, its header, its radials), a blank line between; in CSV
// and JSON rows of one table, each naming its level's field and curve when
// `level_columns` is set.
void write_table(std::ostream& out, const std::vector<Contour>& levels, TableFormat format, bool level_columns);

}  // namespace rarovar::contour
