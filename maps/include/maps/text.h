#pragma once
// Text helpers the writers share (see also map_files.h).
#include <string>
#include <vector>

#include "maps/map_document.h"

namespace rarovar::maps {

// A number with `decimals` decimals, in the C locale, rounded as printf's
// %.*f rounds, with no sign when it rounds to zero ("0.00", not "-0.00").
std::string fixed_text(double v, int decimals);
// The same with trailing zeros dropped ("60", "0.092", "-73.985667").
std::string number_text(double v, int decimals);
// A property's value as text, numbers in full (the shortest text that
// reads back as the value), as a GIS field holds it.
std::string value_text(const Value& v);
// A property's value as a person reads it in a popup or a description,
// its numbers rounded as the tables write them by the unit the key ends
// in: "148.99511085955493" of "haat_m" as "149", of "overlap_km2" to 2
// decimals, coordinates to 6.
std::string shown_text(const std::string& key, const Value& v);
// A key shown as a label: "field_dbu" as "field (dBu)", "radials_on_contour"
// as "radials on contour".
std::string property_label(const std::string& key);

// About how wide text in DejaVu Sans Bold is at `font_px`, erring wide
// (a character outside ASCII is taken as one em): what a name set in
// bold must be given room for.
double bold_text_px(const std::string& s, double font_px);
// Bold text broken at blanks into lines at most `width` pixels wide at
// `font_px`, a word too long for a line broken between its characters;
// the text as it is when it fits.
std::vector<std::string> bold_lines(const std::string& s, double width, double font_px);
// Bold text cut to fit `width` pixels at `font_px`, "\u2026" in place of
// what is cut; the text itself when it fits.
std::string bold_within(const std::string& s, double width, double font_px);

// A count with its thousands grouped: 1234567 as "1,234,567".
std::string grouped(std::int64_t n);
// A place as its hover text and description give it:
// "Albuquerque, NM: population 545,852".
std::string place_text(const PlaceMark& p);

}  // namespace rarovar::maps
