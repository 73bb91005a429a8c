#include "contour/coordinates.h"

#include <charconv>
#include <cmath>

#include "inputs/angles.h"

namespace rarovar::contour {

namespace {

std::string angle_text(double v, char positive, char negative) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, 6);
    return std::string(buf, r.ptr) + "\u00B0 " + (v < 0.0 ? negative : positive);
}

}  // namespace

std::optional<double> parse_latitude(std::string_view text) { return inputs::read_latitude(text); }
std::optional<double> parse_longitude(std::string_view text) { return inputs::read_longitude(text); }

std::string latitude_text(double lat_deg) { return angle_text(lat_deg, 'N', 'S'); }
std::string longitude_text(double lon_deg) { return angle_text(lon_deg, 'E', 'W'); }

}  // namespace rarovar::contour
