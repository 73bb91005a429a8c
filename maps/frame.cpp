#include "maps/frame.h"

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

namespace rarovar::maps {

namespace {

constexpr double MARGIN = 0.12;        // of the geometry's size, on each side
constexpr double LEAST_HALF_M = 5000;  // a frame is at least 10 km across

// An edge of a ring along the antimeridian, where the area was cut in
// pieces: both its ends at +-180.
bool on_cut(const LonLat& a, const LonLat& b) { return std::fabs(a.lon) == 180.0 && std::fabs(b.lon) == 180.0; }

// The same place once longitudes are unwrapped: -180 and 180 meet.
bool same_place(const LonLat& a, const LonLat& b) {
    return a.lat == b.lat && std::fabs(std::remainder(a.lon - b.lon, 360.0)) < 1e-9;
}

}  // namespace

// The projection of a document's positions, shared by the frames made of
// it while a SharedProjection of it lives: each map file of a run frames
// the same document (the picture, the PDF's picture, the KML's and the
// page's labels), and for a study's thousand contours that is a geodesic
// for each of several million vertices each time.
struct FrameProjection {
    std::vector<double> xy;     // x, y in metres, position by position; empty when not kept
    std::array<double, 4> box;  // least and greatest x, least and greatest y, each with 0
};

struct SharedProjection::Share {
    const MapDocument* doc;
    int pixels;        // the frames still to come that keep the projection of every position
    std::mutex mutex;  // held while the first frame projects, so that the others wait for it
    std::shared_ptr<const FrameProjection> projected;
};

namespace {

std::mutex shares_mutex;
std::vector<SharedProjection::Share*> shares;

SharedProjection::Share* share_of(const MapDocument& doc) {
    const std::lock_guard<std::mutex> lock(shares_mutex);
    for (SharedProjection::Share* s : shares)
        if (s->doc == &doc) return s;
    return nullptr;
}

}  // namespace

SharedProjection::SharedProjection(const MapDocument& doc, int pixels) : share_(new Share{&doc, pixels, {}, {}}) {
    const std::lock_guard<std::mutex> lock(shares_mutex);
    shares.push_back(share_.get());
}

SharedProjection::~SharedProjection() {
    const std::lock_guard<std::mutex> lock(shares_mutex);
    shares.erase(std::find(shares.begin(), shares.end(), share_.get()));
}

Frame::Frame(const MapDocument& doc, double width, double height, bool keep_projected)
    : centre_(doc.centre),
      width_(width),
      height_(height),
      projection_(std::make_unique<GeographicLib::AzimuthalEquidistant>(GeographicLib::Geodesic::WGS84())) {
    // Every position projected once, ring by ring on every core; the
    // projection (a geodesic a vertex) is most of a map's time.
    std::vector<std::pair<const LonLat*, size_t>> runs;  // a ring, or the stations one by one
    size_t total = 0;
    for (const std::vector<Area>* areas : {&doc.contours, &doc.overlaps})
        for (const Area& a : *areas)
            for (const Polygon& p : a.polygons)
                for (const Ring& r : p.rings) runs.emplace_back(r.data(), r.size()), total += r.size();
    for (const StationMark& st : doc.stations) runs.emplace_back(&st.position, 1), total += 1;
    // A raster's corners and the middles of its sides.
    std::vector<LonLat> corners;
    if (const auto& r = doc.raster; r && r->width > 0 && r->height > 0) {
        const double east = r->west + r->cell_lon * r->width, south = r->north - r->cell_lat * r->height;
        for (double lon : {r->west, (r->west + east) / 2, east})
            for (double lat : {south, (south + r->north) / 2, r->north}) corners.push_back({lon, lat});
        runs.emplace_back(corners.data(), corners.size()), total += corners.size();
    }
    std::vector<size_t> start(runs.size() + 1, 0);
    for (size_t i = 0; i < runs.size(); ++i) start[i + 1] = start[i] + runs[i].second;
    // A frame of a shared document takes the projection the first one made
    // (waiting while it is made), unless it keeps the projection and the
    // share did not.
    SharedProjection::Share* share = share_of(doc);
    std::unique_lock<std::mutex> hold;
    std::shared_ptr<const FrameProjection> kept;
    if (share) {
        hold = std::unique_lock<std::mutex>(share->mutex);
        kept = share->projected;
        if (kept && keep_projected && kept->xy.size() != 2 * total) kept.reset();
    }
    if (!kept) {
        auto made = std::make_shared<FrameProjection>();
        // The cores are counted only when there is work for more than one:
        // counting them reads the system's files, every frame.
        const size_t threads =
            total < 2 * 20000 ? 1 : std::min<size_t>(total / 20000, std::max(1u, std::thread::hardware_concurrency()));
        std::vector<std::array<double, 4>> box(threads, {0, 0, 0, 0});
        const bool keep_xy = keep_projected || (share && share->pixels > 0);
        if (keep_xy) made->xy.resize(2 * total);
        double* const xy = made->xy.data();
        const auto work = [&](size_t t) {
            std::array<double, 4>& b = box[t];
            for (size_t i = runs.size() * t / threads; i < runs.size() * (t + 1) / threads; ++i)
                for (size_t k = 0; k < runs[i].second; ++k) {
                    const LonLat& p = runs[i].first[k];
                    double x, y;
                    projection_->Forward(centre_.lat, centre_.lon, p.lat, p.lon, x, y);
                    if (keep_xy) xy[2 * (start[i] + k)] = x, xy[2 * (start[i] + k) + 1] = y;
                    if (!std::isfinite(x) || !std::isfinite(y)) continue;
                    b[0] = std::min(b[0], x), b[1] = std::max(b[1], x);
                    b[2] = std::min(b[2], y), b[3] = std::max(b[3], y);
                }
        };
        if (threads == 1) {
            work(0);
        } else {
            std::vector<std::thread> pool;
            for (size_t t = 0; t < threads; ++t) pool.emplace_back(work, t);
            for (std::thread& th : pool) th.join();
        }
        made->box = {0, 0, 0, 0};
        for (const std::array<double, 4>& b : box)
            made->box = {std::min(made->box[0], b[0]), std::max(made->box[1], b[1]), std::min(made->box[2], b[2]),
                         std::max(made->box[3], b[3])};
        kept = std::move(made);
        if (share && (!share->projected || !kept->xy.empty())) share->projected = kept;
    }
    // Once the last frame that keeps it has it, the share keeps only the
    // extremes: the projection goes with that frame.
    if (share && keep_projected && share->pixels > 0 && --share->pixels == 0 && !share->projected->xy.empty()) {
        auto extremes = std::make_shared<FrameProjection>();
        extremes->box = share->projected->box;
        share->projected = std::move(extremes);
    }
    if (hold) hold.unlock();
    const auto [xmin, xmax, ymin, ymax] = kept->box;
    if (keep_projected) projected_ = std::move(kept);
    // Symmetric about the centre, so the centre is the middle of the map
    // and north is straight up there.
    double half_x = std::max(-xmin, xmax), half_y = std::max(-ymin, ymax);
    half_x = std::max(half_x * (1 + MARGIN), LEAST_HALF_M);
    half_y = std::max(half_y * (1 + MARGIN), LEAST_HALF_M);
    metres_per_pixel_ = std::max(2 * half_x / width_, 2 * half_y / height_);

    // The frame's box of longitude and latitude from points round its
    // border and across it, at most 100 km apart along the border (the
    // border's bulge between two of them is then well inside the padding
    // below), and never fewer than 4 a side.
    Extent e{180, 90, -180, -90};
    const int N = std::clamp(int(std::ceil(std::max(width_, height_) * metres_per_pixel_ / 100e3)) * 2, 4, 24);
    for (int i = 0; i <= N; ++i) {
        for (int j = 0; j <= N; ++j) {
            if (i != 0 && i != N && j != 0 && j != N && i != N / 2 && j != N / 2) continue;
            const LonLat p = position(width_ * i / N, height_ * j / N);
            e.west = std::min(e.west, p.lon), e.east = std::max(e.east, p.lon);
            e.south = std::min(e.south, p.lat), e.north = std::max(e.north, p.lat);
        }
    }
    // Across the antimeridian or round a pole: every longitude.
    if (e.east - e.west > 180.0) e.west = -180.0, e.east = 180.0;
    const double pad_lon = (e.east - e.west) * 0.02, pad_lat = (e.north - e.south) * 0.02;
    extent_ = {std::max(-180.0, e.west - pad_lon), std::max(-90.0, e.south - pad_lat),
               std::min(180.0, e.east + pad_lon), std::min(90.0, e.north + pad_lat)};
}

Frame::~Frame() = default;

// Each ring's runs between its cut edges, chained end to start where the
// pieces meet.
std::optional<std::vector<Ring>> joined_at_antimeridian(const Area& a) {
    std::vector<Ring> runs, whole;
    bool cut = false;
    for (const Polygon& p : a.polygons) {
        for (const Ring& r : p.rings) {
            if (r.size() < 2) continue;
            size_t first = r.size();
            for (size_t i = 0; i + 1 < r.size(); ++i)
                if (on_cut(r[i], r[i + 1])) {
                    first = i;
                    break;
                }
            if (first == r.size()) {
                whole.push_back(r);
                continue;
            }
            cut = true;
            // Walk once round the ring from the end of its first cut edge.
            const size_t n = r.size() - 1;  // edges
            Ring run;
            for (size_t k = 1; k <= n; ++k) {
                const size_t i = (first + k) % n;
                const LonLat& u = r[i];
                const LonLat& v = r[i + 1];
                if (on_cut(u, v)) {
                    if (run.size() > 1) runs.push_back(run);
                    run.clear();
                    continue;
                }
                if (run.empty()) run.push_back(u);
                run.push_back(v);
            }
            if (run.size() > 1) runs.push_back(run);
        }
    }
    if (!cut) return std::nullopt;
    std::vector<bool> used(runs.size(), false);
    for (size_t s = 0; s < runs.size(); ++s) {
        if (used[s]) continue;
        used[s] = true;
        Ring ring = runs[s];
        while (!same_place(ring.back(), ring.front())) {
            size_t next = runs.size();
            for (size_t t = 0; t < runs.size() && next == runs.size(); ++t)
                if (!used[t] && same_place(ring.back(), runs[t].front())) next = t;
            if (next == runs.size()) return std::nullopt;
            used[next] = true;
            ring.insert(ring.end(), runs[next].begin() + 1, runs[next].end());
        }
        ring.back() = ring.front();
        whole.push_back(ring);
    }
    return whole;
}

Frame::Pixel Frame::pixel_at(size_t k) const {
    const std::vector<double>& xy = projected_->xy;
    return {width_ / 2 + xy[2 * k] / metres_per_pixel_, height_ / 2 - xy[2 * k + 1] / metres_per_pixel_};
}

Frame::Pixel Frame::pixel(const LonLat& p) const {
    double x, y;
    projection_->Forward(centre_.lat, centre_.lon, p.lat, p.lon, x, y);
    return {width_ / 2 + x / metres_per_pixel_, height_ / 2 - y / metres_per_pixel_};
}

LonLat Frame::position(double x, double y) const {
    double lat, lon;
    projection_->Reverse(centre_.lat, centre_.lon, (x - width_ / 2) * metres_per_pixel_,
                         (height_ / 2 - y) * metres_per_pixel_, lat, lon);
    return {lon, lat};
}

namespace {

struct Box {
    double left, top, right, bottom;
    bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    bool finite() const {
        return std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom);
    }
};

// Boxes on the picture, found by the cells of a grid they cover, so that a
// label is checked against the few marks and names near it, not against
// every one of thousands of stations.
class Boxes {
public:
    void add(const Box& b) {
        if (!b.finite()) return;
        boxes_.push_back(b);
        each_cell(b, [&](std::int64_t cell) {
            cells_[cell].push_back(boxes_.size() - 1);
            return false;
        });
    }
    bool overlap(const Box& b) const {
        if (!b.finite()) return true;
        return each_cell(b, [&](std::int64_t cell) {
            const auto it = cells_.find(cell);
            return it != cells_.end() &&
                   std::any_of(it->second.begin(), it->second.end(), [&](size_t i) { return boxes_[i].overlaps(b); });
        });
    }

private:
    static constexpr double CELL = 32.0;  // pixels
    // Calls `f` on each cell `b` covers until it returns true.
    template <class F>
    static bool each_cell(const Box& b, F f) {
        const auto at = [](double v) { return std::int64_t(std::floor(std::clamp(v, -1e6, 1e6) / CELL)); };
        for (std::int64_t i = at(b.left); i <= at(b.right); ++i)
            for (std::int64_t j = at(b.top); j <= at(b.bottom); ++j)
                if (f(i * 1000003 + j)) return true;
        return false;
    }
    std::vector<Box> boxes_;
    std::unordered_map<std::int64_t, std::vector<size_t>> cells_;
};

// The width of a name in pixels, roughly: characters (not bytes) at about
// 0.6 of the font size, which is what a sans-serif averages.
double text_px(const std::string& s, double font_px) {
    size_t characters = 0;
    for (const char c : s) characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return 0.6 * font_px * double(characters);
}

// A station's mark, and its name to the right of it as the picture draws
// it (12 px bold, measured as 13 px plain); the mark and its name together.
Box mark_box(const Frame::Pixel& p) { return {p.x - 6, p.y - 6, p.x + 6, p.y + 6}; }
Box name_box(const Frame::Pixel& p, const std::string& id) {
    return {p.x + 7, p.y - 20, p.x + 10 + text_px(id, 13), p.y - 2};
}
Box named_box(const Frame::Pixel& p, const std::string& id) {
    return {p.x - 6, p.y - 20, p.x + 10 + text_px(id, 13), p.y + 6};
}

// Chooses, in the document's order, the stations whose names lie inside
// the frame and overlap no name already chosen and no station's mark.
std::vector<size_t> choose_stations(const MapDocument& doc, const Frame& f, const std::vector<Frame::Pixel>& at) {
    Boxes marks, names;
    for (const Frame::Pixel& p : at) marks.add(mark_box(p));
    std::vector<size_t> chosen;
    for (size_t i = 0; i < doc.stations.size(); ++i) {
        if (doc.stations[i].id.empty()) continue;
        const Box name = name_box(at[i], doc.stations[i].id);
        if (name.left < 0 || name.top < 0 || name.right > f.width() || name.bottom > f.height()) continue;
        if (marks.overlap(name) || names.overlap(name)) continue;
        names.add(name);
        chosen.push_back(i);
    }
    return chosen;
}

std::vector<Frame::Pixel> station_pixels(const MapDocument& doc, const Frame& f) {
    std::vector<Frame::Pixel> at;
    at.reserve(doc.stations.size());
    for (const StationMark& st : doc.stations) at.push_back(f.pixel(st.position));
    return at;
}

}  // namespace

