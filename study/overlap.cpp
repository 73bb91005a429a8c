#include "study/overlap.h"

#include "contour/inputs.h"

// Only the reentrant functions, each taking the thread's own context.
#define GEOS_USE_ONLY_R_API
#include "maps/geos_api.h"

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <numbers>
#include <stdexcept>
#include <string>

namespace rarovar::study {

namespace {

using maps::geos_api;

constexpr double DEG = std::numbers::pi / 180.0;

// GEOS's last error on this thread (each thread has its own context): a
// fixed buffer, written from inside GEOS, which must not throw.
thread_local char geos_error[256];

void note_geos_error(const char* message, void*) {
    std::snprintf(geos_error, sizeof geos_error, "%s", message ? message : "");
}

// A GEOS call failed: out of memory when GEOS ran out of it (it reports
// std::bad_alloc as its message), otherwise `what` with GEOS's reason.
[[noreturn]] void geos_failed(const std::string& what) {
    if (std::strstr(geos_error, "bad_alloc") != nullptr) throw std::bad_alloc();
    throw std::runtime_error(geos_error[0] != 0 ? what + " (" + geos_error + ")" : what);
}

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
        if (g) geos_api().GEOSGeom_destroy_r(context, g);
    }
};

// A polygon through `xy` (x0, y0, x1, y1, ..., not closed).
Geometry polygon(GEOSContextHandle_t c, std::vector<double> xy) {
    xy.push_back(xy[0]);
    xy.push_back(xy[1]);
    GEOSCoordSequence* seq = geos_api().GEOSCoordSeq_copyFromBuffer_r(c, xy.data(), xy.size() / 2, 0, 0);
    GEOSGeometry* shell = seq ? geos_api().GEOSGeom_createLinearRing_r(c, seq) : nullptr;
    GEOSGeometry* p = shell ? geos_api().GEOSGeom_createPolygon_r(c, shell, nullptr, 0) : nullptr;
    if (!p) geos_failed("GEOS could not make a polygon of a contour");
    return Geometry(c, p);
}

