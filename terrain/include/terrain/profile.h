#pragma once
// The terrain along one radial from a site, for a profile chart.
#include <optional>
#include <vector>

#include "terrain/haat.h"
#include "terrain/terrain.h"

namespace rarovar::terrain {

// The terrain along one radial: points every `step_km` from 0 to `to_km`
// (the last at `to_km` even when the step does not divide it).
struct ProfilePoint {
    double distance_km = 0.0;
    double lat = 0.0;
    double lon = 0.0;
    std::optional<double> elevation_m;  // nullopt where there is no terrain
};
// The geodesic on the WGS84 ellipsoid from (lat1, lon1) to (lat2, lon2):
// its length and its azimuth at the start, degrees true 0 to 360. Throws
// std::invalid_argument for a point outside -90..90 / -180..180.
struct Geodesic {
    double distance_km = 0.0;
    double azimuth_deg = 0.0;
};
Geodesic geodesic_between(double lat1, double lon1, double lat2, double lon2);

// Throws std::invalid_argument for a bad site, a step not above 0 or a
// distance below 0 (or more than 100000 points), TerrainError with
// Missing::Error at the first point with no terrain.
std::vector<ProfilePoint> terrain_profile(const Terrain& terrain, double lat, double lon, double azimuth_deg,
                                          double to_km, double step_km, Missing missing);

}  // namespace rarovar::terrain
