#pragma once
// The third step of the reconstruction: the fit. Corrections to the free
// values of a table are made as small in roughness as the targets of the
// figures allow, through the engine's own interpolation, in two stages (a
// smoothing fit, then a local one that meets each figure), and the values
// a figure leans on most are then held at their decimals and the others
// fitted again. A few parameters of a shape are fitted by damped least
// squares.
#include <functional>
#include <string>
#include <vector>

#include "tools/curvegen/figures.h"
#include "tools/curvegen/rows.h"

namespace curvegen {

// The smoothing fit measures bends along height in log10(h + 300 m): like
// log-height for low antennas, where each doubling of height gains about
// as much, and nearer to plain height for tall ones, whose gain per metre
// is steadier far out.
constexpr double HEIGHT_OFFSET = 300.0;
// Weight of the size of a correction against its roughness in the
// smoothing fit, and (much larger) in the local fit, where it makes the
// corrections fade out within a grid line or two of a figure. The local
// one was chosen by the leave-one-out cross-check.
constexpr double RIDGE = 3;
constexpr double LOCAL_RIDGE = 300;

// Roughness: the integral over log-distance u and a height scale v of the
// squared second derivatives of a correction surface, from divided
// differences on the grid, plus `ridge` times its squared size, as a
// quadratic form over the cells that are free to move.
struct Roughness {
    std::vector<int> index;  // cell -> free number, or -1 for a fixed cell
    std::vector<int> cell;   // free number -> cell
    std::vector<double> H;   // n x n

    size_t size() const { return cell.size(); }
    double energy(const std::vector<double>& x) const;
};

// The roughness of corrections on the cells not `fixed` of a table on the
// grid u (log-distance) by v (the height scale).
Roughness make_roughness(const std::vector<double>& u, const std::vector<double>& v, const std::vector<bool>& fixed,
                         double ridge);

// Damped Gauss-Newton for a few parameters: the p that makes the sum of
// squares of residuals(p) least, from the start given. The Jacobian is
// taken with steps of `step`.
std::vector<double> least_squares(std::vector<double> p,
                                  const std::function<std::vector<double>(const std::vector<double>&)>& residuals,
                                  double step);

// What a set of corrections makes of the targets: the values the engine's
// surfaces give at the target points.
using Evaluate = std::function<void(const std::vector<double>& x, std::vector<double>& values)>;

// Two fits in turn, corrections (losses, dB) to the free cells of `smooth`
// (and `local`, which has the same free cells). The first smooths: a
// surface of little roughness that follows the figures without passing
// through each (so one figure cannot bend it far from what its neighbours
// say). The second meets every figure with corrections on top of the first
// that fade out within a few grid lines (a strong pull towards zero), so it
// changes the surface only next to the figures.
std::vector<double> fit_two_stage(const Roughness& smooth, const Roughness& local, const std::vector<Target>& targets,
                                  const Evaluate& eval, std::vector<std::string>& log);

// After the fits: the value a figure's answer leans on most is rounded to
// its decimal first and held there, where a tenth of a dB of it moves the
// answer by more than the figure's tolerance (a figure close to a grid
// line rests almost wholly on the values of that line), and the other free
// values are fitted again around it. What rounding then leaves falls on
// values the figures feel less, which the search over the decimals can
// set right. F is a field table of curve number `curve` (CURVE_F50 on the
// F(50,50) distances, CURVE_F10 on the F(50,10) ones); `fixed` marks the
// cells no fit may move.
std::vector<double> pin_and_refit(std::vector<double> F, const std::vector<bool>& fixed, int curve, const Grids& g,
                                  const std::vector<Target>& targets, std::vector<std::string>& log);

}  // namespace curvegen
