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
// Throws std::invalid_argument for a bad site, a step not above 0 or a
// distance below 0 (or more than 100000 points), TerrainError with
// Missing::Error at the first point with no terrain.
std::vector<ProfilePoint> terrain_profile(const Terrain& terrain, double lat, double lon, double azimuth_deg,
                                          double to_km, double step_km, Missing missing);

}  // namespace rarovar::terrain
