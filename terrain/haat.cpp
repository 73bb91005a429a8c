/*
 * Finds how high an antenna stands above the surrounding terrain by sampling elevations along
 * lines drawn out from a site. station_haat() validates its input, reads the ground at the site,
 * then calls radial_haat() for each azimuth and averages the results. radial_haat() walks one
 * geodesic, averages the elevations it finds and subtracts that mean from the antenna's height
 * above sea level. Heights are in metres, distances in the rule are in kilometres, and NaN stands
 * for a height that could not be computed.
 */
#include "terrain/haat.h"

#include <cmath>
#include <limits>

#include "radial_line.h"

namespace rarovar::terrain {

using detail::check_rule;
using detail::check_site;
using detail::radial_line;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

HaatRule HaatRule::for_service(Service service) {
    if (service == Service::TV) return {Service::TV, 3.2, 16.1, 50};
    return {Service::FM, 3.0, 16.0, 50};
}

// Both ends belong to FM: 200 and 300 give FM, 199 and 301 give TV.
Service service_for_channel(int channel) { return channel >= 200 && channel <= 300 ? Service::FM : Service::TV; }

HaatRule HaatRule::for_channel(int channel) { return for_service(service_for_channel(channel)); }

GroundCheck check_rcamsl(const Terrain& terrain, double lat, double lon, double height_m, HeightAbove above) {
    GroundCheck c;
    // Looked up even for a height above sea level, because the below-ground test needs it.
    c.ground_m = terrain.elevation_m(lat, lon);
    if (above == HeightAbove::SeaLevel) c.rcamsl_m = height_m;
    else c.rcamsl_m = c.ground_m ? *c.ground_m + height_m : NaN;
    // The test is strict, so a centre exactly at ground level passes. With ground at 250 m, 240 m
    // above sea level is below ground, and so is a negative height above ground.
    c.below_ground = c.ground_m && c.rcamsl_m < *c.ground_m;
    return c;
}

RadialHaat radial_haat(const Terrain& terrain, double lat, double lon, double rcamsl_m, double azimuth_deg,
                       const HaatRule& rule, Missing missing) {
    check_site(lat, lon);
    check_rule(rule);
    const GeographicLib::GeodesicLine line = radial_line(lat, lon, azimuth_deg);
    double sum = 0.0;
    int used = 0;
    // With 50 points from 3 to 16 km the step is 13/49 km, so i = 1 lies at about 3.265 km and i =
    // 49 at 16 km. A single point takes its own branch because points - 1 would be a zero divisor.
    for (int i = 0; i < rule.points; ++i) {
        // Counted from both ends, so that the last point is `to_km` exactly.
        const double d_km = rule.points == 1
                                ? rule.from_km
                                : rule.from_km + (rule.to_km - rule.from_km) * double(i) / double(rule.points - 1);
        double plat = 0.0, plon = 0.0;
        // Position() takes metres, hence the factor of 1000.
        line.Position(d_km * 1000.0, plat, plon);
        const std::optional<double> z = terrain.elevation_m(plat, plon);
        if (!z) {
            if (missing == Missing::Error) throw TerrainError(terrain.missing_reason(plat, plon));
            continue;
        }
        // Skipped points reach neither the sum nor the count, so the mean is over the points
        // found, not over rule.points.
        sum += *z;
        ++used;
    }
    RadialHaat r;
    r.azimuth_deg = azimuth_deg;
    r.points_used = used;
    r.has_haat = used > 0;
    r.average_terrain_m = used > 0 ? sum / used : NaN;
    // Negative when the terrain averages higher than the antenna: 300 m against a mean of 320 m
    // gives -20 m.
    r.haat_m = used > 0 ? rcamsl_m - r.average_terrain_m : NaN;
    return r;
}

std::vector<double> radial_azimuths(int n) {
    if (n < 1) throw std::invalid_argument("at least one radial is needed");
    std::vector<double> az;
    az.reserve(size_t(n));
    // Multiplying before dividing keeps the rounding to one step. For n = 8 this gives 0, 45 and
    // so on to 315; 360 is not reached, so north is not counted twice.
    for (int i = 0; i < n; ++i) az.push_back(360.0 * i / n);
    return az;
}

double ground_elevation_m(const Terrain& terrain, double lat, double lon) {
    check_site(lat, lon);
    const std::optional<double> z = terrain.elevation_m(lat, lon);
    if (!z) throw TerrainError(terrain.missing_reason(lat, lon));
    return *z;
}

StationHaat station_haat(const Terrain& terrain, double lat, double lon, double rcamsl_m, const HaatRule& rule,
                         Missing missing, const std::vector<double>& azimuths_deg) {
    // Checked here as well as in radial_haat(), so that bad input fails before the site's
    // elevation is read.
    check_site(lat, lon);
    check_rule(rule);
    if (azimuths_deg.empty()) throw std::invalid_argument("at least one radial is needed");
    StationHaat s;
    s.rcamsl_m = rcamsl_m;
    const std::optional<double> ground = terrain.elevation_m(lat, lon);
    if (!ground && missing == Missing::Error) throw TerrainError(terrain.missing_reason(lat, lon));
    // Reported only; the site's own elevation does not enter any average.
    s.ground_elevation_m = ground.value_or(NaN);
    double sum = 0.0;
    int with = 0;
    s.radials.reserve(azimuths_deg.size());
    for (double az : azimuths_deg) {
        s.radials.push_back(radial_haat(terrain, lat, lon, rcamsl_m, az, rule, missing));
        // A radial without a HAAT stays in the list but out of the mean, since adding its NaN
        // would turn the whole sum into NaN. The others weigh the same however many points each
        // used.
        if (s.radials.back().has_haat) {
            sum += s.radials.back().haat_m;
            ++with;
        }
    }
    s.haat_m = with > 0 ? sum / with : NaN;
    return s;
}

StationHaat station_haat(const Terrain& terrain, double lat, double lon, double rcamsl_m, const HaatRule& rule,
                         Missing missing, int radials) {
    return station_haat(terrain, lat, lon, rcamsl_m, rule, missing, radial_azimuths(radials));
}

}  // namespace rarovar::terrain
