#include "tools/curvegen/figures.h"

#include <algorithm>
#include <cmath>

namespace curvegen {

namespace {

// A field figure's value may miss by this much in the fits (it is met when
// the answer rounds to its two decimals).
constexpr double FIELD_TARGET_TOL_DB = 0.003;
// A distance figure's target may miss by this share of its tolerance: the
// rest is left for the rounding to tenths of a dB that follows.
constexpr double DISTANCE_TARGET_SHARE = 0.8;
// The slope of the surface at a figure is taken over a kilometre centred
// on its distance.
constexpr float SLOPE_HALF_SPAN_KM = 0.5f;

// The search over the decimals aims inside these margins: a field answer
// within 0.002 dB, counted at 200 per dB beyond it (one per half unit of
// its last decimal), and a distance within 0.6 of its tolerance, counted in
// tolerances beyond it.
constexpr double FIELD_MARGIN_DB = 0.002;
constexpr double FIELD_MISS_PER_DB = 200.0;
constexpr double DISTANCE_MARGIN_SHARE = 0.6;

}  // namespace

FiguresByTable sort_figures(const std::vector<Reference>& refs) {
    FiguresByTable out;
    for (const Reference& r : refs) {
        const bool near = r.distance < F10_FROM_F50_BELOW_KM;
        if (r.band() != 0) out.band[r.band()].push_back(r);
        else if (r.curve == CURVE_F50 || (r.curve == CURVE_F10 && near)) out.low50.push_back(r);
        else if (r.curve == CURVE_F10) out.low10.push_back(r);
        else out.band[0].push_back(r);
    }
    return out;
}

Target target_of(const Reference& r, const std::function<float(float, float)>& value) {
    Target t{static_cast<float>(r.distance), static_cast<float>(std::min(r.haat, MAX_HAAT_M)),
             static_cast<float>(r.field) - power_db(r.erp), FIELD_TARGET_TOL_DB};
    if (!r.is_field) {
        const float f0 = value(t.d - SLOPE_HALF_SPAN_KM, t.h);
        const float f1 = value(t.d + SLOPE_HALF_SPAN_KM, t.h);
        t.tol = DISTANCE_TARGET_SHARE * r.tolerance() * std::fabs(f1 - f0);
    }
    return t;
}

int interval(const std::vector<double>& x, double value) {
    int k = 0;
    while (k + 2 < static_cast<int>(x.size()) && x[k + 1] <= value) ++k;
    return k;
}

std::vector<Figure> figures_of(const std::vector<Reference>& refs, const Grids& g) {
    std::vector<Figure> figs;
    for (const Reference& r : refs) {
        Figure f{r, {}};
        const int band = r.band();
        const int col = interval(g.h, std::min(r.haat, MAX_HAAT_M));
        const bool near = r.distance < F10_FROM_F50_BELOW_KM;
        if (r.curve != CURVE_F10 || near) f.corners.push_back({band * 2, interval(g.d50, r.distance) * NH + col});
        if (r.curve != CURVE_F50 && !near) {
            f.corners.push_back({band * 2 + 1, interval(g.d10, r.distance) * NH + col});
        }
        figs.push_back(f);
    }
    return figs;
}

bool within(const Cell& corner, const Cell& cell, int below, int above) {
    if (corner.table != cell.table) return false;
    const int i0 = corner.c / NH, j0 = corner.c % NH, i = cell.c / NH, j = cell.c % NH;
    return i >= i0 - below && i <= i0 + 1 + above && j >= j0 - below && j <= j0 + 1 + above;
}

double miss(const Reference& ref, double answer) {
    if (ref.is_field) return std::max(0.0, std::fabs(answer - ref.field) - FIELD_MARGIN_DB) * FIELD_MISS_PER_DB;
    return std::max(0.0, std::fabs(answer - ref.distance) - DISTANCE_MARGIN_SHARE * ref.tolerance()) / ref.tolerance();
}

}  // namespace curvegen
