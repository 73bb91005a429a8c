#pragma once
// Latitudes and longitudes as engineers write them.
#include <optional>
#include <string_view>

namespace rarovar::inputs {

// Decimal degrees by the number rule of inputs/numbers.h ("41.5", "-90.5833"),
// or degrees, minutes and seconds with the hemisphere ("41-30-00N",
// "90-35-00W", "41-30.5N": whole degrees and minutes, only the last part
// may have a fraction, minutes and seconds below 60). Blanks at the ends
// are not part of the value. Empty when the text is none of these or the
// angle is beyond 90 (latitude) or 180 (longitude) degrees.
std::optional<double> read_latitude(std::string_view text);
std::optional<double> read_longitude(std::string_view text);

}  // namespace rarovar::inputs
