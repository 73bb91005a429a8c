#pragma once
// Files built into the program as they are in the repository: Leaflet's
// script, style sheet and licence (third_party/leaflet), for the web page.
#include <string_view>

namespace rarovar::maps {

std::string_view leaflet_js();
std::string_view leaflet_css();
std::string_view leaflet_license();

}  // namespace rarovar::maps
