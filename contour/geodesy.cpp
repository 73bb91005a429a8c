#include "contour/geodesy.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>

namespace rarovar::contour {

namespace {

// The difference b - a of two longitudes, brought into (-180, 180].
double lon_step(double a, double b) {
    double d = std::remainder(b - a, 360.0);
    if (d <= -180.0) d += 360.0;
    return d;
}

double signed_area(const std::vector<LonLat>& r) {
    double a = 0.0;
    for (size_t i = 0, n = r.size(); i < n; ++i) {
        const LonLat& p = r[i];
        const LonLat& q = r[(i + 1) % n];
        a += p.lon * q.lat - q.lon * p.lat;
    }
    return a / 2.0;
}

// Drops repeated neighbours and closes the ring; empty when nothing with an
// area is left.
Ring closed(std::vector<LonLat> pts) {
    std::vector<LonLat> out;
    for (const LonLat& p : pts)
        if (out.empty() || p.lon != out.back().lon || p.lat != out.back().lat) out.push_back(p);
    while (out.size() > 1 && out.back().lon == out.front().lon && out.back().lat == out.front().lat) out.pop_back();
    if (out.size() < 3 || std::fabs(signed_area(out)) < 1e-12) return {};
    out.push_back(out.front());
    return out;
}

std::vector<LonLat> open(const Ring& r) { return std::vector<LonLat>(r.begin(), r.end() - 1); }

struct Chain {
    std::vector<LonLat> pts;  // from a crossing of the meridian to the next
    bool east = false;
};

// Joins the chains on one side into rings. A counter-clockwise ring has its
// inside left of the way it goes, so on the meridian the inside of an east
// piece runs south from where a chain leaves the east side, and that of a
// west piece north from where a chain leaves the west side: a chain is
// followed by the chain of the same side that starts next along that way.
void join(const std::vector<Chain>& chains, bool east, std::vector<Ring>& out) {
    std::vector<size_t> side;
    for (size_t i = 0; i < chains.size(); ++i)
        if (chains[i].east == east) side.push_back(i);
    std::vector<bool> used(chains.size(), false);
    for (size_t first : side) {
        if (used[first]) continue;
        std::vector<LonLat> ring;
        size_t c = first;
        for (size_t guard = 0; guard <= side.size(); ++guard) {
            used[c] = true;
            ring.insert(ring.end(), chains[c].pts.begin(), chains[c].pts.end());
            const double end_lat = chains[c].pts.back().lat;
            size_t next = first;
            double best = east ? -INFINITY : INFINITY;
            for (size_t j : side) {
                const double s = chains[j].pts.front().lat;
                if (east ? (s < end_lat && s > best) : (s > end_lat && s < best)) {
                    best = s;
                    next = j;
                }
            }
            if (next == first || used[next]) break;
            c = next;
        }
        Ring r = closed(std::move(ring));
        if (!r.empty()) out.push_back(std::move(r));
    }
}

}  // namespace

Vertex vertex_along(double lat_deg, double lon_deg, double azimuth_deg, double distance_km) {
    Vertex x;
    x.azimuth_deg = azimuth_deg;
    x.distance_km = distance_km;
    GeographicLib::Geodesic::WGS84().Direct(lat_deg, lon_deg, azimuth_deg, distance_km * 1000.0, x.lat_deg, x.lon_deg);
    return x;
}

std::vector<Vertex> contour_vertices(const ContourRequest& request, const std::vector<Radial>& radials) {
    std::vector<Vertex> v;
    v.reserve(radials.size());
    for (const Radial& r : radials)
        if (r.answer.answered)
            v.push_back(vertex_along(request.lat_deg, request.lon_deg, r.azimuth_deg, r.answer.value));
    return v;
}

void split_ring(const std::vector<LonLat>& ring, double lon, std::vector<Ring>& west, std::vector<Ring>& east) {
    const size_t n = ring.size();
    const auto is_east = [lon](const LonLat& p) { return p.lon > lon; };
    size_t k = n;
    for (size_t i = 0; i < n && k == n; ++i)
        if (is_east(ring[i]) != is_east(ring[(i + 1) % n])) k = i;
    if (k == n) {
        Ring r = closed(ring);
        if (!r.empty()) (n > 0 && is_east(ring[0]) ? east : west).push_back(std::move(r));
        return;
    }
    const auto crossing = [lon](const LonLat& p, const LonLat& q) {
        const double t = (lon - p.lon) / (q.lon - p.lon);
        return LonLat{lon, p.lat + t * (q.lat - p.lat)};
    };
    // Walk once round from the first crossing, cutting a chain at each.
    std::vector<Chain> chains;
    const size_t s = (k + 1) % n;
    Chain cur{{crossing(ring[k], ring[s])}, is_east(ring[s])};
    for (size_t t = 0; t < n; ++t) {
        const size_t i = (s + t) % n;
        const size_t j = (i + 1) % n;
        cur.pts.push_back(ring[i]);
        if (is_east(ring[i]) != is_east(ring[j])) {
            const LonLat x = crossing(ring[i], ring[j]);
            cur.pts.push_back(x);
            chains.push_back(std::move(cur));
            cur = Chain{{x}, is_east(ring[j])};
        }
    }
    join(chains, false, west);
    join(chains, true, east);
}

std::vector<Ring> map_rings(const std::vector<Vertex>& vertices) {
    const size_t n = vertices.size();
    if (n < 3) return {};
    // Counter-clockwise is the reverse of the radials' order. Longitudes are
    // unrolled so that each step is the short way round.
    std::vector<LonLat> u(n);
    for (size_t i = 0; i < n; ++i) {
        const Vertex& v = vertices[n - 1 - i];
        u[i].lat = v.lat_deg;
        u[i].lon = i == 0 ? v.lon_deg : u[i - 1].lon + lon_step(u[i - 1].lon, v.lon_deg);
    }
    const double wrap = std::round((u[n - 1].lon + lon_step(u[n - 1].lon, u[0].lon) - u[0].lon) / 360.0) * 360.0;

    std::vector<LonLat> ring;
    if (wrap == 0.0) {
        ring = u;
    } else {
        // Round a pole: eastward round the north pole, westward round the
        // south. Start where the ring first crosses an antimeridian, go once
        // round to the same place 360 degrees on, and close along the pole.
        std::vector<LonLat> w = u;
        w.push_back({u[0].lon + wrap, u[0].lat});
        const double dir = wrap > 0.0 ? 1.0 : -1.0;
        double c = 180.0 * (2.0 * std::floor((dir * u[0].lon - 180.0) / 360.0) + 3.0) * dir;
        if (dir * c <= dir * u[0].lon) c += dir * 360.0;
        size_t i = 0;
        while (i + 2 < w.size() && !(dir * w[i].lon < dir * c && dir * w[i + 1].lon >= dir * c)) ++i;
        const double t = (c - w[i].lon) / (w[i + 1].lon - w[i].lon);
        const LonLat x{c, w[i].lat + t * (w[i + 1].lat - w[i].lat)};
        const double shift = -(c + dir * 180.0);  // the crossing goes to -180 (north) or 180 (south)
        ring.push_back({x.lon + shift, x.lat});
        for (size_t j = i + 1; j < n; ++j) ring.push_back({w[j].lon + shift, w[j].lat});
        for (size_t j = 0; j <= i; ++j) ring.push_back({w[j].lon + wrap + shift, w[j].lat});
        const double pole = dir * 90.0;
        ring.push_back({x.lon + wrap + shift, x.lat});
        ring.push_back({x.lon + wrap + shift, pole});
        ring.push_back({x.lon + shift, pole});
    }

    // Cut at every antimeridian strictly inside the ring's span, then bring
    // each piece into [-180, 180].
    double lo = INFINITY, hi = -INFINITY;
    for (const LonLat& p : ring) {
        lo = std::min(lo, p.lon);
        hi = std::max(hi, p.lon);
    }
    std::vector<Ring> pieces;
    Ring first = closed(ring);
    if (first.empty()) return {};
    pieces.push_back(std::move(first));
    for (double c = 180.0 * (2.0 * std::floor((lo - 180.0) / 360.0) + 1.0); c <= hi; c += 360.0) {
        if (!(c > lo && c < hi)) continue;
        std::vector<Ring> cut;
        for (const Ring& r : pieces) split_ring(open(r), c, cut, cut);
        pieces = std::move(cut);
    }
    for (Ring& r : pieces) {
        double plo = INFINITY, phi = -INFINITY;
        for (const LonLat& p : r) {
            plo = std::min(plo, p.lon);
            phi = std::max(phi, p.lon);
        }
        const double k = std::round((plo + phi) / 2.0 / 360.0);
        if (k != 0.0)
            for (LonLat& p : r) p.lon -= 360.0 * k;
    }
    return pieces;
}

}  // namespace rarovar::contour
