#pragma once
// Checks of a set of tables as the program will read them: the published
// figures through the engine, order, the free-space bound, F(50,10) and
// F(50,90) against F(50,50), smoothness, and the reach of a station
// against power and height.
#include <string>
#include <vector>

#include "tools/curvegen/build.h"
#include "tools/curvegen/inputs.h"

namespace curvegen {

struct FigureCheck {
    Reference ref;
    double answer;  // km for a distance figure, dBu for a field figure
    bool met;
};

struct Checks {
    std::vector<FigureCheck> figures;
    int order_faults = 0;          // values that do not fall with distance or fall with height
    double free_space_margin = 0;  // least FS - F over the tables and the surface, dB
    double f90_excess_near = 0;    // largest F(50,90) - F(50,50) from 15 to 32 km, dB
    double f90_excess_far = 0;     // the same from 32 to 300 km
    double f10_margin = 0;         // least F(50,10) - F(50,50) from 32 km on, dB
    // The greatest amount by which the F(50,10) table lies below the
    // F(50,50) table, from 15 to 500 km, before the engine's bound; where.
    double f10_below = 0;
    std::string f10_below_where;
    // Bends of each table along log-distance and log-height (see bends()).
    double bend_distance[6] = {}, zigzag_distance[6] = {};
    double bend_height[6] = {}, zigzag_height[6] = {};
    int reach_faults = 0;            // a station reaching less far with more power or height
    double reach_roughness = 0;      // largest second difference of log-distance against log-ERP
    std::vector<std::string> lines;  // readable summary
};

// "F(50,50)", "F(50,10)" or "F(50,90)".
const char* curve_name(int curve);
// One line of a figure with the engine's answer.
std::string figure_line(const Reference& r, double answer);

// Loads all six tables into the engine and runs every check.
Checks run_checks(const TableSet& tables, const Inputs& inputs);

// The curves as the engine reads them with the six tables loaded, swept
// over every band, heights from 30 to 1600 m (`heights` steps and every
// grid height) and distances from 1.5 to 500 km (steps of `step_km`, and
// just before and after every grid line and the 15 km switch): how often
// a curve rises with distance, or F(50,10) lies below F(50,50) or F(50,90)
// above it, by more than CURVE_FAULT_DB, and the worst case.
constexpr double CURVE_FAULT_DB = 0.005;
struct CurveFaults {
    long rises = 0, inversions = 0;
    double worst = 0;   // dB
    std::string where;  // the worst one
};
CurveFaults curve_faults(const TableSet& tables, double step_km, int heights);

// The bend of a sampled curve y(x) at each inner point: the change of slope
// across the point times the width it stands for, in the units of y (for a
// straight line 0; rounding to 0.1 alone gives up to about 0.2). `largest`
// is the largest bend; `zigzag` the largest bend that is followed by one of
// the other sign, the smaller of the two: a ripple.
struct Bends {
    double largest = 0, zigzag = 0;
};
Bends bends(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace curvegen
