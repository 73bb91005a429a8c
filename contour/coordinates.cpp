/*
 * Hands the reading and writing of latitudes and longitudes straight to the inputs functions, so
 * an empty optional from a reader reaches the caller unchanged.
 */
#include "contour/coordinates.h"

#include "inputs/angles.h"

namespace rarovar::contour {

std::optional<double> parse_latitude(std::string_view text) { return inputs::read_latitude(text); }
std::optional<double> parse_longitude(std::string_view text) { return inputs::read_longitude(text); }

std::string latitude_text(double lat_deg) { return inputs::latitude_text(lat_deg); }
std::string longitude_text(double lon_deg) { return inputs::longitude_text(lon_deg); }

}  // namespace rarovar::contour
