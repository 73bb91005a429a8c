#pragma once
// Height above average terrain. On one radial: the antenna's radiation
// centre above mean sea level (RCAMSL) less the mean terrain elevation at
// evenly spaced points from `from_km` to `to_km` along the geodesic from
// the site on the WGS84 ellipsoid, both ends included. For a station: the
// mean of its radials' HAATs, by default 8 radials every 45 degrees from
// true north.
#include <stdexcept>
#include <string>
#include <vector>

#include "terrain/terrain.h"

namespace rarovar::terrain {

enum class Service { FM, TV };

// What a point with no terrain does: stop the computation (Error: a
// TerrainError naming the point and the tile it needs), or leave the point
// out of its radial's mean (Skip).
enum class Missing { Error, Skip };

struct HaatRule {
    Service service = Service::FM;
    double from_km = 3.0;
    double to_km = 16.0;
    int points = 50;  // 1 or more; 1 reads `from_km` alone

    // FM: 3 to 16 km; TV: 2 to 10 miles, 3.2 to 16.1 km; 50 points.
    static HaatRule for_service(Service service);
};

struct RadialHaat {
    double azimuth_deg = 0.0;
    double average_terrain_m = 0.0;  // NaN when no point had terrain
    double haat_m = 0.0;             // NaN when no point had terrain
    int points_used = 0;
    bool has_haat = false;  // points_used > 0
};

// One radial's HAAT from the site (lat, lon, degrees) with the antenna at
// `rcamsl_m`. Throws std::invalid_argument for a site outside -90..90 /
// -180..180 or a rule with no points, from_km below 0 or to_km below
// from_km; TerrainError (Missing::Error) for the first point with no
// terrain. Thread-safe on a shared Terrain.
RadialHaat radial_haat(const Terrain& terrain, double lat, double lon, double rcamsl_m, double azimuth_deg,
                       const HaatRule& rule, Missing missing);

struct StationHaat {
    double ground_elevation_m = 0.0;  // at the site; NaN when it has no terrain (Missing::Skip)
    double rcamsl_m = 0.0;
    double haat_m = 0.0;  // the mean over the radials that have one; NaN when none has
    std::vector<RadialHaat> radials;
};

// N radials evenly round from 0 degrees true (N >= 1): 360 i / N, exactly
// the azimuths the contour's and the study's radials take too.
std::vector<double> radial_azimuths(int n);

// The station's HAAT on `azimuths_deg` (the radials in the order given).
// Throws as radial_haat(), and std::invalid_argument for no azimuth;
// with Missing::Error also a TerrainError when the site itself has no
// terrain.
StationHaat station_haat(const Terrain& terrain, double lat, double lon, double rcamsl_m, const HaatRule& rule,
                         Missing missing, const std::vector<double>& azimuths_deg);
// The same on N radials every 360/N degrees from true north (default 8).
StationHaat station_haat(const Terrain& terrain, double lat, double lon, double rcamsl_m, const HaatRule& rule,
                         Missing missing, int radials = 8);

// The elevation at the site, for an antenna height given above ground:
// throws TerrainError (naming the point) when the site has no terrain.
double ground_elevation_m(const Terrain& terrain, double lat, double lon);

}  // namespace rarovar::terrain
