#pragma once
// What the HAAT and the profile share: the checks of a site and a rule, and
// the geodesic from a site along an azimuth.
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <stdexcept>

#include "terrain/haat.h"

namespace rarovar::terrain::detail {

inline void check_site(double lat, double lon) {
    if (!(lat >= -90.0 && lat <= 90.0)) throw std::invalid_argument("latitude outside -90 to 90 degrees");
    if (!(lon >= -180.0 && lon <= 180.0)) throw std::invalid_argument("longitude outside -180 to 180 degrees");
}

inline void check_rule(const HaatRule& rule) {
    if (rule.points < 1) throw std::invalid_argument("a radial needs at least one point");
    if (!(rule.from_km >= 0.0)) throw std::invalid_argument("the averaging starts before the site");
    if (!(rule.to_km >= rule.from_km)) throw std::invalid_argument("the averaging ends before it starts");
}

// The geodesic from the site toward `azimuth_deg`, for positions only.
inline GeographicLib::GeodesicLine radial_line(double lat, double lon, double azimuth_deg) {
    return GeographicLib::Geodesic::WGS84().Line(
        lat, lon, azimuth_deg,
        GeographicLib::Geodesic::DISTANCE_IN | GeographicLib::Geodesic::LATITUDE | GeographicLib::Geodesic::LONGITUDE);
}

}  // namespace rarovar::terrain::detail