// The same polygon made valid where it is not: a contour that comes back
// to its station on more than one radial touches itself there.
Geometry valid(GEOSContextHandle_t c, Geometry p) {
    if (geos_api().GEOSisValid_r(c, p.g) == 1) return p;
    GEOSGeometry* v = geos_api().GEOSMakeValid_r(c, p.g);
    if (!v) geos_failed("GEOS could not repair a contour's polygon");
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

// The difference b - a of two azimuths, brought into [-180, 180).
double turn(double a, double b) {
    double d = std::fmod(b - a + 540.0, 360.0);
    if (d < 0.0) d += 360.0;
    return d - 180.0;
}

struct Walk {
    GEOSContextHandle_t c;
    const GeographicLib::AzimuthalEquidistant& projection;
    double lat0, lon0;
    const std::vector<double>& azimuths;
    const std::vector<double>& protected_km;
    bool keep;
    OverlapResult& out;

    // The depth at P, a point on the ray at `azimuths[i]`.
    void ray_depth(size_t i, double r) { out.deepest_km = std::max(out.deepest_km, protected_km[i] - r); }

    // The depth at any point (x, y).
    void point_depth(double x, double y) {
        double az = std::atan2(x, y) / DEG;
        if (az < 0.0) az += 360.0;
        out.deepest_km = std::max(out.deepest_km, contour::value_toward(azimuths, protected_km, az) - std::hypot(x, y));
    }

    // The greatest depth along the edge P Q. Seen from the station the
    // nearest point of the overlap on each ray lies on an edge, mostly
    // between two vertices: where the edge crosses a radial, where the
    // protected distance is exact, and at the edge's foot, its point
    // nearest the station, where an interfering contour passing close to
    // the station reaches deepest.
    void edge(double px, double py, double qx, double qy) {
        point_depth(px, py);
        const double dx = qx - px, dy = qy - py;
        const double len2 = dx * dx + dy * dy;
        if (len2 <= 0.0) return;
        const double t = -(px * dx + py * dy) / len2;
        if (t > 0.0 && t < 1.0) point_depth(px + t * dx, py + t * dy);
        // The radials strictly between P's azimuth and Q's, the short way.
        double from = std::atan2(px, py) / DEG;
        if (from < 0.0) from += 360.0;
        const double sweep = turn(from, std::atan2(qx, qy) / DEG);
        if (sweep == 0.0) return;
        const double lo = sweep > 0.0 ? from : from + sweep;
        const double span = std::fabs(sweep);
        const size_t n = azimuths.size();
        const double start = lo < 0.0 ? lo + 360.0 : lo;
        size_t k = size_t(std::upper_bound(azimuths.begin(), azimuths.end(), start) - azimuths.begin());
        for (size_t m = 0; m < n; ++m, ++k) {
            const size_t i = k % n;
            double ahead = azimuths[i] - start;
            if (ahead < 0.0) ahead += 360.0;
            if (ahead >= span) break;
            const double ux = std::sin(azimuths[i] * DEG), uy = std::cos(azimuths[i] * DEG);
            // P + s (Q - P) on the ray: its cross product with the ray's
            // direction is zero.
            const double across = dx * uy - dy * ux;
            if (across == 0.0) continue;
            const double s = -(px * uy - py * ux) / across;
            if (s < 0.0 || s > 1.0) continue;
            const double r = (px + s * dx) * ux + (py + s * dy) * uy;
            if (r >= 0.0) ray_depth(i, r);
        }
    }

    // One ring: its area (m2, unsigned), and the depths along its edges.
    double ring(const GEOSGeometry* r, maps::Ring* kept) {
        const GEOSCoordSequence* seq = geos_api().GEOSGeom_getCoordSeq_r(c, r);
        unsigned n = 0;
        if (!seq || !geos_api().GEOSCoordSeq_getSize_r(c, seq, &n) || n < 4) return 0.0;
        std::vector<double> xy(2 * size_t(n));
        geos_api().GEOSCoordSeq_copyToBuffer_r(c, seq, xy.data(), 0, 0);
        return ring(xy, kept);
    }

    // The same for a closed ring given as x0, y0, ..., x0, y0.
    double ring(const std::vector<double>& xy, maps::Ring* kept) {
        const size_t n = xy.size() / 2;
        GeographicLib::PolygonArea area(GeographicLib::Geodesic::WGS84());
        for (size_t i = 0; i + 1 < n; ++i) {
            const double x = xy[2 * i], y = xy[2 * i + 1];
            edge(x, y, xy[2 * i + 2], xy[2 * i + 3]);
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

    // A polygon of one ring and no holes.
    void polygon(const std::vector<double>& xy) {
        maps::Polygon kept;
        kept.rings.emplace_back();
        out.area_km2 += ring(xy, keep ? &kept.rings.back() : nullptr) / 1e6;
        if (keep) out.polygons.push_back(std::move(kept));
    }

    void polygon(const GEOSGeometry* p) {
        maps::Polygon kept;
        kept.rings.emplace_back();
        double m2 = ring(geos_api().GEOSGetExteriorRing_r(c, p), keep ? &kept.rings.back() : nullptr);
        const int holes = geos_api().GEOSGetNumInteriorRings_r(c, p);
        for (int h = 0; h < holes; ++h) {
            kept.rings.emplace_back();
            m2 -= ring(geos_api().GEOSGetInteriorRingN_r(c, p, h), keep ? &kept.rings.back() : nullptr);
        }
        out.area_km2 += m2 / 1e6;
        if (keep) out.polygons.push_back(std::move(kept));
    }

    void any(const GEOSGeometry* g) {
        switch (geos_api().GEOSGeomTypeId_r(c, g)) {
        case GEOS_POLYGON: polygon(g); break;
        case GEOS_MULTIPOLYGON:
        case GEOS_GEOMETRYCOLLECTION: {
            const int n = geos_api().GEOSGetNumGeometries_r(c, g);
            for (int i = 0; i < n; ++i) any(geos_api().GEOSGetGeometryN_r(c, g, i));
            break;
        }
        default: break;  // points and lines where the contours only touch: no area
        }
    }
};

// The overlap of two contours round one point on the same radials, both
// reaching out from it on every one: each is a fan of triangles from the
// point, so their intersection is, sector by sector, the nearer of the two
// edges. Its ring holds the nearer distance on each radial and, where the
// two edges cross inside a sector, the crossing. As a closed ring of km
// east and north.
std::vector<double> nearer_fan(const std::vector<double>& azimuths, const std::vector<double>& p_km,
                               const std::vector<double>& q_km) {
    const size_t n = azimuths.size();
    std::vector<double> xy;
    xy.reserve(4 * n + 2);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const double ui = std::sin(azimuths[i] * DEG), vi = std::cos(azimuths[i] * DEG);
        const double uj = std::sin(azimuths[j] * DEG), vj = std::cos(azimuths[j] * DEG);
        const double near_i = std::min(p_km[i], q_km[i]);
        xy.push_back(near_i * ui);
        xy.push_back(near_i * vi);
        const double di = p_km[i] - q_km[i], dj = p_km[j] - q_km[j];
        if (!((di < 0.0 && dj > 0.0) || (di > 0.0 && dj < 0.0))) continue;
        // P0 + t (P1 - P0) = Q0 + s (Q1 - Q0), solved for t.
        const double p0x = p_km[i] * ui, p0y = p_km[i] * vi, p1x = p_km[j] * uj, p1y = p_km[j] * vj;
        const double q0x = q_km[i] * ui, q0y = q_km[i] * vi, q1x = q_km[j] * uj, q1y = q_km[j] * vj;
        const double rx = p1x - p0x, ry = p1y - p0y, sx = q1x - q0x, sy = q1y - q0y;
        const double denominator = rx * sy - ry * sx;
        if (denominator == 0.0) continue;
        const double t = ((q0x - p0x) * sy - (q0y - p0y) * sx) / denominator;
        xy.push_back(p0x + t * rx);
        xy.push_back(p0y + t * ry);
    }
    xy.push_back(xy[0]);
    xy.push_back(xy[1]);
    return xy;
}

// Where the interfering contour lies seen from the protected station, on a
// sphere: cheap, and within a fraction of a percent of the ellipsoid.
struct Rough {
    double km;   // great-circle distance
    double deg;  // azimuth, degrees true
};

struct Unit {
    double x, y, z;
};

Unit unit(double lat, double lon) {
    const double cl = std::cos(lat * DEG);
    return {cl * std::cos(lon * DEG), cl * std::sin(lon * DEG), std::sin(lat * DEG)};
}

constexpr double EARTH_KM = 6371.0088;

double angle(const Unit& a, const Unit& b) {
    const double cx = a.y * b.z - a.z * b.y, cy = a.z * b.x - a.x * b.z, cz = a.x * b.y - a.y * b.x;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), a.x * b.x + a.y * b.y + a.z * b.z);
}

