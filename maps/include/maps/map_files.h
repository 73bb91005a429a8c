#pragma once
// The map files, each made from one MapDocument. Each text writer streams
// its file to an std::ostream piece by piece as it walks the document, so
// that no file is held whole; the *_text forms return the same bytes as a
// string, for tests and small maps.
//
// Coordinates are longitude, latitude with at most 6 decimals (about
// 11 cm), which is finer than any contour is known. Names and labels are
// the user's words: markup characters in them are escaped in SVG, KML and
// HTML, never interpreted.
#include <array>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "maps/map_document.h"

namespace rarovar::maps {

// A FeatureCollection (RFC 7946): each contour and overlap as a Polygon
// (a MultiPolygon when it has several, as when cut at the antimeridian),
// then each station as a Point, with their properties in order and
// "kind": "contour", "overlap" or "station", then each place as a Point of
// "kind": "place" with its name, region and population.
void write_geojson(const MapDocument& doc, std::ostream& out);
std::string geojson_text(const MapDocument& doc);

// A KML 2.2 Document: styles (line colour, translucent fill), a Placemark
// per station with its properties as a description table, and a Placemark
// per contour and overlap, and a folder of the places (the ones the
// picture labels named on the map, the others marked only).
// With `raster_href`, the raster as a GroundOverlay of that image (the
// KMZ carries it beside doc.kml); a KML alone has nowhere to put it.
void write_kml(const MapDocument& doc, std::ostream& out, const std::string& raster_href = "");
std::string kml_text(const MapDocument& doc, const std::string& raster_href = "");

// The KML zipped as a KMZ (doc.kml inside), as Google Earth opens it.
// The KML is compressed (deflate, level 6) as it is made, on several
// cores. With `seekable`, `out` writes where it is sought to (a file the
// program opened, a string stream; not one opened to append) and the
// archive goes straight into it; without, the archive is held whole and
// written at the end.
void write_kmz(const MapDocument& doc, std::ostream& out, bool seekable = false);
std::string kmz_bytes(const MapDocument& doc);

// A map: an azimuthal equidistant projection about doc.centre (WGS84,
// north up at the centre), the state and county lines within the map's
// extent, a labelled graticule, the contours filled with transparency and
// the overlaps over them, each place in the frame marked (the largest that
// fit without overlapping named), each station marked and named, a scale
// bar in km and mi, a north arrow, the legend and the caption. Elements
// carry the classes `state`, `county`, `graticule`, `contour`, `overlap`,
// `place` and `station`.
void write_svg(const MapDocument& doc, std::ostream& out);
std::string svg_text(const MapDocument& doc);

// One self-contained web page (Leaflet inlined, no file or server reached
// unless `tiles` is given): layers of the contours, overlaps, stations
// (with popups of their properties), the places (name and population on
// hover, the ones the picture labels named) and the state and county
// lines, and a layer control. `tiles`, when not empty, is a checked tile
// URL template added as a base layer.
void write_html(const MapDocument& doc, const std::string& tiles, std::ostream& out);
std::string html_text(const MapDocument& doc, const std::string& tiles);
// What the page says above the map when its geometry, or a cell its
// raster colours, reaches beyond the latitudes Web Mercator draws (85.05
// degrees), "" when none does; the commands give it as a warning too.
std::string html_notice(const MapDocument& doc);

// Writes the contours, stations and overlaps (and the places, when the
// document has some: a point each with its name as id, region and
// population) as layers of a GDAL vector dataset at `path` (GPKG, or any
// format GDAL can create: a format that holds one layer a file gets the
// contours in `path` and the others beside it, as STEM_stations.EXT,
// STEM_overlaps.EXT and STEM_places.EXT). False with the reason
// in `error` when GDAL fails.
bool write_ogr(const MapDocument& doc, const std::string& format, const std::string& path, std::string& error);
// The stem and the extension of a file name, the extension whole for a
// zipped file: "d/x.shp" is {"d/x", ".shp"}, "x.shp.zip" {"x", ".shp.zip"},
// "d.v/x" {"d.v/x", ""}.
std::pair<std::string, std::string> stem_and_extension(const std::string& path);
// True when GDAL has a vector driver of that name that can create files.
bool ogr_format_writable(const std::string& format);

// The raster's files. The GeoTIFF: one float32 band of the values in
// geographic coordinates (WGS84), NaN written as NODATA and so marked,
// deflated in tiles. The PNG: each cell in the colour of its value, cells
// with no value or below raster.low clear. Both throw std::runtime_error
// (and gdal::Unavailable) when GDAL fails.
inline constexpr double NODATA = -9999.0;
std::string geotiff_bytes(const Raster& raster);
// The raster coloured; with `mercator`, its rows placed for an image
// stretched between its edges on a Mercator map (the web page's).
std::string raster_png(const Raster& raster, bool mercator = false);
// A PNG of `rgba` (4 bytes a pixel, row by row from the top).
std::string png_bytes(int width, int height, const std::vector<unsigned char>& rgba);
// The values a colour bar marks, raster.low to raster.high.
std::vector<double> colour_bar_values(const Raster& raster);
// The colour a value is drawn in, RGBA: the ramp from blue at raster.low
// through cyan, green and yellow to red at raster.high (and above),
// translucent; clear for NaN or a value below raster.low.
std::array<unsigned char, 4> raster_colour(const Raster& raster, double value);
// The same colour as "#rrggbb", for the colour bars.
std::string raster_colour_text(const Raster& raster, double value);
// Bytes as base64 (RFC 4648, padded), for a data: URL.
std::string base64(const std::string& bytes);

// Rounds a coordinate to 6 decimals, and -0 to 0.
double coordinate(double deg);
// A coordinate as text with at most 6 decimals ("-73.985667", "45").
std::string coordinate_text(double deg);

// Text with &, <, >, " and ' written as entities, control characters that
// XML does not allow as '?', and bytes that are not UTF-8 as U+FFFD, for
// KML, SVG and HTML.
std::string xml_escaped(const std::string& s);

}  // namespace rarovar::maps
