#include "contour/coverage.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "contour/geodesy.h"
#include "contour/radials.h"

namespace rarovar::contour {

namespace {

constexpr double KM_PER_DEGREE = 111.32;  // of latitude, near enough to size a grid
constexpr double MAX_CELLS = 16e6;

// Runs work(i) for i in [0, n) on `threads` threads (0 for every core),
// each taking the next i as it finishes one.
template <class Work>
void share(size_t n, unsigned threads, Work&& work) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<size_t>(threads, std::max<size_t>(n, 1)));
    std::atomic<size_t> next{0};
    const auto run = [&] {
        for (size_t i = next++; i < n; i = next++) work(i);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(run);
    run();
    for (std::thread& t : pool) t.join();
}

}  // namespace

Coverage compute_coverage(const CoverageRequest& q) {
    if (q.azimuths.empty()) throw std::invalid_argument("a coverage needs at least one radial");
    if (!(q.step_km > 0.0)) throw std::invalid_argument("the step must be above 0 km");
    if (!(q.radius_km >= q.step_km)) throw std::invalid_argument("the radius must be at least one step");
    if (!q.model || !q.terrain) throw std::invalid_argument("a coverage needs a terrain model and its terrain");
    Coverage c;
    c.azimuths = q.azimuths;
    c.step_km = q.step_km;
    c.points = size_t(std::floor(q.radius_km / q.step_km + 1e-9));
    c.dbu.assign(c.azimuths.size() * c.points, NAN);
    // Each radial's answers, kept only for their warnings.
    std::vector<std::vector<std::pair<std::string_view, size_t>>> seen(c.azimuths.size());
    share(c.azimuths.size(), q.threads, [&](size_t i) {
        propagation::Bearing b;
        b.lat_deg = q.lat_deg;
        b.lon_deg = q.lon_deg;
        b.channel = q.channel;
        b.azimuth_deg = c.azimuths[i];
        b.erp_kw = erp_toward(q.erp_kw, q.pattern ? &*q.pattern : nullptr, b.azimuth_deg);
        b.terrain = q.terrain.get();
        b.rcamsl_m = q.rcamsl_m;
        std::vector<propagation::Answer> along(c.points);
        q.model->fields_along(b, c.step_km, along);
        for (size_t k = 0; k < c.points; ++k) {
            const propagation::Answer& a = along[k];
            if (a.answered) c.dbu[i * c.points + k] = float(a.value);
            for (const propagation::Warning& w : a.warnings) {
                auto& list = seen[i];
                auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == w.text; });
                if (it == list.end()) list.emplace_back(w.text, 1);
                else ++it->second;
            }
        }
    });
    for (const auto& list : seen)
        for (const auto& entry : list) {
            // Not a structured binding: clang 14 lets no lambda capture one.
            const auto& text = entry.first;
            auto it = std::find_if(c.warnings.begin(), c.warnings.end(), [&](const auto& p) { return p.first == text; });
            if (it == c.warnings.end()) c.warnings.emplace_back(std::string(text), entry.second);
            else it->second += entry.second;
        }
    for (float v : c.dbu) c.unanswered += std::isnan(v) ? 1 : 0;
    return c;
}

namespace {

// The coverage read between its points at an azimuth and distance.
class PolarReader {
public:
    explicit PolarReader(const Coverage& c) : c_(c) {}

    float at(double azimuth_deg, double distance_km) const {
        const size_t n = c_.azimuths.size();
        if (n == 0 || c_.points == 0) return NAN;
        const double reach = c_.step_km * double(c_.points);
        if (distance_km > reach * (1.0 + 1e-12)) return NAN;
        // The two radials either side, going round through 360.
        const auto& az = c_.azimuths;
        size_t hi = size_t(std::upper_bound(az.begin(), az.end(), azimuth_deg) - az.begin());
        size_t lo = hi == 0 ? n - 1 : hi - 1;
        if (hi == n) hi = 0;
        double span = az[hi] - az[lo];
        double into = azimuth_deg - az[lo];
        if (span <= 0.0) span += 360.0;
        if (into < 0.0) into += 360.0;
        const double u = n == 1 ? 0.0 : std::clamp(into / span, 0.0, 1.0);
        // The two points either side along them; the first holds inward.
        const double x = std::max(0.0, distance_km / c_.step_km - 1.0);
        size_t k0 = std::min(size_t(x), c_.points - 1);
        const size_t k1 = std::min(k0 + 1, c_.points - 1);
        const double v = std::clamp(x - double(k0), 0.0, 1.0);
        const float a = value(lo, k0), b = value(lo, k1), d = value(hi, k0), e = value(hi, k1);
        if (std::isnan(a) || std::isnan(b) || std::isnan(d) || std::isnan(e))
            return value(u < 0.5 ? lo : hi, v < 0.5 ? k0 : k1);
        return float((1 - u) * ((1 - v) * a + v * b) + u * ((1 - v) * d + v * e));
    }

private:
    float value(size_t radial, size_t k) const { return c_.dbu[radial * c_.points + k]; }
    const Coverage& c_;
};

}  // namespace

