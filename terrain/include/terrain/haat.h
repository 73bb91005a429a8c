#pragma once
// Height above average terrain. On one radial: the antenna's radiation
// centre above mean sea level (RCAMSL) less the mean terrain elevation at
// evenly spaced points from `from_km` to `to_km` along the geodesic from
// the site on the WGS84 ellipsoid, both ends included. For a station: the
// mean of its radials' HAATs, by default 8 radials every 45 degrees from
// true north.
#include <optional>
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
    // The rule of the service a channel belongs to: FM for channels 200 to
    // 300, TV for every other.
    static HaatRule for_channel(int channel);
};

// The service of a channel: FM for 200 to 300, TV otherwise.
Service service_for_channel(int channel);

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

// What an antenna's height is measured from.
enum class HeightAbove { SeaLevel, Ground };

// An antenna's height at a site (lat, lon, degrees) against the ground
// there: `height_m` above mean sea level, or above the ground. Gives the
// ground's elevation (empty when the site has no terrain), the radiation
// centre above mean sea level (NaN for a height above a ground that has no
// terrain) and whether the centre stands below the ground, which no HAAT is
// computed for. Thread-safe on a shared Terrain; throws nothing of its own.
struct GroundCheck {
    std::optional<double> ground_m;
    double rcamsl_m = 0.0;
    bool below_ground = false;
};
GroundCheck check_rcamsl(const Terrain& terrain, double lat, double lon, double height_m, HeightAbove above);

}  // namespace rarovar::terrain
