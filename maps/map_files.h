#pragma once
// The map files, each made from one MapDocument. The text writers return
// the whole file; the caller writes it (maps/outputs.h).
//
// Coordinates are longitude, latitude with at most 6 decimals (about
// 11 cm), which is finer than any contour is known. Names and labels are
// the user's words: markup characters in them are escaped in SVG, KML and
// HTML, never interpreted.
#include <string>
#include <utility>

#include "maps/map_document.h"

namespace rarovar::maps {

// A FeatureCollection (RFC 7946): each contour and overlap as a Polygon
// (a MultiPolygon when it has several, as when cut at the antimeridian),
// then each station as a Point, with their properties in order and
// "kind": "contour", "overlap" or "station", then each place as a Point of
// "kind": "place" with its name, region and population.
std::string geojson_text(const MapDocument& doc);

// A KML 2.2 Document: styles (line colour, translucent fill), a Placemark
// per station with its properties as a description table, and a Placemark
// per contour and overlap, and a folder of the places (the ones the
// picture labels named on the map, the others marked only).
std::string kml_text(const MapDocument& doc);

// The KML zipped as a KMZ (doc.kml inside), as Google Earth opens it.
std::string kmz_bytes(const MapDocument& doc);

// A map: an azimuthal equidistant projection about doc.centre (WGS84,
// north up at the centre), the state and county lines within the map's
// extent, a labelled graticule, the contours filled with transparency and
// the overlaps over them, each place in the frame marked (the largest that
// fit without overlapping named), each station marked and named, a scale
// bar in km and mi, a north arrow, the legend and the caption. Elements
// carry the classes `state`, `county`, `graticule`, `contour`, `overlap`,
// `place` and `station`.
std::string svg_text(const MapDocument& doc);

// One self-contained web page (Leaflet inlined, no file or server reached
// unless `tiles` is given): layers of the contours, overlaps, stations
// (with popups of their properties), the places (name and population on
// hover, the ones the picture labels named) and the state and county
// lines, and a layer control. `tiles`, when not empty, is a checked tile
// URL template added as a base layer.
std::string html_text(const MapDocument& doc, const std::string& tiles);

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

// Rounds a coordinate to 6 decimals, and -0 to 0.
double coordinate(double deg);
// A coordinate as text with at most 6 decimals ("-73.985667", "45").
std::string coordinate_text(double deg);

// Text with &, <, >, " and ' written as entities, control characters that
// XML does not allow as '?', and bytes that are not UTF-8 as U+FFFD, for
// KML, SVG and HTML.
std::string xml_escaped(const std::string& s);

}  // namespace rarovar::maps
