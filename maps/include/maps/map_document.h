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
    // The name of one of the document's styles; "" draws the area in its
    // list's own style (contour or overlap), as a map of one kind does.
    std::string style = {};
};

// A kind of area with a look of its own (a contour level, the protected or
// the interfering contours): the class it is drawn in (SVG, the web page)
// and its style id (KML), its colours, and its key in the legend.
struct AreaStyle {
    std::string name;    // lower-case letters, digits and '-': "level-1", "protected"
    std::string key;     // the legend's words: "60 dBu F(50,50)"
    std::string stroke;  // the outline, "#rrggbb"
    std::string fill;    // the fill, "#rrggbb", drawn translucent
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

// A populated place: marked on the map, and labelled where its name fits.
struct PlaceMark {
    std::string name;    // "Albuquerque"
    std::string region;  // state, province or territory: "NM"
    std::int64_t population = 0;
    LonLat position;
};

// A grid of values over a box of longitude and latitude, drawn under the
// contours in colour: a coverage map of the field, for one. Cells are
// equal steps of longitude and latitude, row 0 the northernmost and
// column 0 the westernmost; a NaN is a cell with no value (drawn clear).
struct Raster {
    double west = 0.0, north = 0.0;            // the outer corner of cell (0, 0), degrees
    double cell_lon = 0.0, cell_lat = 0.0;     // a cell's size, degrees
    int width = 0, height = 0;                 // columns, rows
    std::vector<float> values;                 // row by row, width * height
    std::string unit = "dBu";                  // of the values, for the colour bar
    std::string label;                         // "field strength, Longley-Rice", shown with the colour bar
    double low = 20.0, high = 100.0;           // the values the colour bar runs between
};

struct MapDocument {
    std::string title;                // the caption: "KXYZ 60 dBu F(50,50) contour"
    LonLat centre;                    // the map's centre (the station, or the study's middle)
    std::vector<std::string> legend;  // lines of the legend, in order
    std::vector<StationMark> stations;
    std::vector<Area> contours;  // drawn in class `contour`
    std::vector<Area> overlaps;  // drawn in class `overlap`
    // The styles the areas name, in the legend's order. Areas are drawn in
    // the order of their lists, the first beneath.
    std::vector<AreaStyle> styles;
    std::vector<Table> tables;   // the PDF's pages after the map; the other files leave them out
    std::vector<PlaceMark> places;  // drawn in class `place`; the largest that fit are labelled
    std::optional<Raster> raster;  // drawn under everything else
};

// The style of that name, or nullptr.
inline const AreaStyle* style_of(const MapDocument& doc, const std::string& name) {
    if (name.empty()) return nullptr;
    for (const AreaStyle& s : doc.styles)
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace rarovar::maps
