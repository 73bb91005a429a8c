#pragma once
// `rarovar coverage`: a station's field over terrain by the terrain model,
// at every step of every radial, as a raster (a GeoTIFF, and a colour
// overlay on the map files), with the contours of chosen levels traced
// from the raster and, beside each, the curves' contour of the same level.
// A summary goes to standard output (unless a map file goes there),
// diagnostics to standard error. The options are read in cli/coverage.cpp,
// which hands the settings here; contour/ computes the coverage and the
// contours.
//
// Exit status: 0 written; 2 a bad pattern file, or an output file that
// could not be written or is refused (then none is written).
#include <ostream>
#include <string>
#include <vector>

#include "contour/coverage.h"
#include "maps/outputs.h"
#include "terrain/haat.h"

namespace rarovar::cli {

using contour::CoverageRequest;

struct CoverageSettings {
    CoverageRequest request;        // its pattern read by the run from pattern_file
    std::string pattern_file;       // "" for none
    double frequency_mhz = 0.0;     // for the summary and the caption
    double rx_height_m = 0.0;       // the model's, for the legend
    std::vector<double> levels;     // --field: the contours to trace, dBu
    // With `curves`, each level's contour by this curve family too, with
    // the HAAT along each radial from the terrain by `haat_rule`.
    bool curves = false;
    rarovar::Curve curve = rarovar::Curve::F50_50;
    terrain::HaatRule haat_rule;
    rarovar::maps::MapOutputs maps;
};

int run_coverage(CoverageSettings settings, std::ostream& out, std::ostream& err);

}  // namespace rarovar::cli
