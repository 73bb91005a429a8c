#pragma once
// Text helpers the writers share (see also map_files.h).
#include <string>

#include "maps/map_document.h"

namespace rarovar::maps {

// A number with at most `decimals` decimals, trailing zeros dropped, in
// the C locale ("60", "0.092", "-73.985667").
std::string number_text(double v, int decimals);
// A property's value as a person reads it in a popup or a table.
std::string value_text(const Value& v);
// A key shown as a label: "field_dbu" as "field (dBu)", "radials_on_contour"
// as "radials on contour".
std::string property_label(const std::string& key);

}  // namespace rarovar::maps
