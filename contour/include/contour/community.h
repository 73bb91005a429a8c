#pragma once
// Whether a community lies inside a station's principal-community contour
// (for an FM station the 70 dBu F(50,50) contour), and by how far: the
// contour's distance along the radial toward the community, less the
// community's own distance from the station.
#include <optional>
#include <ostream>
#include <string>

#include "contour/contour.h"
#include "contour/table.h"
#include "maps/map_document.h"

namespace rarovar::contour {

// The field and curve of an FM station's principal-community contour.
inline constexpr double COMMUNITY_FIELD_DBU = 70.0;

struct CommunityCheck {
    std::string name;    // "Albuquerque", or "" for a point given by its coordinates
    std::string region;  // "NM", or ""
    maps::LonLat position;
    double distance_km = 0.0;  // geodesic, from the station
    double bearing_deg = 0.0;  // from the station, degrees true in [0, 360)
    // The contour's distance toward the community, between the radials
    // either side of it (linear in azimuth); none when either of them has
    // no distance.
    std::optional<double> contour_km;
    bool inside = false;
    double margin_km = 0.0;  // contour_km - distance_km: positive inside, negative outside
};

// The community at `position` against `principal`, the contour at the
// principal-community field.
CommunityCheck check_community(const Contour& principal, std::string name, std::string region,
                               maps::LonLat position);

// After the table: in text a line; in CSV a blank line and a table of one
// row; in JSON one more line, an object whose `community` holds the check.
void write_community(std::ostream& out, const Contour& principal, const CommunityCheck& check, TableFormat format);

// The principal-community contour as a contour of its own, the community
// as a mark, and a legend line saying whether it is covered. With `drawn`
// the contour is one of the levels the map already has, and only the mark
// and the legend line are added.
void add_community(rarovar::maps::MapDocument& doc, const Contour& principal, const CommunityCheck& check,
                   bool drawn = false);

}  // namespace rarovar::contour
