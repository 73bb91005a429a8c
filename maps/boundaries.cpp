#include "maps/boundaries.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

// The boundary file, built into the program as it is in the repository.
// The labels are local to this object file.
asm(".section .rodata\n"
    ".balign 16\n"
    "rarovar_maps_boundaries_begin:\n"
    ".incbin \"" RAROVAR_BOUNDARIES_FILE
    "\"\n"
    "rarovar_maps_boundaries_end:\n"
    ".byte 0\n"
    ".previous\n");
extern "C" const char rarovar_maps_boundaries_begin[];
extern "C" const char rarovar_maps_boundaries_end[];

namespace rarovar::maps {

namespace {

class Reader {
public:
    explicit Reader(std::string_view line, long number) : s_(line), number_(number) {}
    std::string_view word() {
        skip();
        const size_t end = s_.find(' ');
        const std::string_view w = s_.substr(0, end);
        s_.remove_prefix(end == std::string_view::npos ? s_.size() : end);
        return w;
    }
    template <class T>
    T number() {
        skip();
        T v{};
        const auto r = std::from_chars(s_.data(), s_.data() + s_.size(), v);
        if (r.ec != std::errc()) fail("a number expected");
        s_.remove_prefix(size_t(r.ptr - s_.data()));
        return v;
    }
    bool done() {
        skip();
        return s_.empty();
    }
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("boundaries, line " + std::to_string(number_) + ": " + what);
    }

private:
    void skip() {
        while (!s_.empty() && s_.front() == ' ') s_.remove_prefix(1);
    }
    std::string_view s_;
    long number_;
};

}  // namespace

std::vector<BoundaryLine> parse_boundaries(std::string_view text) {
    double sx = 0, sy = 0, tx = 0, ty = 0;
    bool scale = false, translate = false;
    std::vector<BoundaryLine> lines;
    long number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (line.empty() || line[0] == '#') continue;
        Reader r(line, number);
        const std::string_view kind = r.word();
        if (kind == "scale") {
            sx = r.number<double>(), sy = r.number<double>(), scale = true;
        } else if (kind == "translate") {
            tx = r.number<double>(), ty = r.number<double>(), translate = true;
        } else if (kind == "S" || kind == "C") {
            if (!scale || !translate) r.fail("a line before the transform");
            const long n = r.number<long>();
            if (n < 2 || n > 1000000) r.fail("a line of " + std::to_string(n) + " positions");
            BoundaryLine b;
            b.state = kind == "S";
            b.points.reserve(size_t(n));
            long x = 0, y = 0;
            for (long i = 0; i < n; ++i) {
                x += r.number<long>();
                y += r.number<long>();
                b.points.push_back({double(x) * sx + tx, double(y) * sy + ty});
            }
            b.bounds = {b.points[0].lon, b.points[0].lat, b.points[0].lon, b.points[0].lat};
            for (const LonLat& q : b.points) {
                b.bounds.west = std::min(b.bounds.west, q.lon);
                b.bounds.east = std::max(b.bounds.east, q.lon);
                b.bounds.south = std::min(b.bounds.south, q.lat);
                b.bounds.north = std::max(b.bounds.north, q.lat);
            }
            lines.push_back(std::move(b));
        } else {
            r.fail(std::string("'").append(kind).append("' is not scale, translate, S or C"));
        }
        if (!r.done()) r.fail("more numbers than the count");
    }
    return lines;
}

const std::vector<BoundaryLine>& us_boundaries() {
    static const std::vector<BoundaryLine> lines = parse_boundaries(std::string_view(
        rarovar_maps_boundaries_begin, size_t(rarovar_maps_boundaries_end - rarovar_maps_boundaries_begin)));
    return lines;
}

