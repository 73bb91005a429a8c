#pragma once
// What every map writer is given: finished geometry in longitude and
// latitude (WGS84) with the words to show beside it. A writer computes
// nothing of the engine's; the contour and the study fill one of these in.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "maps/geometry.h"

namespace rarovar::maps {

// A property as GeoJSON would carry it: text, a number, a flag or a list
// of numbers (the azimuths left out of a contour). Kept in the order given.
using Value = std::variant<std::string, double, std::int64_t, bool, std::vector<double>>;
using Properties = std::vector<std::pair<std::string, Value>>;

// A station: where it is and what it is.
struct StationMark {
    std::string id;  // the user's name for it (call sign or title)
    LonLat position;
    Properties properties;  // channel, ERP, HAAT, ... as shown in popups
};

// An area: a contour or an overlap, as one or more polygons (several when
// cut at the antimeridian).
struct Area {
    std::string id;     // the station it belongs to, or "A/B" for an overlap
    std::string label;  // "60 dBu F(50,50) contour", shown in legends
    std::vector<Polygon> polygons;
    Properties properties;
};

// A table of the printed exhibit, on the pages after the map: already
// written as text, each row as many cells as there are columns.
struct Table {
    struct Column {
        std::string heading;  // "azimuth (deg)"
        bool number = false;  // set flush right
    };
    std::string title;  // "Radials"
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> notes;  // lines under the table
};

struct MapDocument {
    std::string title;                // the caption: "KXYZ 60 dBu F(50,50) contour"
    LonLat centre;                    // the map's centre (the station, or the study's middle)
    std::vector<std::string> legend;  // lines of the legend, in order
    std::vector<StationMark> stations;
    std::vector<Area> contours;  // drawn in class `contour`
    std::vector<Area> overlaps;  // drawn in class `overlap`
    std::vector<Table> tables;   // the PDF's pages after the map; the other files leave them out
};

}  // namespace rarovar::maps
