#include "tools/stationgen/generate.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>

namespace rarovar::stationgen {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

// The outline of the contiguous states, longitude and latitude, coarse
// (the Great Lakes and the bays count as land).
constexpr double OUTLINE[][2] = {
    {-124.7, 48.4}, {-123.0, 49.0}, {-95.2, 49.0},  {-89.6, 48.0},  {-84.8, 46.5},  {-82.4, 45.3},  {-82.5, 41.7},
    {-79.0, 43.3},  {-76.0, 44.2},  {-74.7, 45.0},  {-71.5, 45.0},  {-70.0, 46.7},  {-67.8, 47.1},  {-67.0, 44.8},
    {-70.0, 43.7},  {-70.6, 41.6},  {-74.0, 40.6},  {-75.5, 38.5},  {-76.0, 36.9},  {-75.5, 35.2},  {-78.0, 33.8},
    {-81.0, 31.8},  {-80.0, 27.0},  {-80.4, 25.2},  {-81.8, 26.1},  {-82.8, 28.5},  {-84.3, 30.0},  {-89.5, 30.2},
    {-91.0, 29.2},  {-94.0, 29.6},  {-97.2, 27.6},  {-97.4, 25.9},  {-99.5, 27.5},  {-101.4, 29.8}, {-103.0, 29.0},
    {-104.5, 29.6}, {-106.5, 31.8}, {-108.2, 31.3}, {-111.1, 31.3}, {-114.8, 32.5}, {-117.1, 32.5}, {-118.5, 34.0},
    {-120.6, 34.6}, {-122.5, 37.5}, {-123.8, 39.8}, {-124.2, 41.8}, {-124.1, 46.2},
};

bool on_land(double lon, double lat) {
    bool in = false;
    const size_t n = std::size(OUTLINE);
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = OUTLINE[i][0], yi = OUTLINE[i][1], xj = OUTLINE[j][0], yj = OUTLINE[j][1];
        if ((yi > lat) != (yj > lat) && lon < (xj - xi) * (lat - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// The crowded zones, where stations are A, B1 or B: the north-east and
// southern California, roughly.
bool crowded(double lon, double lat) { return (lon > -91.0 && lat > 37.0) || (lon < -114.5 && lat < 35.8); }

struct ClassMax {
    const char* name;
    double erp_kw;
    double haat_m;
    double share_crowded;  // of the stations in the crowded zones
    double share_open;     // of the others
    // Half the distance two stations of the class at their maxima keep
    // between them on one channel and on adjacent ones: about the mean of
    // the protected and the interfering contours' distances.
    double co_km;
    double adjacent_km;
};

// Each class's greatest facilities (ERP at its greatest HAAT).
constexpr ClassMax CLASSES[] = {
    {"A", 6.0, 100.0, 0.50, 0.40, 58.0, 36.0},    {"B1", 25.0, 100.0, 0.15, 0.0, 85.0, 50.0},
    {"B", 50.0, 150.0, 0.35, 0.0, 118.0, 70.0},   {"C3", 25.0, 100.0, 0.0, 0.15, 75.0, 45.0},
    {"C2", 50.0, 150.0, 0.0, 0.15, 95.0, 60.0},   {"C1", 100.0, 299.0, 0.0, 0.12, 121.0, 75.0},
    {"C0", 100.0, 450.0, 0.0, 0.06, 134.0, 85.0}, {"C", 100.0, 600.0, 0.0, 0.12, 145.0, 92.0},
};

constexpr int CHANNEL_LO = 221, CHANNEL_HI = 300;
constexpr int TRIES = 24;

// Great-circle distance on a sphere, km: the spacing is a rule of thumb,
// it needs nothing finer.
double km_between(double lat1, double lon1, double lat2, double lon2) {
    const double s = std::sin((lat2 - lat1) * DEG / 2), t = std::sin((lon2 - lon1) * DEG / 2);
    const double h = s * s + std::cos(lat1 * DEG) * std::cos(lat2 * DEG) * t * t;
    return 2.0 * 6371.0 * std::asin(std::min(1.0, std::sqrt(h)));
}

// The stations placed so far, by cell of two degrees.
class Placed {
public:
    void add(size_t i, double lat, double lon) { cells_[cell(lat, lon)].push_back(i); }
    // Calls f(j) for each station placed within about 330 km.
    template <class F>
    void near(double lat, double lon, F&& f) const {
        const int r = int((lat + 90.0) / 2.0), c = int((lon + 180.0) / 2.0);
        for (int dr = -2; dr <= 2; ++dr)
            for (int dc = -3; dc <= 3; ++dc) {
                const auto it = cells_.find((r + dr) * 1000 + (c + dc));
                if (it != cells_.end())
                    for (size_t j : it->second) f(j);
            }
    }

private:
    static int cell(double lat, double lon) { return int((lat + 90.0) / 2.0) * 1000 + int((lon + 180.0) / 2.0); }
    std::map<int, std::vector<size_t>> cells_;
};

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    // Uniform in [0, 1), from the top 53 bits.
    double unit() { return double(engine_() >> 11) * 0x1p-53; }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }

private:
    std::mt19937_64 engine_;
};

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

std::vector<GenStation> generate(const GenOptions& o) {
    Random rnd(o.seed);
    std::vector<GenStation> out;
    out.reserve(size_t(std::max(0L, o.count)));
    // Even over the area: longitude uniform, the sine of latitude uniform.
    const double s_lo = std::sin(24.5 * DEG), s_hi = std::sin(49.5 * DEG);
    const int digits = o.count >= 100000 ? 6 : 5;
    Placed placed;
    std::vector<const ClassMax*> class_of;
    for (long i = 0; i < o.count; ++i) {
        GenStation s;
        do {
            s.lon_deg = rnd.between(-125.0, -66.9);
            s.lat_deg = std::asin(rnd.between(s_lo, s_hi)) / DEG;
        } while (!on_land(s.lon_deg, s.lat_deg));
        char id[32];
        std::snprintf(id, sizeof id, "S%0*ld", digits, i + 1);
        s.id = id;
        const bool zone = crowded(s.lon_deg, s.lat_deg);
        double u = rnd.unit();
        const ClassMax* c = &CLASSES[0];
        for (const ClassMax& k : CLASSES) {
            const double share = zone ? k.share_crowded : k.share_open;
            if (u < share) {
                c = &k;
                break;
            }
            u -= share;
        }
        s.cls.clear();
        s.cls.append(c->name);
        class_of.push_back(c);
        s.channel = CHANNEL_LO + int(rnd.unit() * (CHANNEL_HI - CHANNEL_LO + 1));
        if (o.allocate) {
            // The first of a few channels drawn that keeps clear of every
            // neighbour, or else the one that clashes with the fewest.
            int best = s.channel, fewest = -1;
            for (int t = 0; t < TRIES && fewest != 0; ++t) {
                const int ch = t == 0 ? s.channel : CHANNEL_LO + int(rnd.unit() * (CHANNEL_HI - CHANNEL_LO + 1));
                int clashes = 0;
                placed.near(s.lat_deg, s.lon_deg, [&](size_t j) {
                    const int apart = std::abs(out[j].channel - ch);
                    if (apart > 1) return;
                    const ClassMax* d = class_of[j];
                    const double keep = apart == 0 ? c->co_km + d->co_km : c->adjacent_km + d->adjacent_km;
                    if (km_between(s.lat_deg, s.lon_deg, out[j].lat_deg, out[j].lon_deg) < keep) ++clashes;
                });
                if (fewest < 0 || clashes < fewest) {
                    fewest = clashes;
                    best = ch;
                }
            }
            s.channel = best;
            placed.add(out.size(), s.lat_deg, s.lon_deg);
        }
        s.haat_m = std::round(rnd.between(std::max(30.0, 0.3 * c->haat_m), c->haat_m) * 10.0) / 10.0;
        s.erp_kw = std::round(rnd.between(0.3 * c->erp_kw, c->erp_kw) * 1000.0) / 1000.0;
        if (rnd.unit() < o.directional) s.pattern = int(rnd.unit() * PATTERNS);
        out.push_back(std::move(s));
    }
    return out;
}

std::string pattern_file_name(const std::string& stem, int k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "-%02d.csv", k);
    return stem + buf;
}

std::string stations_csv(const std::vector<GenStation>& stations, const std::string& stem) {
    bool patterns = false;
    for (const GenStation& s : stations) patterns = patterns || s.pattern >= 0;
    std::string t = "id,lat,lon,channel,class,erp_kw,haat_m";
    t += patterns ? ",pattern\n" : "\n";
    for (const GenStation& s : stations) {
        t += s.id + "," + fixed(s.lat_deg, 5) + "," + fixed(s.lon_deg, 5) + "," + std::to_string(s.channel) + "," +
             s.cls + "," + fixed(s.erp_kw, 3) + "," + fixed(s.haat_m, 1);
        if (patterns) t += "," + (s.pattern >= 0 ? pattern_file_name(stem, s.pattern) : std::string());
        t += "\n";
    }
    return t;
}

std::string pattern_csv(int k) {
    // A cardioid with its null filled to a tenth of the field.
    const double toward = 30.0 * k;
    std::string t = "azimuth_deg,relative_field\n";
    for (int az = 0; az < 360; az += 10) {
        const double f = std::max(0.1, (1.0 + std::cos((az - toward) * DEG)) / 2.0);
        t += std::to_string(az) + "," + fixed(f, 3) + "\n";
    }
    return t;
}

}  // namespace rarovar::stationgen