bool in_frame(const Frame& f, const LonLat& p) {
    const Frame::Pixel q = f.pixel(p);
    return std::isfinite(q.x) && std::isfinite(q.y) && q.x >= 0 && q.x <= f.width() && q.y >= 0 && q.y <= f.height();
}

std::vector<PlaceLabel> labelled_places(const MapDocument& doc, const Frame& f, double font_px) {
    std::vector<size_t> order(doc.places.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const PlaceMark &p = doc.places[a], &q = doc.places[b];
        return p.population != q.population ? p.population > q.population : p.name < q.name;
    });
    // The stations' marks and the names the picture draws are taken first.
    const std::vector<Frame::Pixel> at = station_pixels(doc, f);
    std::vector<bool> named(doc.stations.size(), false);
    for (const size_t i : choose_stations(doc, f, at)) named[i] = true;
    Boxes taken;
    for (size_t i = 0; i < doc.stations.size(); ++i)
        taken.add(named[i] ? named_box(at[i], doc.stations[i].id) : mark_box(at[i]));
    std::vector<PlaceLabel> chosen;
    for (const size_t i : order) {
        const PlaceMark& place = doc.places[i];
        if (!in_frame(f, place.position)) continue;
        const Frame::Pixel p = f.pixel(place.position);
        const double w = text_px(place.name, font_px), up = font_px * 0.85, down = font_px * 0.4;
        using Side = PlaceLabel::Side;
        const std::pair<Side, Box> sides[] = {
            {Side::right, {p.x - 3, p.y - up, p.x + 5 + w, p.y + down}},
            {Side::left, {p.x - 5 - w, p.y - up, p.x + 3, p.y + down}},
            {Side::above, {p.x - w / 2 - 1, p.y - 5 - up - down, p.x + w / 2 + 1, p.y + 3}},
            {Side::below, {p.x - w / 2 - 1, p.y - 3, p.x + w / 2 + 1, p.y + 5 + up + down}},
        };
        for (const auto& candidate : sides) {
            const Box& box = candidate.second;
            if (box.left < 0 || box.top < 0 || box.right > f.width() || box.bottom > f.height()) continue;
            if (taken.overlap(box)) continue;
            taken.add(box);
            chosen.push_back({i, candidate.first});
            break;
        }
    }
    return chosen;
}

std::vector<size_t> labelled_stations(const MapDocument& doc, const Frame& f) {
    return choose_stations(doc, f, station_pixels(doc, f));
}

Extent document_extent(const MapDocument& doc) {
    // The square frame the picture would show.
    const Frame f(doc, 800, 800);
    return f.extent();
}

}  // namespace rarovar::maps
