#pragma once
// The overlap of a protected contour with an interfering one: their
// intersection (GEOS), its area on the ellipsoid (GeographicLib's geodesic
// polygon area) and how deep it reaches into the protected contour.
//
// The intersection is taken in an azimuthal equidistant projection centred
// on the protected station. There the protected contour's radials are
// straight lines and every distance and azimuth from the station is true,
// so the protected polygon is exact and the depth is measured without
// distortion; over a few hundred km the scale elsewhere is off by less
// than 0.02 %. The polygons' vertices are then carried back to the
// ellipsoid and the area is that of the geodesic polygon through them.
#include <vector>

#include "study/study.h"

typedef struct GEOSContextHandle_HS* GEOSContextHandle_t;

namespace rarovar::study {

struct OverlapResult {
    double area_km2 = 0.0;
    double deepest_km = 0.0;
    std::vector<maps::Polygon> polygons;  // when asked for
};

// One thread's tools: its own GEOS context. Not to be shared between
// threads; make one in each.
class OverlapFinder {
public:
    OverlapFinder();
    ~OverlapFinder();
    OverlapFinder(const OverlapFinder&) = delete;
    OverlapFinder& operator=(const OverlapFinder&) = delete;

    // A at (a_lat, a_lon) with its protected contour `protected_km` on
    // `azimuths` (degrees true, ascending, below 360); the interfering
    // contour as its vertices, in azimuth order round its own station.
    // A distance of 0 puts the vertex on the station (a null of the
    // pattern). When the interfering station stands at A's point,
    // `interfering_km` may give its contour's distances on the same
    // azimuths: the overlap is then found without GEOS, in time linear in
    // the radials.
    OverlapResult find(double a_lat, double a_lon, const std::vector<double>& azimuths,
                       const std::vector<double>& protected_km, const std::vector<maps::LonLat>& interfering,
                       bool keep_polygons, const std::vector<double>* interfering_km = nullptr);

private:
    GEOSContextHandle_t context_;
};

}  // namespace rarovar::study
