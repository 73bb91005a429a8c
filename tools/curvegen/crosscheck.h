#pragma once
// Leave-one-out cross-check of the reconstruction: each figure (or each
// group of figures from one source, as a whole) is left out of the inputs,
// the tables are built again without it, and the engine's answer for it is
// compared with the published distance. This measures how the tables do on
// figures they did not see.
#include <string>
#include <vector>

#include "tools/curvegen/inputs.h"

namespace curvegen {

struct Prediction {
    Reference ref;
    double predicted;  // km, from tables built without the figure's group
    double error_km() const { return predicted - ref.distance; }
    double error_share() const { return error_km() / ref.distance; }
};

// Every distance figure of the inputs, predicted with its group left out.
// The builds run in up to `jobs` processes at once.
std::vector<Prediction> cross_check(const Inputs& inputs, int jobs);

// The table of predictions, one line each, then the worst and the median
// absolute error (in % of the distance) of the FM and of the TV figures.
std::vector<std::string> cross_check_report(const std::vector<Prediction>& rows);

}  // namespace curvegen
