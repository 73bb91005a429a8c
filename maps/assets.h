#pragma once
// Files built into the program as they are in the repository: Leaflet's
// script and style sheet (third_party/leaflet), for the web page.
#include <string_view>

namespace rarovar::maps {

std::string_view leaflet_js();
std::string_view leaflet_css();

}  // namespace rarovar::maps
