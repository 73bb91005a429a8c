#include "maps/boundaries.h"

#include <algorithm>
#include <charconv>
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

std::vector<BoundaryLine> clipped(const std::vector<BoundaryLine>& lines, const Extent& e) {
    const auto inside = [&](const LonLat& p) {
        return p.lon >= e.west && p.lon <= e.east && p.lat >= e.south && p.lat <= e.north;
    };
    std::vector<BoundaryLine> state, county;
    for (const BoundaryLine& line : lines) {
        const Extent& b = line.bounds;
        // No point inside: nothing of the line is kept. Every point inside:
        // all of it.
        if (b.west > e.east || b.east < e.west || b.south > e.north || b.north < e.south) continue;
        const std::vector<LonLat>& p = line.points;
        if (b.west >= e.west && b.east <= e.east && b.south >= e.south && b.north <= e.north) {
            if (p.size() >= 2) (line.state ? state : county).push_back(line);
            continue;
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
    state.insert(state.end(), county.begin(), county.end());
    return state;
}

}  // namespace rarovar::maps
