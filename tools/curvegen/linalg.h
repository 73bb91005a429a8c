#pragma once
// Dense linear solve for the fit's small systems.
#include <vector>

namespace curvegen {

// Solves M x = b for a square n x n matrix M held row by row, by Gaussian
// elimination with partial pivoting. Throws std::runtime_error when M is
// singular.
std::vector<double> solve(std::vector<double> M, std::vector<double> b);

}  // namespace curvegen
