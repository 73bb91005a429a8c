#pragma once
// Where the contour lies on the earth: each answered radial's distance
// carried along the geodesic from the station on the WGS84 ellipsoid, and
// the contour as rings of longitude and latitude fit for a map file.
#include <vector>

#include "contour/radials.h"
#include "maps/geometry.h"

namespace rarovar::contour {

struct Vertex {
    double azimuth_deg = 0.0;
    double distance_km = 0.0;
    double lat_deg = 0.0;
    double lon_deg = 0.0;  // in [-180, 180]
};

// The point `distance_km` from the site along the geodesic that leaves it
// toward `azimuth_deg` (degrees true), on the WGS84 ellipsoid: every
// contour's and every study's vertices are placed by this one function.
Vertex vertex_along(double lat_deg, double lon_deg, double azimuth_deg, double distance_km);

// One vertex per answered radial, in azimuth order (clockwise seen from
// above).
std::vector<Vertex> contour_vertices(const ContourRequest& request, const std::vector<Radial>& radials);

// Points and rings in the one vocabulary the map writers read.
using maps::LonLat;
using maps::Ring;

// The contour as counter-clockwise outer rings with longitudes in
// [-180, 180]. A contour that crosses the antimeridian is cut there into
// pieces on either side; one that goes round a pole is closed along the
// pole's latitude and cut at the antimeridian. Empty for fewer than three
// vertices.
std::vector<Ring> map_rings(const std::vector<Vertex>& vertices);

// Splits a ring (not closed: the last position does not repeat the first)
// along the meridian `lon`; positions exactly on it count as west. Returns
// the closed pieces west and east of it, each keeping the ring's turning
// sense. Exposed for its tests.
void split_ring(const std::vector<LonLat>& ring, double lon, std::vector<Ring>& west, std::vector<Ring>& east);

}  // namespace rarovar::contour
