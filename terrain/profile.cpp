/*
 * Solves geodesics on the WGS84 ellipsoid and samples terrain along one. Both functions check
 * their coordinates before any geodesic work, and convert between GeographicLib's metres and the
 * kilometres used here. Profile points run outward from the site.
 */
#include "terrain/profile.h"

#include <cmath>

#include "radial_line.h"

namespace rarovar::terrain {

using detail::check_site;
using detail::radial_line;

Geodesic geodesic_between(double lat1, double lon1, double lat2, double lon2) {
    check_site(lat1, lon1);
    check_site(lat2, lon2);
    double s12 = 0.0;
    double azi1 = 0.0;
    double azi2 = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, s12, azi1, azi2);
    // Inverse gives -180 to 180, so -90 becomes 270; a tiny negative can round to exactly 360
    // here, which the next line makes 0.
    if (azi1 < 0.0) azi1 += 360.0;
    if (azi1 >= 360.0) azi1 -= 360.0;
    return {s12 / 1000.0, azi1};
}

std::vector<ProfilePoint> terrain_profile(const Terrain& terrain, double lat, double lon, double azimuth_deg,
                                          double to_km, double step_km, Missing missing) {
    check_site(lat, lon);
    // Negated so that NaN is refused too.
    if (!(step_km > 0.0)) throw std::invalid_argument("the step must be above 0 km");
    if (!(to_km >= 0.0)) throw std::invalid_argument("the distance must be 0 km or more");
    // The 1e-9 keeps a quotient rounded just above 10 at 10 steps; 1 km by 0.3 km gives 4, the
    // last shorter.
    const double steps = std::ceil(to_km / step_km - 1e-9);
    // Tested before the cast: converting a double too large for int is undefined.
    if (!(steps <= 100000.0)) throw std::invalid_argument("more than 100000 points");
    const int n = int(steps);
    const GeographicLib::GeodesicLine line = radial_line(lat, lon, azimuth_deg);
    std::vector<ProfilePoint> profile;
    profile.reserve(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        ProfilePoint p;
        p.distance_km = i == n ? to_km : step_km * i;
        // The first point is the site as given: the geodesic at 0 m returns
        // it one rounding off (38.49999999999999 for 38.5).
        if (i == 0) {
            p.lat = lat;
            p.lon = lon;
        } else {
            line.Position(p.distance_km * 1000.0, p.lat, p.lon);
        }
        p.elevation_m = terrain.elevation_m(p.lat, p.lon);
        if (!p.elevation_m && missing == Missing::Error) throw TerrainError(terrain.missing_reason(p.lat, p.lon));
        profile.push_back(p);
    }
    return profile;
}

}  // namespace rarovar::terrain