maps::Raster coverage_raster(const Coverage& c, double lat_deg, double lon_deg, double cell_km, unsigned threads) {
    if (!(cell_km > 0.0)) throw std::invalid_argument("the cell must be above 0 km");
    const double reach = c.step_km * double(c.points);
    // The box round the radials' ends, with a cell to spare.
    double south = lat_deg, north = lat_deg, west = lon_deg, east = lon_deg;
    for (int a = 0; a < 360; ++a) {
        const Vertex v = vertex_along(lat_deg, lon_deg, a, reach);
        double lon = v.lon_deg;
        while (lon - lon_deg > 180.0) lon -= 360.0;
        while (lon - lon_deg < -180.0) lon += 360.0;
        south = std::min(south, v.lat_deg);
        north = std::max(north, v.lat_deg);
        west = std::min(west, lon);
        east = std::max(east, lon);
    }
    maps::Raster r;
    r.cell_lat = cell_km / KM_PER_DEGREE;
    r.cell_lon = r.cell_lat / std::max(0.05, std::cos(lat_deg * M_PI / 180.0));
    while ((north - south) / r.cell_lat * (east - west) / r.cell_lon > MAX_CELLS) {
        r.cell_lat *= 1.25;
        r.cell_lon *= 1.25;
    }
    r.north = std::min(90.0, north + r.cell_lat);
    r.west = west - r.cell_lon;
    r.height = int(std::ceil((r.north - std::max(-90.0, south - r.cell_lat)) / r.cell_lat));
    r.width = int(std::ceil((east + r.cell_lon - r.west) / r.cell_lon));
    r.values.assign(size_t(r.width) * size_t(r.height), NAN);
    const PolarReader read(c);
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    share(size_t(r.height), threads, [&](size_t row) {
        const double lat = r.north - (double(row) + 0.5) * r.cell_lat;
        for (int col = 0; col < r.width; ++col) {
            const double lon = r.west + (col + 0.5) * r.cell_lon;
            double s12 = 0, azi1 = 0, azi2 = 0;
            g.Inverse(lat_deg, lon_deg, lat, lon, s12, azi1, azi2);
            if (azi1 < 0.0) azi1 += 360.0;
            r.values[row * size_t(r.width) + size_t(col)] = read.at(azi1, s12 / 1000.0);
        }
    });
    return r;
}

namespace {

// Marching squares over the raster padded round with cells below the
// level, so that every line closes. Corners are cell centres; a crossing
// lies on the side of a square between two corners and is named by that
// side, which the squares either side share.
class Tracer {
public:
    Tracer(const maps::Raster& r, double level) : r_(r), level_(level), R_(r.height + 2), C_(r.width + 2) {}

    std::vector<maps::Polygon> polygons() {
        std::unordered_map<long, long> next;  // crossing -> the crossing its segment runs to
        for (int row = 0; row + 1 < R_; ++row)
            for (int col = 0; col + 1 < C_; ++col) square(row, col, next);
        std::vector<maps::Ring> outers, holes;
        while (!next.empty()) {
            const long first = next.begin()->first;
            maps::Ring ring;
            long at = first;
            const size_t most = next.size();
            for (size_t guard = 0; guard <= most; ++guard) {
                ring.push_back(point(at));
                auto it = next.find(at);
                if (it == next.end()) break;
                const long to = it->second;
                next.erase(it);
                at = to;
                if (at == first) break;
            }
            if (ring.size() < 3) continue;
            ring.push_back(ring.front());
            (area(ring) > 0.0 ? outers : holes).push_back(std::move(ring));
        }
        std::vector<maps::Polygon> out(outers.size());
        std::vector<double> sizes(outers.size());
        for (size_t i = 0; i < outers.size(); ++i) {
            sizes[i] = area(outers[i]);
            out[i].rings.push_back(std::move(outers[i]));
        }
        // Each hole goes in the smallest outer ring round it.
        for (maps::Ring& h : holes) {
            size_t best = out.size();
            for (size_t i = 0; i < out.size(); ++i)
                if ((best == out.size() || sizes[i] < sizes[best]) && inside(out[i].rings.front(), h.front()))
                    best = i;
            if (best < out.size()) out[best].rings.push_back(std::move(h));
        }
        return out;
    }

private:
    double value(int row, int col) const {
        if (row < 1 || col < 1 || row > r_.height || col > r_.width) return NAN;
        return r_.values[size_t(row - 1) * size_t(r_.width) + size_t(col - 1)];
    }
    bool in(double v) const { return v >= level_; }  // NaN is below

    // The sides: horizontal ones join (row, col) and (row, col + 1);
    // vertical ones (row, col) and (row + 1, col).
    long horizontal(int row, int col) const { return long(row) * (C_ - 1) + col; }
    long vertical(int row, int col) const { return long(R_) * (C_ - 1) + long(row) * C_ + col; }

