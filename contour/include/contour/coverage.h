#pragma once
// A coverage map: the field a station gives at every step of every radial
// out to a radius, each point asked of a model that reads the terrain
// along its own path from the site; then the same answers laid on a grid
// of longitude and latitude for the map files, and the contour of a level
// drawn from that grid.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contour/inputs.h"
#include "maps/map_document.h"
#include "propagation/propagation.h"
#include "terrain/haat.h"
#include "terrain/terrain.h"

namespace rarovar::contour {

struct CoverageRequest {
    double lat_deg = 0.0;
    double lon_deg = 0.0;
    int channel = 0;
    double erp_kw = 0.0;                 // where the pattern is 1
    std::optional<AzimuthTable> pattern;  // relative field by azimuth; none for a station that radiates evenly
    std::shared_ptr<const terrain::Terrain> terrain;
    double rcamsl_m = 0.0;
    std::shared_ptr<const propagation::Model> model;
    std::vector<double> azimuths;  // the radials, degrees true, ascending
    double step_km = 0.1;          // between the points of a radial, the first one step out
    double radius_km = 50.0;       // the last point is the last whole step within it
    // The threads the radials are shared among; 0 for every core. The
    // answers do not depend on it.
    unsigned threads = 0;
};

struct Coverage {
    std::vector<double> azimuths;
    double step_km = 0.0;
    size_t points = 0;  // on each radial
    // The field in dBu, radial by radial, point by point outward: radial i
    // point k (at (k + 1) step_km) is dbu[i * points + k]; NaN where the
    // model gave no answer.
    std::vector<float> dbu;
    // The model's warnings over every point, each text once with the number
    // of points that had it, in the order first met along the radials.
    std::vector<std::pair<std::string, size_t>> warnings;
    size_t unanswered = 0;
};

// Throws std::invalid_argument for no radials, a step not above 0 or a
// radius below one step, or no model or terrain.
Coverage compute_coverage(const CoverageRequest& request);

// The coverage on a grid round the site, cells about `cell_km` a side at
// the site's latitude (enlarged when the grid would pass 16 million cells):
// each cell's centre is found by azimuth and distance from the site (on
// the WGS84 ellipsoid) and its value read between the four nearest points
// of the two radials either side of it, or the nearest of them when one of
// the four has no answer. Before the first point the first point's value
// holds; beyond the last step, and where there is no answer, NaN.
maps::Raster coverage_raster(const Coverage& coverage, double lat_deg, double lon_deg, double cell_km,
                             unsigned threads = 0);

// Where the raster is at or above `level`, as polygons (an outer ring
// counter-clockwise, then its holes clockwise, each ring closed) traced
// between the cells' centres by marching squares, the line crossing each
// side of a square where the values either side of it would reach the
// level; a cell with no value counts as below, and a square whose opposite
// corners only are at or above it joins them when the mean of its four
// corners is.
std::vector<maps::Polygon> raster_contour(const maps::Raster& raster, double level);

// The contour of `level` by the curve family `curve` on the request's
// radials, for laying beside the coverage's own: each radial's HAAT from
// the request's terrain by `haat_rule` (a point with no terrain throws
// terrain::TerrainError), the request's ERP and pattern. `left_out` is the
// number of radials with no distance, which the contour leaves out.
std::vector<maps::Polygon> curve_contour(const CoverageRequest& request, rarovar::Curve curve,
                                         const terrain::HaatRule& haat_rule, double level, size_t& left_out);

}  // namespace rarovar::contour
