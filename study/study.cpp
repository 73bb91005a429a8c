#include "study/study.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "contour/contour.h"
#include "contour/geodesy.h"
#include "contour/radials.h"
#include "engine/limits.h"
#include "engine/rarovar.h"
#include "propagation/propagation.h"
#include "study/overlap.h"
#include "study/pool.h"
#include "study/rules.h"
#include "terrain/haat.h"

namespace rarovar::study {

unsigned thread_count(unsigned requested) {
    if (requested > 0) return requested;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

// The fields a station may have to reach as an interferer: one for each
// class it may interfere with and each offset studied, at most nine.
struct FieldSet {
    std::vector<double> fields;            // ascending
    std::vector<std::array<int, 4>> slot;  // [class][offset] -> index in fields

    explicit FieldSet(int channels) {
        const auto classes = station_classes();
        for (size_t c = 0; c < classes.size(); ++c)
            for (int k = 0; k <= channels; ++k) fields.push_back(interfering_dbu(int(c), k));
        std::sort(fields.begin(), fields.end());
        fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
        slot.resize(classes.size());
        for (size_t c = 0; c < classes.size(); ++c)
            for (int k = 0; k <= channels; ++k)
                slot[c][size_t(k)] =
                    int(std::lower_bound(fields.begin(), fields.end(), interfering_dbu(int(c), k)) - fields.begin());
    }
};

double haat_on(const StudyStation& s, size_t radial) {
    return s.radial_haat_m.empty() ? s.haat_m : s.radial_haat_m[radial];
}

std::string field_text(double dbu, const propagation::Model& model, int channel) {
    return contour::number_text(dbu, 2) + " dBu " + std::string(model.label(channel).family);
}

// The station toward an azimuth as the model is asked about it.
propagation::Bearing bearing(const StudyStation& s, double azimuth_deg, double erp_kw, double haat_m) {
    propagation::Bearing b;
    b.lat_deg = s.lat_deg;
    b.lon_deg = s.lon_deg;
    b.channel = s.channel;
    b.azimuth_deg = azimuth_deg;
    b.erp_kw = erp_kw;
    b.haat_m = haat_m;
    return b;
}

// The distance to `field_dbu` on every radial, by the model. A
// radial the pattern gives no power (a null) ends on the station. Radials
// with the same ERP and HAAT as the one before (every radial of an
// omnidirectional station on one HAAT) reuse its answer. Empty, with the
// reason, when a radial's distance lies beyond the curves.
std::vector<double> contour_km(const StudyStation& s, const std::vector<double>& azimuths,
                               const propagation::Model& model, double field_dbu, std::string& why) {
    std::vector<double> km(azimuths.size());
    double last_erp = -1.0, last_haat = NAN, last_km = 0.0;
    for (size_t i = 0; i < azimuths.size(); ++i) {
        const double erp = contour::erp_toward(s.erp_kw, s.pattern.get(), azimuths[i]);
        const double haat = haat_on(s, i);
        if (erp == last_erp && haat == last_haat) {
            km[i] = last_km;
            continue;
        }
        double d = 0.0;
        if (erp >= rarovar::ERP_KW_MIN) {
            const propagation::Answer a = model.distance_to(bearing(s, azimuths[i], erp, haat), field_dbu);
            if (!a.answered) {
                why = "no distance to the " + field_text(field_dbu, model, s.channel) + " contour toward " +
                      contour::number_text(azimuths[i], 3) + " degrees: " + a.warnings.text();
                return {};
            }
            d = a.value;
        }
        km[i] = last_km = d;
        last_erp = erp;
        last_haat = haat;
    }
    return km;
}

// The farthest any radial of the station can reach to `field_dbu` by the
// interfering model: the distance with the strongest ERP of its pattern and its
// greatest HAAT, with a margin for the few metres by which a greater height
// may reach less far close in. Negative when it lies beyond the curves.
double reach_bound_km(const StudyStation& s, const propagation::Model& model, double field_dbu) {
    double erp = s.erp_kw;
    if (s.pattern) {
        double f = 0.0;
        for (double v : s.pattern->values()) f = std::max(f, std::fabs(v));
        erp *= f * f;
    }
    double haat = s.haat_m;
    if (!s.radial_haat_m.empty()) haat = *std::max_element(s.radial_haat_m.begin(), s.radial_haat_m.end());
    if (!(erp >= rarovar::ERP_KW_MIN)) return 0.0;
    const propagation::Answer a = model.distance_to(bearing(s, 0.0, erp, haat), field_dbu);
    if (!a.answered) return -1.0;
    return a.value * 1.005 + 0.1;
}

// The latitude and longitude span of every point within `km` of a place,
// on a sphere smaller than the ellipsoid anywhere, with a margin: a cell
// grid built on these spans misses no pair of circles that meet.
struct Span {
    double lat_lo, lat_hi;
    double lon_lo, lon_hi;  // lon_hi - lon_lo >= 360 for every longitude
};

Span span_of(double lat, double lon, double km) {
    constexpr double RADIUS_KM = 6300.0;
    const double delta = std::min(std::numbers::pi, km * 1.01 / RADIUS_KM + 1e-6);
    Span s;
    s.lat_lo = std::max(-90.0, lat - delta / DEG);
    s.lat_hi = std::min(90.0, lat + delta / DEG);
    const double c = std::cos(lat * DEG);
    if (s.lat_lo <= -89.9 || s.lat_hi >= 89.9 || std::sin(delta) >= c) {
        s.lon_lo = -180.0;
        s.lon_hi = 180.0 + 360.0;
    } else {
        const double dlon = std::asin(std::sin(delta) / c) / DEG * 1.01 + 1e-6;
        s.lon_lo = lon - dlon;
        s.lon_hi = lon + dlon;
    }
    return s;
}

// Stations by cell of one degree and by channel: each station stands in
// every cell its interfering reach can touch.
class ReachGrid {
public:
    static constexpr int COLUMNS = 360;

    void insert(uint32_t station, int channel, const Span& s) {
        each_cell(s, [&](uint32_t cell) { cells_[key(cell, channel)].push_back(station); });
    }
    template <class F>
    void each_cell(const Span& s, F&& f) const {
        const int row_lo = std::clamp(int(std::floor(s.lat_lo + 90.0)), 0, 179);
        const int row_hi = std::clamp(int(std::floor(s.lat_hi + 90.0)), 0, 179);
        const bool round = s.lon_hi - s.lon_lo >= 360.0;
        const int col_lo = round ? 0 : int(std::floor(s.lon_lo + 180.0));
        const int col_hi = round ? COLUMNS - 1 : int(std::floor(s.lon_hi + 180.0));
        for (int r = row_lo; r <= row_hi; ++r)
            for (int c = col_lo; c <= col_hi; ++c) f(uint32_t(r * COLUMNS + ((c % COLUMNS) + COLUMNS) % COLUMNS));
    }
    const std::vector<uint32_t>* at(uint32_t cell, int channel) const {
        const auto it = cells_.find(key(cell, channel));
        return it == cells_.end() ? nullptr : &it->second;
    }

private:
    static uint64_t key(uint32_t cell, int channel) { return uint64_t(cell) * 128 + uint64_t(channel - 200); }
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
};

struct Candidate {
    uint32_t a = 0;  // protected
    uint32_t b = 0;  // interfering
    int slot = 0;    // the interfering field, in the FieldSet
    double distance_km = 0.0;
};

// Whether a contour leaves its station on every radial (no null of its
// pattern brings it back there).
bool reaches_out(const std::vector<double>& km) {
    return std::all_of(km.begin(), km.end(), [](double d) { return d > 0.0; });
}

// Of two contours round one site on the same radials: 1 when q reaches at
// least as far as p on every radial (p lies inside q), -1 when p does so
// round q, 0 when each reaches beyond the other somewhere.
int nesting(const std::vector<double>& p, const std::vector<double>& q) {
    bool p_inside = true, q_inside = true;
    for (size_t r = 0; r < p.size() && (p_inside || q_inside); ++r) {
        p_inside = p_inside && p[r] <= q[r];
        q_inside = q_inside && q[r] <= p[r];
    }
    return p_inside ? 1 : q_inside ? -1 : 0;
}

}  // namespace

bool crowded(const StudyResult& result) { return result.pairs_considered > CROWDED_PAIRS_A_STATION * result.studied; }

StudyResult run_study(std::vector<StudyStation> stations, const StudyOptions& options) {
    if (options.radials < 3 || options.radials > 36000) throw std::invalid_argument("radials: not 3 to 36000");
    if (options.channels < 0 || options.channels > MAX_CHANNEL_OFFSET)
        throw std::invalid_argument("channels: not 0 to 3");
    for (const StudyStation& s : stations) {
        if (!is_fm_channel(s.channel)) throw std::invalid_argument("station " + s.id + ": not an FM channel");
        if (!s.radial_haat_m.empty() && s.radial_haat_m.size() != size_t(options.radials))
            throw std::invalid_argument("station " + s.id + ": a HAAT for each radial, or none");
    }

    StudyResult R;
    R.stations = std::move(stations);
    R.azimuths = terrain::radial_azimuths(options.radials);
    const unsigned threads = thread_count(options.threads);
    const size_t n = R.stations.size();
    const FieldSet F(options.channels);
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    const std::shared_ptr<const propagation::Model> protecting = propagation::curves(PROTECTED_CURVE);
    const std::shared_ptr<const propagation::Model> interfering = propagation::curves(INTERFERING_CURVE);

    // Every station's protected contour and the bound of each interfering
    // field it may need.
    R.protected_contours.resize(n);
    std::vector<double> protected_reach(n, 0.0);
    std::vector<std::vector<double>> bound(n);
    std::vector<std::string> trouble(n);
    parallel_for(n, threads, [&](unsigned, size_t i) {
        const StudyStation& s = R.stations[i];
        StudyContour& c = R.protected_contours[i];
        c.station = i;
        c.field_dbu = protected_dbu(s.cls);
        c.distance_km = contour_km(s, R.azimuths, *protecting, c.field_dbu, trouble[i]);
        if (c.distance_km.empty()) return;
        protected_reach[i] = *std::max_element(c.distance_km.begin(), c.distance_km.end());
        bound[i].resize(F.fields.size());
        for (size_t f = 0; f < F.fields.size(); ++f) {
            bound[i][f] = reach_bound_km(s, *interfering, F.fields[f]);
            if (bound[i][f] < 0.0) {
                trouble[i] = "its " + field_text(F.fields[f], *interfering, s.channel) +
                             " interfering contour lies beyond the curves";
                return;
            }
        }
    });
    for (size_t i = 0; i < n; ++i)
        if (!trouble[i].empty()) R.problems.push_back({i, trouble[i]});
    R.studied = n - R.problems.size();

    // The grid of interfering reaches, and for each protected station the
    // neighbours whose reach can meet its contour.
    ReachGrid grid;
    for (size_t i = 0; i < n; ++i) {
        if (!trouble[i].empty()) continue;
        const double reach = *std::max_element(bound[i].begin(), bound[i].end());
        grid.insert(uint32_t(i), R.stations[i].channel, span_of(R.stations[i].lat_deg, R.stations[i].lon_deg, reach));
    }
    std::vector<std::vector<Candidate>> near(n);
    std::vector<std::vector<uint32_t>> seen(threads, std::vector<uint32_t>(n, UINT32_MAX));
    parallel_for(n, threads, [&](unsigned w, size_t i) {
        if (!trouble[i].empty()) return;
        const StudyStation& a = R.stations[i];
        std::vector<uint32_t>& mark = seen[w];
        const int ch_lo = std::max(200, a.channel - options.channels);
        const int ch_hi = std::min(300, a.channel + options.channels);
        grid.each_cell(span_of(a.lat_deg, a.lon_deg, protected_reach[i]), [&](uint32_t cell) {
            for (int ch = ch_lo; ch <= ch_hi; ++ch) {
                const std::vector<uint32_t>* list = grid.at(cell, ch);
                if (!list) continue;
                for (uint32_t j : *list) {
                    if (j == i || mark[j] == i) continue;
                    mark[j] = uint32_t(i);
                    const StudyStation& b = R.stations[j];
                    const int slot = F.slot[size_t(a.cls)][size_t(std::abs(b.channel - a.channel))];
                    double m = 0.0;
                    wgs84.Inverse(a.lat_deg, a.lon_deg, b.lat_deg, b.lon_deg, m);
                    const double km = m / 1000.0;
                    if (km < protected_reach[i] + bound[j][size_t(slot)]) near[i].push_back({uint32_t(i), j, slot, km});
                }
            }
        });
        std::sort(near[i].begin(), near[i].end(), [](const Candidate& x, const Candidate& y) { return x.b < y.b; });
    });
    seen.clear();
    std::vector<Candidate> candidates;
    for (std::vector<Candidate>& v : near) {
        candidates.insert(candidates.end(), v.begin(), v.end());
        std::vector<Candidate>().swap(v);
    }

    // The interfering contours those neighbours need, each built once, with
    // the candidates that need it: keys[k] is the contour's station and
    // field, and uses[first[k] .. first[k + 1]) its candidates in order.
    std::vector<uint64_t> keys;
    keys.reserve(candidates.size());
    const uint64_t NF = F.fields.size();
    for (const Candidate& c : candidates) keys.push_back(c.b * NF + uint64_t(c.slot));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<size_t> first(keys.size() + 1, 0), uses(candidates.size());
    {
        std::vector<uint32_t> contour_of(candidates.size());
        for (size_t i = 0; i < candidates.size(); ++i) {
            const Candidate& c = candidates[i];
            contour_of[i] =
                uint32_t(std::lower_bound(keys.begin(), keys.end(), c.b * NF + uint64_t(c.slot)) - keys.begin());
            ++first[contour_of[i] + 1];
        }
        for (size_t k = 0; k < keys.size(); ++k) first[k + 1] += first[k];
        std::vector<size_t> next(first.begin(), first.end() - 1);
        for (size_t i = 0; i < candidates.size(); ++i) uses[next[contour_of[i]]++] = i;
    }
    if (options.keep_interfering) R.interfering_contours.resize(keys.size());

    // Each interfering contour is built, intersected with the protected
    // contour of every candidate that needs it, and let go: only the
    // contours the threads are working on are held at once, not every one
    // the study needs (up to nine a station).
    std::vector<char> within(candidates.size(), 0);
    std::vector<OverlapResult> found(candidates.size());
    std::vector<std::unique_ptr<OverlapFinder>> finders(threads);
    // Two stations at one site whose contours nest overlap in the inner
    // contour whole, the same for every such pair: it is found once, by
    // the first pair that needs it.
    struct Whole {
        std::once_flag once;
        OverlapResult overlap;
    };
    std::vector<Whole> whole_protected(n);
    parallel_for(
        keys.size(), threads,
        [&](unsigned w, size_t k) {
            const size_t b = size_t(keys[k] / NF);
            const StudyStation& s = R.stations[b];
            StudyContour c;
            c.station = b;
            c.field_dbu = F.fields[size_t(keys[k] % NF)];
            std::string why;
            c.distance_km = contour_km(s, R.azimuths, *interfering, c.field_dbu, why);
            if (c.distance_km.empty()) {
                // Within the bound, which was found on the curves: cannot
                // happen but for a HAAT that dips; take the bound all round.
                c.distance_km.assign(R.azimuths.size(), bound[b][keys[k] % NF]);
            }
            const std::vector<double>& q = c.distance_km;
            const double reach = *std::max_element(q.begin(), q.end());
            std::vector<maps::LonLat> vertices;  // made when a candidate first needs them
            std::optional<OverlapResult> whole;  // this contour whole, for the pairs it nests inside
            for (size_t u = first[k]; u < first[k + 1]; ++u) {
                const size_t i = uses[u];
                const Candidate& cand = candidates[i];
                if (!(cand.distance_km < protected_reach[cand.a] + reach)) continue;
                within[i] = 1;
                if (!finders[w]) finders[w] = std::make_unique<OverlapFinder>();
                if (vertices.empty()) {
                    vertices.resize(R.azimuths.size());
                    for (size_t r = 0; r < R.azimuths.size(); ++r) {
                        const contour::Vertex x =
                            contour::vertex_along(s.lat_deg, s.lon_deg, R.azimuths[r], q[r]);
                        vertices[r] = {x.lon_deg, x.lat_deg};
                    }
                }
                const StudyStation& a = R.stations[cand.a];
                const std::vector<double>& p = R.protected_contours[cand.a].distance_km;
                const bool one_site =
                    a.lat_deg == s.lat_deg && a.lon_deg == s.lon_deg && reaches_out(p) && reaches_out(q);
                const int nest = one_site ? nesting(p, q) : 0;
                if (nest == 0) {
                    found[i] = finders[w]->find(a.lat_deg, a.lon_deg, R.azimuths, p, vertices,
                                                options.keep_geometry, one_site ? &q : nullptr);
                    continue;
                }
                const std::vector<double>& km = nest > 0 ? p : q;
                const auto inner = [&] {
                    return finders[w]->find(a.lat_deg, a.lon_deg, R.azimuths, km, vertices, options.keep_geometry,
                                            &km);
                };
                if (nest > 0) {
                    Whole& once = whole_protected[cand.a];
                    std::call_once(once.once, [&] { once.overlap = inner(); });
                    found[i] = once.overlap;
                } else {
                    if (!whole) whole = inner();
                    found[i] = *whole;
                }
                found[i].deepest_km = protected_reach[cand.a];
            }
            if (options.keep_interfering) R.interfering_contours[k] = std::move(c);
        },
        4);
    std::vector<size_t>().swap(uses);

    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!within[i]) continue;
        ++R.pairs_considered;
        const StudyStation &a = R.stations[candidates[i].a], &b = R.stations[candidates[i].b];
        if (a.lat_deg == b.lat_deg && a.lon_deg == b.lon_deg) ++R.pairs_at_one_site;
        const bool overlaps = found[i].area_km2 > 0.0;
        if (overlaps) ++R.overlaps;
        if (!overlaps && !options.all) continue;
        const Candidate& c = candidates[i];
        PairRow row;
        row.protected_station = c.a;
        row.interfering_station = c.b;
        row.channel_offset = R.stations[c.b].channel - R.stations[c.a].channel;
        row.protected_dbu = R.protected_contours[c.a].field_dbu;
        row.interfering_dbu = F.fields[size_t(c.slot)];
        row.distance_km = c.distance_km;
        if (a.lat_deg != b.lat_deg || a.lon_deg != b.lon_deg) {
            double m = 0.0, azi1 = 0.0, azi2 = 0.0;
            wgs84.Inverse(a.lat_deg, a.lon_deg, b.lat_deg, b.lon_deg, m, azi1, azi2);
            const double az = azi1 < 0.0 ? azi1 + 360.0 : azi1;
            row.bearing_deg = az >= 360.0 ? 0.0 : az;
        }
        row.overlap_km2 = found[i].area_km2;
        row.deepest_km = found[i].deepest_km;
        row.overlap = std::move(found[i].polygons);
        R.rows.push_back(std::move(row));
    }
    return R;
}

}  // namespace rarovar::study
