#pragma once
// Writes the generated table source, engine/curve_tables_data.cpp.
#include <string>

#include "tools/curvegen/build.h"

namespace curvegen {

// The text of the table source for a set of tables.
std::string table_source(const TableSet& tables);

// One value in tenths of a dB as a float literal with one decimal: 925 ->
// "92.5f", -3 -> "-0.3f", 0 -> "0.0f".
std::string literal(int tenths);

}  // namespace curvegen