// The interfering contour in the projection about the protected station,
// with only the part that can matter projected exactly.
//
// Vertices farther than `keep_km` from the station (on the sphere, with a
// margin for the ellipsoid and for the longest edge) lie, with the edges
// between them, outside every point of the protected contour. A run of
// such vertices is replaced by an arc at a radius outside all the rest,
// turning round the station by the same angle as the run does. The new
// ring goes round every point of the protected contour as many times as
// the old one, so the two have the same intersection with it; only the
// vertices near it and their neighbours need the exact projection, which
// is what costs. Returns false when no vertex is far (nothing to gain).
bool trimmed_ring(const GeographicLib::AzimuthalEquidistant& projection, double lat0, double lon0,
                  const std::vector<maps::LonLat>& ring, double protected_km, std::vector<double>& xy) {
    const size_t n = ring.size();
    const Unit a = unit(lat0, lon0);
    const double sa = std::sin(lat0 * DEG), ca = std::cos(lat0 * DEG);
    std::vector<Rough> rough(n);
    std::vector<Unit> u(n);
    for (size_t i = 0; i < n; ++i) u[i] = unit(ring[i].lat, ring[i].lon);
    double edge = 0.0;
    for (size_t i = 0; i < n; ++i) {
        rough[i].km = angle(a, u[i]) * EARTH_KM;
        edge = std::max(edge, angle(u[i], u[(i + 1) % n]) * EARTH_KM);
        const double dl = (ring[i].lon - lon0) * DEG;
        const double sp = std::sin(ring[i].lat * DEG), cp = std::cos(ring[i].lat * DEG);
        rough[i].deg = std::atan2(std::sin(dl) * cp, ca * sp - sa * cp * std::cos(dl)) / DEG;
    }
    const double keep_km = 1.02 * protected_km + edge + 10.0;
    std::vector<char> exact(n, 0);
    size_t far = 0;
    for (size_t i = 0; i < n; ++i) {
        if (rough[i].km > keep_km) {
            ++far;
            continue;
        }
        exact[(i + n - 1) % n] = exact[i] = exact[(i + 1) % n] = 1;
    }
    if (far == 0) return false;
    // Beyond every vertex kept: those are within keep_km + edge on the
    // sphere, and the ellipsoid differs by less than 1 %.
    const double arc_km = 1.05 * (keep_km + edge) + 1.0;
    xy.clear();
    size_t start = 0;
    while (start < n && !exact[start]) ++start;
    if (start == n) {
        // Every vertex far: the ring goes round the station once, or not
        // at all.
        double total = 0.0;
        for (size_t i = 0; i < n; ++i) total += turn(rough[i].deg, rough[(i + 1) % n].deg);
        if (std::fabs(total) < 180.0) return true;  // an empty ring: no overlap
        const int steps = 72;
        for (int k = 0; k < steps; ++k) {
            const double t = (rough[0].deg + (total > 0 ? 1.0 : -1.0) * 360.0 * k / steps) * DEG;
            xy.push_back(arc_km * std::sin(t));
            xy.push_back(arc_km * std::cos(t));
        }
        return true;
    }
    double px = 0.0, py = 0.0;
    for (size_t k = 0; k < n;) {
        const size_t i = (start + k) % n;
        if (exact[i]) {
            projection.Forward(lat0, lon0, ring[i].lat, ring[i].lon, px, py);
            px /= 1000.0;
            py /= 1000.0;
            xy.push_back(px);
            xy.push_back(py);
            ++k;
            continue;
        }
        // A run of far vertices after vertex i - 1, up to the next exact one.
        double total = 0.0;
        size_t j = i;
        while (!exact[j]) {
            total += turn(rough[(j + n - 1) % n].deg, rough[j].deg);
            j = (j + 1) % n;
            ++k;
        }
        total += turn(rough[(j + n - 1) % n].deg, rough[j].deg);
        double qx = 0.0, qy = 0.0;
        projection.Forward(lat0, lon0, ring[j].lat, ring[j].lon, qx, qy);
        const double from = std::atan2(px, py) / DEG;
        const double to = std::atan2(qx, qy) / DEG;
        // The exact turn from the last kept vertex to the next, with as
        // many whole turns as the run makes.
        const double exact_turn = turn(from, to) + 360.0 * std::round((total - turn(from, to)) / 360.0);
        const int steps = std::max(1, int(std::ceil(std::fabs(exact_turn) / 5.0)));
        for (int m = 0; m <= steps; ++m) {
            const double t = (from + exact_turn * m / steps) * DEG;
            xy.push_back(arc_km * std::sin(t));
            xy.push_back(arc_km * std::cos(t));
        }
    }
    return true;
}

}  // namespace