    // Where the level crosses side `id`, in longitude and latitude.
    maps::LonLat point(long id) const {
        int r0, c0, r1, c1;
        const long split = long(R_) * (C_ - 1);
        if (id < split) {
            r0 = r1 = int(id / (C_ - 1));
            c0 = int(id % (C_ - 1));
            c1 = c0 + 1;
        } else {
            r0 = int((id - split) / C_);
            c0 = c1 = int((id - split) % C_);
            r1 = r0 + 1;
        }
        const double a = value(r0, c0), b = value(r1, c1);
        double t = 0.5;
        if (!std::isnan(a) && !std::isnan(b) && a != b) t = std::clamp((level_ - a) / (b - a), 0.0, 1.0);
        const double row = r0 + t * (r1 - r0), col = c0 + t * (c1 - c0);
        return {r_.west + (col - 0.5) * r_.cell_lon, r_.north - (row - 0.5) * r_.cell_lat};
    }

    // The square with (row, col) at its top left. Its sides are walked
    // counter-clockwise (north up): bottom, right, top, left. Where the walk
    // leaves the inside a line starts; where it comes back in, one ends:
    // each line then keeps the inside on its left.
    void square(int row, int col, std::unordered_map<long, long>& next) const {
        const double tl = value(row, col), tr = value(row, col + 1), br = value(row + 1, col + 1),
                     bl = value(row + 1, col);
        const bool corner[4] = {in(bl), in(br), in(tr), in(tl)};  // the walk's order
        const long side[4] = {horizontal(row + 1, col), vertical(row, col + 1), horizontal(row, col),
                              vertical(row, col)};
        long starts[2], ends[2];
        int s = 0, e = 0, first_start = -1, first_end = -1;
        for (int i = 0; i < 4; ++i) {
            const bool from = corner[i], to = corner[(i + 1) % 4];
            if (from && !to) {
                if (first_start < 0) first_start = i;
                starts[s++] = side[i];
            } else if (!from && to) {
                if (first_end < 0) first_end = i;
                ends[e++] = side[i];
            }
        }
        if (s == 0) return;
        if (s == 1) {
            next[starts[0]] = ends[0];
            return;
        }
        // A saddle: the two inside corners are joined through the middle
        // when the square's mean is inside, so each start runs to the end
        // that follows it on the walk; otherwise to the one before it.
        const double mean = (tl + tr + br + bl) / 4.0;
        const bool joined = !std::isnan(mean) && mean >= level_;
        // Sides in walk order are start, end, start, end or end, start,
        // end, start.
        if (first_start < first_end) {  // S0 E0 S1 E1
            next[starts[0]] = joined ? ends[0] : ends[1];
            next[starts[1]] = joined ? ends[1] : ends[0];
        } else {  // E0 S0 E1 S1
            next[starts[0]] = joined ? ends[1] : ends[0];
            next[starts[1]] = joined ? ends[0] : ends[1];
        }
    }

    static double area(const maps::Ring& ring) {
        double a = 0.0;
        for (size_t i = 0; i + 1 < ring.size(); ++i)
            a += ring[i].lon * ring[i + 1].lat - ring[i + 1].lon * ring[i].lat;
        return a / 2.0;
    }
    static bool inside(const maps::Ring& ring, const maps::LonLat& p) {
        bool odd = false;
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
            if ((ring[i].lat > p.lat) != (ring[j].lat > p.lat) &&
                p.lon < (ring[j].lon - ring[i].lon) * (p.lat - ring[i].lat) / (ring[j].lat - ring[i].lat) + ring[i].lon)
                odd = !odd;
        return odd;
    }

    const maps::Raster& r_;
    double level_;
    int R_, C_;
};

}  // namespace

std::vector<maps::Polygon> raster_contour(const maps::Raster& raster, double level) {
    if (raster.width <= 0 || raster.height <= 0) return {};
    return Tracer(raster, level).polygons();
}

std::vector<maps::Polygon> curve_contour(const CoverageRequest& c, rarovar::Curve curve,
                                         const terrain::HaatRule& haat_rule, double level, size_t& left_out) {
    ContourRequest q;
    q.lat_deg = c.lat_deg;
    q.lon_deg = c.lon_deg;
    q.channel = c.channel;
    q.model = propagation::curves(curve);
    q.field_dbu = level;
    q.erp_kw = c.erp_kw;
    q.pattern = c.pattern;
    q.azimuths = c.azimuths;
    const terrain::StationHaat haat = terrain::station_haat(*c.terrain, c.lat_deg, c.lon_deg, c.rcamsl_m, haat_rule,
                                                            terrain::Missing::Error, q.azimuths);
    std::vector<double> h;
    for (const terrain::RadialHaat& r : haat.radials) h.push_back(r.haat_m);
    q.haat_file = HaatFile{AzimuthTable(q.azimuths, h), std::nullopt};
    const std::vector<Radial> radials = compute_radials(q);
    left_out = 0;
    for (const Radial& r : radials) left_out += r.answer.answered ? 0 : 1;
    std::vector<maps::Polygon> out;
    for (maps::Ring& ring : map_rings(contour_vertices(q, radials))) out.push_back({{std::move(ring)}});
    return out;
}

}  // namespace rarovar::contour
