#pragma once
// The places inside a contour: their names, people, distance and bearing
// from the station, as the table writes them in each format and as the
// map marks them. A place counts when its centre point lies inside the
// contour, with all its people; the list holds places of 1,000 or more,
// so the total is not a census count.
#include <cstdint>
#include <ostream>
#include <vector>

#include "contour/contour.h"
#include "contour/table.h"
#include "maps/map_document.h"
#include "places/places.h"

namespace rarovar::contour {

// Said wherever a count of places or people is given.
inline constexpr const char* PLACES_NOTE =
    "places of 1,000 or more counted at their centre points, not census blocks";

struct ContourPlaces {
    std::vector<places::PlaceInside> found;  // largest first
    std::int64_t population = 0;
};

// The places of `list` inside the contour's rings (none when it has no
// rings), from the station.
ContourPlaces contour_places(const Contour& contour, const std::vector<places::Place>& list);

// After the radial table: in text a block headed by the count and the
// total; in CSV a blank line and a table of its own ending in a total row;
// in JSON one more line, an object with `field_dbu`, `curve`, a `places`
// array (name, region, country, population, distance_km, bearing_deg) and
// the `population` total.
void write_places(std::ostream& out, const Contour& contour, const ContourPlaces& places, TableFormat format);

// The places as marks on the map (each once, whatever levels it is inside),
// a legend line with their count, and a table of the printed exhibit.
void add_places(rarovar::maps::MapDocument& doc, const Contour& contour, const ContourPlaces& places);

}  // namespace rarovar::contour
