#include "places/places.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

// The list of places, built into the program as it is in the repository.
// The labels are local to this object file.
asm(".section .rodata\n"
    ".balign 16\n"
    "rarovar_places_list_begin:\n"
    ".incbin \"" RAROVAR_PLACES_FILE
    "\"\n"
    "rarovar_places_list_end:\n"
    ".byte 0\n"
    ".previous\n");
extern "C" const char rarovar_places_list_begin[];
extern "C" const char rarovar_places_list_end[];

namespace rarovar::places {

namespace {

[[noreturn]] void fail(long line, const std::string& what) {
    throw std::runtime_error("places, line " + std::to_string(line) + ": " + what);
}

template <class T>
T number(std::string_view field, long line, const char* what) {
    T v{};
    const auto r = std::from_chars(field.data(), field.data() + field.size(), v);
    if (r.ec != std::errc() || r.ptr != field.data() + field.size())
        fail(line, std::string(what) + " '" + std::string(field) + "' is not a number");
    return v;
}

// One polygon made ready for the test: every ring's longitudes unwrapped so
// that no step exceeds 180 degrees (a ring across the antimeridian runs on
// past 180 rather than jumping back), holes shifted by whole turns to lie
// beside their outer ring, and the box they span.
struct Prepared {
    std::vector<std::vector<maps::LonLat>> rings;
    double west = 0, east = 0, south = 0, north = 0;
};

double wrapped_step(double from, double to) {
    double d = std::fmod(to - from, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

Prepared prepare(const maps::Polygon& polygon) {
    Prepared p;
    for (const maps::Ring& ring : polygon.rings) {
        if (ring.size() < 3) continue;
        std::vector<maps::LonLat> r;
        r.reserve(ring.size() + 2);
        double lon = ring.front().lon;
        if (!p.rings.empty()) lon = p.rings.front().front().lon + wrapped_step(p.rings.front().front().lon, lon);
        r.push_back({lon, ring.front().lat});
        for (size_t i = 1; i < ring.size(); ++i) {
            lon += wrapped_step(ring[i - 1].lon, ring[i].lon);
            r.push_back({lon, ring[i].lat});
        }
        // A ring that goes once round the pole ends a whole turn from where
        // it began: close it over the pole it encircles.
        const double turn = r.back().lon - r.front().lon;
        if (std::fabs(turn) > 180.0) {
            double lat_sum = 0;
            for (const maps::LonLat& v : r) lat_sum += v.lat;
            const double pole = lat_sum >= 0 ? 90.0 : -90.0;
            r.push_back({r.back().lon, pole});
            r.push_back({r.front().lon, pole});
            r.push_back(r.front());
        }
        p.rings.push_back(std::move(r));
    }
    if (p.rings.empty()) return p;
    p.west = p.east = p.rings.front().front().lon;
    p.south = p.north = p.rings.front().front().lat;
    for (const maps::LonLat& v : p.rings.front()) {
        p.west = std::min(p.west, v.lon), p.east = std::max(p.east, v.lon);
        p.south = std::min(p.south, v.lat), p.north = std::max(p.north, v.lat);
    }
    return p;
}

// Even-odd over every ring: inside the outer ring and outside its holes.
bool contains(const Prepared& p, maps::LonLat at) {
    bool in = false;
    for (const std::vector<maps::LonLat>& r : p.rings) {
        for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            const maps::LonLat& a = r[j];
            const maps::LonLat& b = r[i];
            if ((a.lat > at.lat) != (b.lat > at.lat)) {
                const double x = a.lon + (at.lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat);
                if (at.lon < x) in = !in;
            }
        }
    }
    return in;
}

bool contains_anywhere(const Prepared& p, maps::LonLat at) {
    if (p.rings.empty() || at.lat < p.south || at.lat > p.north) return false;
    // The unwrapped rings may lie a turn east or west of [-180, 180].
    for (const double shift : {0.0, 360.0, -360.0, 720.0, -720.0}) {
        const maps::LonLat s{at.lon + shift, at.lat};
        if (s.lon >= p.west && s.lon <= p.east && contains(p, s)) return true;
    }
    return false;
}

}  // namespace

std::vector<Place> parse_places(std::string_view text) {
    std::vector<Place> list;
    long number_of_line = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number_of_line;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        std::string_view field[6];
        for (int i = 0; i < 6; ++i) {
            const size_t tab = i < 5 ? line.find('\t') : std::string_view::npos;
            if (i < 5 && tab == std::string_view::npos)
                fail(number_of_line, "6 fields expected (country, region, population, latitude, longitude, name)");
            field[i] = line.substr(0, tab);
            line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
        }
        if (field[0].empty() || field[1].empty() || field[5].empty())
            fail(number_of_line, "an empty country, region or name");
        Place p;
        p.country = field[0];
        p.region = field[1];
        p.name = field[5];
        p.population = number<std::int64_t>(field[2], number_of_line, "the population");
        p.position.lat = number<double>(field[3], number_of_line, "the latitude");
        p.position.lon = number<double>(field[4], number_of_line, "the longitude");
        if (p.population < 0) fail(number_of_line, "a negative population");
        if (!(std::fabs(p.position.lat) <= 90.0)) fail(number_of_line, "a latitude outside [-90, 90]");
        if (!(std::fabs(p.position.lon) <= 180.0)) fail(number_of_line, "a longitude outside [-180, 180]");
        list.push_back(std::move(p));
    }
    return list;
}

const std::vector<Place>& vendored() {
    static const std::vector<Place> list = parse_places(
        std::string_view(rarovar_places_list_begin, size_t(rarovar_places_list_end - rarovar_places_list_begin)));
    return list;
}

std::vector<PlaceInside> inside(const std::vector<Place>& list, const std::vector<maps::Polygon>& polygons,
                                maps::LonLat from) {
    std::vector<Prepared> prepared;
    prepared.reserve(polygons.size());
    for (const maps::Polygon& polygon : polygons) prepared.push_back(prepare(polygon));
    // The band of latitude the polygons span: a study asks about hundreds
    // of small areas, each of which most of the list lies north or south of.
    double south = 90.0, north = -90.0;
    bool banded = true;  // a NaN bound, which no contour has, lets every place through to the test
    for (const Prepared& p : prepared) {
        if (p.rings.empty()) continue;
        if (std::isnan(p.south) || std::isnan(p.north)) banded = false;
        south = std::min(south, p.south), north = std::max(north, p.north);
    }
    const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
    std::vector<PlaceInside> found;
    for (const Place& place : list) {
        if (banded && (place.position.lat < south || place.position.lat > north)) continue;
        const bool in = std::any_of(prepared.begin(), prepared.end(),
                                    [&](const Prepared& p) { return contains_anywhere(p, place.position); });
        if (!in) continue;
        double s12 = 0, azi1 = 0, azi2 = 0;
        geodesic.Inverse(from.lat, from.lon, place.position.lat, place.position.lon, s12, azi1, azi2);
        double bearing = azi1 < 0 ? azi1 + 360.0 : azi1;
        if (bearing >= 360.0) bearing = 0.0;
        found.push_back({&place, s12 / 1000.0, bearing});
    }
    std::sort(found.begin(), found.end(), [](const PlaceInside& a, const PlaceInside& b) {
        return std::make_tuple(-a.place->population, std::cref(a.place->name), std::cref(a.place->region)) <
               std::make_tuple(-b.place->population, std::cref(b.place->name), std::cref(b.place->region));
    });
    return found;
}

std::int64_t population(const std::vector<PlaceInside>& found) {
    std::int64_t total = 0;
    for (const PlaceInside& f : found) total += f.place->population;
    return total;
}

}  // namespace rarovar::places