namespace {

// The part of one line within the box, appended to the state or county
// lines: the runs of its points inside, each with its neighbours.
void clip_line(const BoundaryLine& line, const Extent& e, std::vector<BoundaryLine>& state,
               std::vector<BoundaryLine>& county) {
    const auto inside = [&](const LonLat& p) {
        return p.lon >= e.west && p.lon <= e.east && p.lat >= e.south && p.lat <= e.north;
    };
    const Extent& b = line.bounds;
    // No point inside: nothing of the line is kept. Every point inside:
    // all of it.
    if (b.west > e.east || b.east < e.west || b.south > e.north || b.north < e.south) return;
    const std::vector<LonLat>& p = line.points;
    if (b.west >= e.west && b.east <= e.east && b.south >= e.south && b.north <= e.north) {
        if (p.size() >= 2) (line.state ? state : county).push_back(line);
        return;
    }
    BoundaryLine run{line.state, {}, line.bounds};
    const auto flush = [&] {
        if (run.points.size() >= 2) (line.state ? state : county).push_back(run);
        run.points.clear();
    };
    for (size_t i = 0; i < p.size(); ++i) {
        const bool keep = inside(p[i]) || (i > 0 && inside(p[i - 1])) || (i + 1 < p.size() && inside(p[i + 1]));
        if (keep) run.points.push_back(p[i]);
        else flush();
    }
    flush();
}

// The built-in lines by place: the world in cells of CELL degrees, and for
// each cell the lines (by index, in order) whose boxes meet it. A box meets
// the cells from the one holding its west (south) edge to the one holding
// its east (north) edge, so a line whose box meets an extent is listed in
// a cell the extent meets too.
constexpr double CELL = 2.0;
constexpr int COLUMNS = 180, ROWS = 90;

int column_of(double lon) { return int(std::clamp(std::floor((lon + 180.0) / CELL), 0.0, double(COLUMNS - 1))); }
int row_of(double lat) { return int(std::clamp(std::floor((lat + 90.0) / CELL), 0.0, double(ROWS - 1))); }

struct Grid {
    std::vector<unsigned> first;  // cell c's lines are lines[first[c] .. first[c + 1])
    std::vector<unsigned> lines;
};

Grid grid_of(const std::vector<BoundaryLine>& all) {
    Grid g;
    std::vector<std::vector<unsigned>> cells(size_t(COLUMNS) * ROWS);
    for (size_t i = 0; i < all.size(); ++i) {
        const Extent& b = all[i].bounds;
        for (int r = row_of(b.south); r <= row_of(b.north); ++r)
            for (int c = column_of(b.west); c <= column_of(b.east); ++c)
                cells[size_t(r) * COLUMNS + size_t(c)].push_back(unsigned(i));
    }
    g.first.reserve(cells.size() + 1);
    for (const std::vector<unsigned>& cell : cells) {
        g.first.push_back(unsigned(g.lines.size()));
        g.lines.insert(g.lines.end(), cell.begin(), cell.end());
    }
    g.first.push_back(unsigned(g.lines.size()));
    return g;
}

}  // namespace

std::vector<BoundaryLine> clipped(const std::vector<BoundaryLine>& lines, const Extent& e) {
    std::vector<BoundaryLine> state, county;
    for (const BoundaryLine& line : lines) clip_line(line, e, state, county);
    state.insert(state.end(), county.begin(), county.end());
    return state;
}

std::vector<BoundaryLine> us_boundaries_within(const Extent& e) {
    const std::vector<BoundaryLine>& all = us_boundaries();
    // A box that is no box (inverted, or NaN) keeps nothing, as clipped finds.
    if (!(e.west <= e.east && e.south <= e.north)) return clipped(all, e);
    static const Grid grid = grid_of(all);
    const int c0 = column_of(e.west), c1 = column_of(e.east), r0 = row_of(e.south), r1 = row_of(e.north);
    // The cells of a row follow one another: their lines are one run.
    const auto run = [&](int r, int c) { return grid.lines.begin() + grid.first[size_t(r) * COLUMNS + size_t(c)]; };
    size_t listed = 0;
    for (int r = r0; r <= r1; ++r) listed += size_t(run(r, c1 + 1) - run(r, c0));
    // Where the cells list most lines, some many times, one pass over
    // every line is quicker than sorting them.
    if (listed > all.size() / 2) return clipped(all, e);
    std::vector<unsigned> near;
    near.reserve(listed);
    for (int r = r0; r <= r1; ++r) near.insert(near.end(), run(r, c0), run(r, c1 + 1));
    // In the lines' own order, each once, as clipped takes them.
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    std::vector<BoundaryLine> state, county;
    for (const unsigned i : near) clip_line(all[i], e, state, county);
    state.insert(state.end(), county.begin(), county.end());
    return state;
}

}  // namespace rarovar::maps
