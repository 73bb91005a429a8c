#pragma once
// The contour as a map: GeoJSON (RFC 7946), KML 2.2 and an SVG picture.
// Each returns the whole file's text; the caller writes it.
#include <string>

#include "contour/contour.h"

namespace rarovar::contour {

// A FeatureCollection: the contour as a Polygon (a MultiPolygon when it is
// cut at the antimeridian), then the station as a Point. Coordinates are
// longitude, latitude, rounded to 7 decimals (about 1 cm).
std::string geojson_text(const Contour& contour);

// A Document with the station Placemark and the contour Placemark (a
// Polygon, or a MultiGeometry of them) drawn with an outline style.
std::string kml_text(const Contour& contour);

// The contour around the station, north up, on an azimuthal equidistant
// projection centred on the station (distances and azimuths from the
// station are true), with the radials, range rings, a scale in km and mi,
// a north mark and a caption.
std::string svg_text(const Contour& contour);

// Rounds a coordinate to 7 decimals.
double coordinate(double deg);

// Text with &, <, > and " written as XML entities, for KML and SVG.
std::string xml_escaped(const std::string& s);

}  // namespace rarovar::contour