OverlapFinder::OverlapFinder() : context_(geos_api().GEOS_init_r()) {
    if (!context_) throw std::runtime_error("GEOS could not be started");
    geos_api().GEOSContext_setErrorMessageHandler_r(context_, note_geos_error, nullptr);
}

OverlapFinder::~OverlapFinder() { geos_api().GEOS_finish_r(context_); }

OverlapResult OverlapFinder::find(double a_lat, double a_lon, const std::vector<double>& azimuths,
                                  const std::vector<double>& protected_km, const std::vector<maps::LonLat>& interfering,
                                  bool keep_polygons, const std::vector<double>* interfering_km) {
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
    OverlapResult out;
    const double reach = *std::max_element(protected_km.begin(), protected_km.end());
    std::vector<double> ixy;
    const auto project_all = [&] {
        ixy.clear();
        for (const maps::LonLat& p : interfering) {
            double x = 0.0, y = 0.0;
            projection.Forward(a_lat, a_lon, p.lat, p.lon, x, y);
            ixy.push_back(x / 1000.0);
            ixy.push_back(y / 1000.0);
        }
    };
    if (interfering_km && interfering_km->size() == azimuths.size() && azimuths.size() >= 3 &&
        std::all_of(protected_km.begin(), protected_km.end(), [](double d) { return d > 0.0; }) &&
        std::all_of(interfering_km->begin(), interfering_km->end(), [](double d) { return d > 0.0; })) {
        // Both round the protected station: the overlap holds it, and is
        // found sector by sector (stations sharing a site, or repeated).
        Walk walk{c, projection, a_lat, a_lon, azimuths, protected_km, keep_polygons, out};
        walk.polygon(nearer_fan(azimuths, protected_km, *interfering_km));
        out.deepest_km = reach;
        return out;
    }
    const bool trimmed = trimmed_ring(projection, a_lat, a_lon, interfering, reach, ixy);
    if (!trimmed) project_all();
    if (pxy.size() < 6 || ixy.size() < 6) return out;

    const bool covers_station = inside(ixy, 0.0, 0.0);
    Geometry a = polygon(c, pxy);
    if (on_station) a = valid(c, std::move(a));
    Geometry b = polygon(c, ixy);
    if (trimmed && geos_api().GEOSisValid_r(c, b.g) != 1) {
        // The arcs crossed a part of the ring kept: project it all.
        project_all();
        b = polygon(c, ixy);
    }
    GEOSGeometry* common = geos_api().GEOSIntersection_r(c, a.g, b.g);
    if (!common) {
        // A contour GEOS finds invalid (an interfering contour that folds
        // over itself in the projection): repair both and try again.
        a = valid(c, std::move(a));
        b = valid(c, std::move(b));
        common = geos_api().GEOSIntersection_r(c, a.g, b.g);
        if (!common) geos_failed("GEOS could not intersect two contours");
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
