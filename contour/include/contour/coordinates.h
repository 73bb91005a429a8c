#pragma once
// Station coordinates as engineers write them: decimal degrees (40.7484,
// -73.9857) or degrees-minutes-seconds with the hemisphere (40-44-54.4N,
// 73-59-08.4W; also 40-44.9N and 40.7484N).
#include <optional>
#include <string>
#include <string_view>

namespace rarovar::contour {

std::optional<double> parse_latitude(std::string_view text);   // -90 to 90
std::optional<double> parse_longitude(std::string_view text);  // -180 to 180

// "40.748444° N" with six decimals, for captions.
std::string latitude_text(double lat_deg);
std::string longitude_text(double lon_deg);

}  // namespace rarovar::contour
