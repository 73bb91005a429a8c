#pragma once
// The second step of the reconstruction: the constraints the published
// figures put on the tables. A figure is met through the engine, so it is
// turned into the value a table's surface must take at one point (a
// target, for the fits), into the cells of the tables its answer reads
// (for the search over the decimals), and into a measure of how far an
// answer misses it.
#include <functional>
#include <vector>

#include "engine/limits.h"
#include "tools/curvegen/inputs.h"
#include "tools/curvegen/rows.h"

namespace curvegen {

// The engine reads an F(50,10) figure closer than this from the F(50,50)
// table, and takes a height above this one as this one: the fits read the
// tables as it does.
constexpr double F10_FROM_F50_BELOW_KM = rarovar::F50_10_START_KM;
constexpr double MAX_HAAT_M = rarovar::HAAT_M_MAX;

// The figures by the tables they read: the low band's F(50,50) (with its
// F(50,10) figures closer than 15 km), the low band's F(50,10), and the
// rest of each band (the television exhibits' F(50,90) figures).
struct FiguresByTable {
    std::vector<Reference> low50, low10, band[3];
};
FiguresByTable sort_figures(const std::vector<Reference>& refs);

// A point the fitted surface must pass through: the value T at (d, h) of
// what a figure reads (dBu for 1 kW: one table's surface, or 2 F(50,50) -
// F(50,10) for an F(50,90) figure).
struct Target {
    float d, h, T;
    double tol;  // how far the value may miss T before the figure is lost, dB
};

// A figure's target: its field for 1 kW at its distance, and how far the
// value may miss it. For a distance figure that follows from the slope of
// `value` (the surface the figure reads, in dBu at km and m) there; a
// field figure has a fixed allowance.
Target target_of(const Reference& r, const std::function<float(float, float)>& value);

// A cell of one of the six tables.
struct Cell {
    int table, c;
};

// Where a figure reads the tables: the lower corner of its grid cell in
// each table it reads.
struct Figure {
    Reference ref;
    std::vector<Cell> corners;  // c = row * NH + column of the lower corner
};
std::vector<Figure> figures_of(const std::vector<Reference>& refs, const Grids& g);

// The grid interval [x[k], x[k + 1]] that holds value, the end intervals
// for a value beyond the grid.
int interval(const std::vector<double>& x, double value);

// The cell lies in the same table as the corner, within `below` grid lines
// before the corner's grid cell and `above` after it.
bool within(const Cell& corner, const Cell& cell, int below, int above);

// How far an answer misses its figure beyond a margin that keeps it off
// the edge of its tolerance: 0 when met with the margin.
double miss(const Reference& ref, double answer);

}  // namespace curvegen
