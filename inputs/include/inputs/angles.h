#pragma once
// Latitudes and longitudes as engineers write them.
#include <optional>
#include <string>
#include <string_view>

namespace rarovar::inputs {

// Decimal degrees by the number rule of inputs/numbers.h ("41.5", "-90.5833"),
// or degrees, minutes and seconds with the hemisphere ("41-30-00N",
// "90-35-00W", "41-30.5N": whole degrees and minutes, only the last part
// may have a fraction, minutes and seconds below 60), the parts parted by
// dashes or by blanks ("41 30 00 N", "90 35 00W"), one kind in an angle.
// Blanks at the ends are not part of the value. Empty when the text is none of these or the
// angle is beyond 90 (latitude) or 180 (longitude) degrees.
std::optional<double> read_latitude(std::string_view text);
std::optional<double> read_longitude(std::string_view text);

enum class Coordinate { LATITUDE, LONGITUDE };

// A latitude or a longitude by the rules above, or empty with `fault` set to
// the one wording every reader shows: "'91' is not a latitude from -90 to 90
// (decimal degrees such as 40.7484, or 40-44-54.4N)", what was read quoted
// by inputs/text.h's rule. `fault` is untouched when the angle is read.
std::optional<double> read_coordinate(Coordinate which, std::string_view text, std::string& fault);

// A site's latitude or longitude as captions write it: six decimals and
// the hemisphere, "40.748444° N", "73.985700° W".
std::string latitude_text(double lat_deg);
std::string longitude_text(double lon_deg);

}  // namespace rarovar::inputs
