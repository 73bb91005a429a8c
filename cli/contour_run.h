#pragma once
// `rarovar contour`: the distances to a field on a station's radials as a
// table on standard output, and the contour as map files (maps/outputs.h).
// Diagnostics go to standard error. The options are read in cli/contour.cpp,
// which hands the settings here.
//
// Exit status: 0 every radial has a distance; 1 some radial has none (it is
// in the table and left out of the contour, with a warning), or fewer than
// three radials have one and no map file is written; 2 a bad input file, an
// ERP given twice or not at all once the HAAT file is read, a point with no
// terrain when the HAAT comes from terrain, or an output
// file that could not be written or is refused (then no output file is
// written and nothing is printed on standard output). When a map file goes
// to standard output, the table is not printed.
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "contour/radials.h"
#include "contour/table.h"
#include "maps/outputs.h"
#include "terrain/haat.h"

namespace rarovar::cli {

using contour::ContourRequest;
using contour::TableFormat;

// One contour level: a field and the model that reaches it.
struct ContourLevel {
    double field_dbu = 0.0;
    std::shared_ptr<const propagation::Model> model;
};

// A contour as asked for: the request without its HAAT file and pattern,
// which are read by the run, and the names of the files.
struct ContourSettings {
    ContourRequest request;
    // The levels, each a contour of the request at its own field and
    // model, in the order given: a block of the table each and a layer of
    // the map each. Empty for the request's own field and model alone.
    std::vector<ContourLevel> levels;
    // The table names each row's field and curve (a field_dbu and a curve
    // column in CSV and JSON), as it does for levels given by --level.
    bool level_columns = false;
    bool erp_given = false;             // --erp or --erp-dbk
    std::string haat_file;              // "" for one HAAT on every radial; "-" for standard input
    std::string pattern_file;           // "" for no pattern; "-" for standard input
    double pattern_rotation_deg = 0.0;  // the pattern turned clockwise as it is read
    std::istream* input = nullptr;      // standard input, read for a file given as "-"
    TableFormat format = TableFormat::Text;
    rarovar::maps::MapOutputs maps;  // the map files, none by default
    // HAAT from terrain, when `terrain` is set: each radial's own along its
    // azimuth, and the station's on 8 radials, by `haat_rule` with the
    // radiation centre at `rcamsl_m`. A point with no terrain stops the run
    // (exit 2, nothing written).
    std::shared_ptr<const terrain::Terrain> terrain;
    double rcamsl_m = 0.0;
    terrain::HaatRule haat_rule;
    // The places inside the contour, after the table and on the map: from
    // `places_file` (the built-in list's format) when given, else the
    // built-in list. A list that does not parse stops the run (exit 2).
    bool places = false;
    std::string places_file;
    // The community checked against the principal-community contour (the
    // 70 dBu F(50,50) contour, whatever field the table is for), after the
    // table and on the map: named as "NAME, ST" from the same list as the
    // places, or given by its position. A name the list does not hold, or
    // holds more than once, stops the run (exit 2) with the nearest names.
    std::string community;
    std::optional<rarovar::maps::LonLat> community_at;
};

int run_contour(ContourSettings settings, std::ostream& out, std::ostream& err);

}  // namespace rarovar::cli
