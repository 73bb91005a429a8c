#pragma once
// Checks of a set of tables as the program will read them: the published
// figures through DELKOR, order, the free-space bound, F(50,10) against
// F(50,50), smoothness, and the reach of a station against power and height.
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
    int order_faults = 0;           // values that do not fall with distance or fall with height
    double free_space_margin = 0;   // least FS - F over the tables and the surface, dB
    double f10_margin = 0;          // least F(50,10) - F(50,50) from 32 km on, dB
    double ripple_distance[6] = {};  // largest miss of a local quadratic in log-distance, dB
    double ripple_height[6] = {};    // the same in log-height
    int reach_faults = 0;           // a station reaching less far with more power or height
    double reach_roughness = 0;     // largest second difference of log-distance against log-ERP
    std::vector<std::string> lines;  // readable summary
};

// Loads all six tables into the engine and runs every check.
Checks run_checks(const TableSet& tables, const Inputs& inputs);

// The largest distance from a quadratic least-squares fit of y against x
// over every run of five neighbouring points.
double local_quadratic_ripple(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace curvegen
