#pragma once
// The HAAT of one station as a table: a text table for a terminal, CSV
// with a header row, or one JSON object. Heights are written in the unit
// asked for, to one decimal (none where a radial or the site has no
// terrain: "-" in the text table, an empty CSV cell, JSON null).
#include <ostream>
#include <string>

#include "inputs/heights.h"
#include "terrain/haat.h"

namespace rarovar::terrain {

// An azimuth with one decimal, or as many as it needs up to three
// (22.25, not 22.2): how the tables and the messages about a radial
// write it.
std::string azimuth_text(double azimuth_deg);

enum class HaatFormat { Text, Csv, Json };

// What the text table's two header lines say besides the numbers: the
// site, the rule the HAAT was taken by and the terrain it was read from.
struct HaatCaption {
    double lat_deg = 0.0;
    double lon_deg = 0.0;
    HaatRule rule;
    std::string terrain;  // as the user named it; shown with control characters escaped
};

// Writes `haat` (heights in metres, as station_haat gives them) to `out`
// in `format`, its heights in `unit`. Only the text table uses `caption`.
// Writes nothing else and reports nothing: a failed stream is the caller's.
void write_haat_table(std::ostream& out, const StationHaat& haat, HaatFormat format, inputs::HeightUnit unit,
                      const HaatCaption& caption);

}  // namespace rarovar::terrain
