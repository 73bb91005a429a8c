#include "study/overlap.h"

// Only the reentrant functions, each taking the thread's own context.
#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace rarovar::study {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

// A geometry that is destroyed with its context.
struct Geometry {
    GEOSContextHandle_t context = nullptr;
    GEOSGeometry* g = nullptr;
    Geometry(GEOSContextHandle_t c, GEOSGeometry* geometry) : context(c), g(geometry) {}
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;
    Geometry(Geometry&& o) noexcept : context(o.context), g(o.g) { o.g = nullptr; }
    Geometry& operator=(Geometry&& o) noexcept {
        std::swap(g, o.g);
        std::swap(context, o.context);
        return *this;
    }
    ~Geometry() {
        if (g) GEOSGeom_destroy_r(context, g);
    }
};

// A polygon through `xy` (x0, y0, x1, y1, ..., not closed).
Geometry polygon(GEOSContextHandle_t c, std::vector<double> xy) {
    xy.push_back(xy[0]);
    xy.push_back(xy[1]);
    GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(c, xy.data(), xy.size() / 2, 0, 0);
    GEOSGeometry* shell = seq ? GEOSGeom_createLinearRing_r(c, seq) : nullptr;
    GEOSGeometry* p = shell ? GEOSGeom_createPolygon_r(c, shell, nullptr, 0) : nullptr;
    if (!p) throw std::runtime_error("GEOS could not make a polygon of a contour");
    return Geometry(c, p);
}

// The same polygon made valid where it is not: a contour that comes back
// to its station on more than one radial touches itself there.
Geometry valid(GEOSContextHandle_t c, Geometry p) {
    if (GEOSisValid_r(c, p.g) == 1) return p;
    GEOSGeometry* v = GEOSMakeValid_r(c, p.g);
    if (!v) throw std::runtime_error("GEOS could not repair a contour's polygon");
    return Geometry(c, v);
}

bool inside(const std::vector<double>& xy, double x, double y) {
    bool in = false;
    const size_t n = xy.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// The protected contour's distance toward `az`, straight between the two
// radials on either side, going round through 360 degrees.
double contour_at(const std::vector<double>& azimuths, const std::vector<double>& km, double az) {
    const size_t n = azimuths.size();
    const size_t hi = size_t(std::upper_bound(azimuths.begin(), azimuths.end(), az) - azimuths.begin());
    const size_t i1 = hi % n;
    const size_t i0 = (hi + n - 1) % n;
    double a0 = azimuths[i0], a1 = azimuths[i1];
    if (a1 <= a0) a1 += 360.0;
    double a = az;
    if (a < a0) a += 360.0;
    const double t = a1 > a0 ? (a - a0) / (a1 - a0) : 0.0;
    return km[i0] + t * (km[i1] - km[i0]);
}

struct Walk {
    GEOSContextHandle_t c;
    const GeographicLib::AzimuthalEquidistant& projection;
    double lat0, lon0;
    const std::vector<double>& azimuths;
    const std::vector<double>& protected_km;
    bool keep;
    OverlapResult& out;

    // One ring: its area (m2, unsigned), and its vertices' depths.
    double ring(const GEOSGeometry* r, LonLatRing* kept) {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(c, r);
        unsigned n = 0;
        if (!seq || !GEOSCoordSeq_getSize_r(c, seq, &n) || n < 4) return 0.0;
        std::vector<double> xy(2 * size_t(n));
        GEOSCoordSeq_copyToBuffer_r(c, seq, xy.data(), 0, 0);
        GeographicLib::PolygonArea area(GeographicLib::Geodesic::WGS84());
        for (unsigned i = 0; i + 1 < n; ++i) {
            const double x = xy[2 * i], y = xy[2 * i + 1];
            double az = std::atan2(x, y) / DEG;
            if (az < 0.0) az += 360.0;
            out.deepest_km = std::max(out.deepest_km, contour_at(azimuths, protected_km, az) - std::hypot(x, y));
            double lat = 0.0, lon = 0.0;
            projection.Reverse(lat0, lon0, x * 1000.0, y * 1000.0, lat, lon);
            area.AddPoint(lat, lon);
            if (kept) kept->push_back({lon, lat});
        }
        if (kept) kept->push_back(kept->front());
        double perimeter = 0.0, m2 = 0.0;
        area.Compute(false, true, perimeter, m2);
        return std::fabs(m2);
    }

    void polygon(const GEOSGeometry* p) {
        LonLatPolygon kept;
        kept.emplace_back();
        double m2 = ring(GEOSGetExteriorRing_r(c, p), keep ? &kept.back() : nullptr);
        const int holes = GEOSGetNumInteriorRings_r(c, p);
        for (int h = 0; h < holes; ++h) {
            kept.emplace_back();
            m2 -= ring(GEOSGetInteriorRingN_r(c, p, h), keep ? &kept.back() : nullptr);
        }
        out.area_km2 += m2 / 1e6;
        if (keep) out.polygons.push_back(std::move(kept));
    }

    void any(const GEOSGeometry* g) {
        switch (GEOSGeomTypeId_r(c, g)) {
        case GEOS_POLYGON: polygon(g); break;
        case GEOS_MULTIPOLYGON:
        case GEOS_GEOMETRYCOLLECTION: {
            const int n = GEOSGetNumGeometries_r(c, g);
            for (int i = 0; i < n; ++i) any(GEOSGetGeometryN_r(c, g, i));
            break;
        }
        default: break;  // points and lines where the contours only touch: no area
        }
    }
};

}  // namespace

