#pragma once
// Populated places: the GeoNames places of 1,000 people or more in the
// United States and its territories, Canada and Mexico (vendored in
// data/places and built into the program), the ones inside an area, and
// the community an engineer names as "NAME, ST".
//
// A place is counted at its centre point: a place inside an area is one
// whose centre lies inside it, with all its people, whatever part of the
// town the area covers. These are not census blocks.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "maps/geometry.h"

namespace rarovar::places {

struct Place {
    std::string country;  // ISO code: US, PR, GU, VI, AS, MP, CA or MX
    std::string region;   // state, province or territory: "NM", "ON", "PR"; for Mexico the ISO state code, "NLE"
    std::string name;     // as GeoNames spells it, accents kept (UTF-8)
    std::int64_t population = 0;
    maps::LonLat position;
};

// Every place, read once from the list built into the program (safe to
// call from several threads). Throws std::runtime_error if the built-in
// list does not parse, which a build from the repository never gives.
const std::vector<Place>& vendored();

// Parses the list's format (tab-separated COUNTRY REGION POPULATION LAT
// LON NAME, one place a line; blank lines and lines starting with '#'
// skipped). Throws std::runtime_error naming the line on a malformed one:
// a field missing, a number that does not parse, a latitude outside
// [-90, 90], a longitude outside [-180, 180] or a negative population.
std::vector<Place> parse_places(std::string_view text);

// A place inside an area, with where it lies from the point asked about.
struct PlaceInside {
    const Place* place = nullptr;  // into the list given, which must outlive this
    double distance_km = 0.0;      // geodesic distance on WGS84 from the point
    double bearing_deg = 0.0;      // initial azimuth from the point, degrees true in [0, 360)
};

// The places of `list` whose centre lies inside the area (the union of
// `polygons`; each polygon's outer ring first, then its holes, rings of
// longitude and latitude in degrees). Rings may be given cut at the
// antimeridian into several polygons, or whole with longitudes that run
// past +-180: either way a place at longitude -179.9 and one at 179.9 are
// found where the ring covers them. Inside is decided on the plane of
// longitude and latitude, which for rings with vertices a few kilometres
// apart (a contour's) is the area as drawn. A place exactly on an edge may
// fall either way.
// Sorted by population, largest first (then by name and region, so that
// the order is the same on every run). Distance and bearing from `from`.
std::vector<PlaceInside> inside(const std::vector<Place>& list, const std::vector<maps::Polygon>& polygons,
                                maps::LonLat from);

// The total population of the places given.
std::int64_t population(const std::vector<PlaceInside>& found);

// Why a community was not found.
class CommunityError : public std::runtime_error {
public:
    enum class Kind { malformed, unknown, ambiguous };
    CommunityError(Kind kind, const std::string& what, std::vector<const Place*> candidates)
        : std::runtime_error(what), kind_(kind), candidates_(std::move(candidates)) {}
    Kind kind() const { return kind_; }
    // For an ambiguous name, every place it names (largest first); for an
    // unknown one, the nearest names by edit distance (nearest first, at
    // most five). The message lists them as "Name, ST (population)".
    const std::vector<const Place*>& candidates() const { return candidates_; }

private:
    Kind kind_;
    std::vector<const Place*> candidates_;
};

// The place named by `query`, "NAME, ST": the name and the region code
// matched without regard to case, accents (é as e, ñ as n), apostrophes
// and periods, and runs of spaces. Throws CommunityError when the query has
// no ", ST" (malformed), when no place matches (unknown) or when several
// places of the region share the name (ambiguous); its message says which
// and lists the candidates. The place returned points into `list`.
const Place& community(const std::vector<Place>& list, std::string_view query);

// The key names are compared by: lower case, accents folded to the plain
// letter, apostrophes and periods dropped, runs of spaces as one space, no
// spaces at the ends; a byte that is not UTF-8 as U+FFFD. "São  Tomé" and
// "sao tome" have the same key.
std::string fold(std::string_view text);

}  // namespace rarovar::places