OverlapFinder::OverlapFinder() : context_(GEOS_init_r()) {
    if (!context_) throw std::runtime_error("GEOS could not be started");
}

OverlapFinder::~OverlapFinder() { GEOS_finish_r(context_); }

OverlapResult OverlapFinder::find(double a_lat, double a_lon, const std::vector<double>& azimuths,
                                  const std::vector<double>& protected_km, const std::vector<LonLatPoint>& interfering,
                                  bool keep_polygons) {
    const GeographicLib::AzimuthalEquidistant projection(GeographicLib::Geodesic::WGS84());
    GEOSContextHandle_t c = context_;

    // In the projection the protected contour is exact: each radial's
    // distance along its own azimuth. Coordinates are km east and north.
    std::vector<double> pxy;
    pxy.reserve(2 * azimuths.size() + 2);
    bool on_station = false;
    for (size_t i = 0; i < azimuths.size(); ++i) {
        pxy.push_back(protected_km[i] * std::sin(azimuths[i] * DEG));
        pxy.push_back(protected_km[i] * std::cos(azimuths[i] * DEG));
        on_station = on_station || protected_km[i] == 0.0;
    }
    std::vector<double> ixy;
    ixy.reserve(2 * interfering.size() + 2);
    for (const LonLatPoint& p : interfering) {
        double x = 0.0, y = 0.0;
        projection.Forward(a_lat, a_lon, p.lat, p.lon, x, y);
        ixy.push_back(x / 1000.0);
        ixy.push_back(y / 1000.0);
    }
    OverlapResult out;
    if (pxy.size() < 6 || ixy.size() < 6) return out;

    const bool covers_station = inside(ixy, 0.0, 0.0);
    Geometry a = polygon(c, pxy);
    if (on_station) a = valid(c, std::move(a));
    Geometry b = polygon(c, ixy);
    GEOSGeometry* common = GEOSIntersection_r(c, a.g, b.g);
    if (!common) {
        // A contour GEOS finds invalid (an interfering contour that folds
        // over itself in the projection): repair both and try again.
        a = valid(c, std::move(a));
        b = valid(c, std::move(b));
        common = GEOSIntersection_r(c, a.g, b.g);
        if (!common) throw std::runtime_error("GEOS could not intersect two contours");
    }
    const Geometry overlap(c, common);
    Walk walk{c, projection, a_lat, a_lon, azimuths, protected_km, keep_polygons, out};
    walk.any(overlap.g);
    if (out.area_km2 <= 0.0) return OverlapResult{};
    // The overlap holds the station itself: along every azimuth it reaches
    // all the way in.
    if (covers_station) out.deepest_km = *std::max_element(protected_km.begin(), protected_km.end());
    out.deepest_km = std::max(0.0, out.deepest_km);
    return out;
}

}  // namespace rarovar::study
