#include "tools/curvegen/rows.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/curvegen/build.h"
#include "tools/curvegen/report.h"
#include "tools/curvegen/shape.h"

namespace curvegen {

namespace {

const char* const NAMES[NTABLES] = {"LOVHF50", "LOVHF10", "HIVHF50", "HIVHF10", "UHF50", "UHF10"};
const char* const DESCRIPTIONS[NTABLES] = {
    "F(50,50), low VHF and FM (channels 2 to 6, 200 to 300)",
    "F(50,10), low VHF and FM (channels 2 to 6, 200 to 300)",
    "F(50,50), high VHF (channels 7 to 13)",
    "F(50,10), high VHF (channels 7 to 13)",
    "F(50,50), UHF (channels 14 to 83)",
    "F(50,10), UHF (channels 14 to 83)",
};

// The integrals of the low band's slope beyond ten miles are taken by
// Simpson's rule with this many panels per grid interval: enough that the
// rounded table does not depend on it.
constexpr int SIMPSON_PANELS = 64;
// The narrowest horizon step the shape may take, in decades: narrower, and
// the curve would bend at one distance as if it had a corner.
constexpr double MIN_STEP_WIDTH = 0.02;
// The column's own slope at ten miles fades out over this many decades.
constexpr double FADE = 0.1;

// The time-variability term's bounds: its rise is spread over at least
// 5 km (shorter, it is a step at ten miles) and levels off no more gently
// than n = 0.5 allows (below that the rise never reaches its level).
constexpr double TIME_VARIABILITY_L_MIN = 5.0;
constexpr double TIME_VARIABILITY_N_MIN = 0.5;

}  // namespace

const char* table_name(int id) { return NAMES[id]; }
const char* table_description(int id) { return DESCRIPTIONS[id]; }
int table_curve(int id) { return id % 2; }
int table_band(int id) { return id / 2; }
int table_rows(int id) { return table_curve(id) == 0 ? 25 : 30; }

Grids make_grids() {
    Grids g{distance_grid50(), distance_grid10(), height_grid(), {}, {}, {}};
    for (double d : g.d50) g.u50.push_back(std::log10(d));
    for (double d : g.d10) g.u10.push_back(std::log10(d));
    for (double h : g.h) g.v.push_back(std::log10(h));
    return g;
}

const RowValues& printed_row(const Inputs& in, int table, int row) {
    const PrintedRow* r = in.row(NAMES[table], row);
    if (!r) throw std::runtime_error(format("no printed row %d of %s", row, NAMES[table]));
    return r->values;
}

std::vector<bool> cells_of_rows(int R, std::initializer_list<int> rows) {
    std::vector<bool> f(R * NH, false);
    for (int i : rows) {
        for (int j = 0; j < NH; ++j) f[i * NH + j] = true;
    }
    return f;
}

void set_row(std::vector<double>& F, int i, const RowValues& row) {
    for (int j = 0; j < NH; ++j) F[i * NH + j] = row[j];
}

StoredTable to_float(const std::vector<double>& field) {
    StoredTable t(field.size());
    for (size_t c = 0; c < field.size(); ++c) t[c] = static_cast<float>(field[c]);
    return t;
}

StoredTable tenths_to_float(const std::vector<int>& tenths) {
    StoredTable t(tenths.size());
    for (size_t c = 0; c < tenths.size(); ++c) t[c] = static_cast<float>(tenths[c] / 10.0);
    return t;
}

std::vector<double> loss_to_field(const std::vector<double>& d, const std::vector<double>& A) {
    std::vector<double> F(A.size());
    for (size_t c = 0; c < A.size(); ++c) F[c] = free_space(d[c / NH]) - A[c];
    return F;
}

std::vector<int> round_tenths(const std::vector<double>& F) {
    std::vector<int> t(F.size());
    for (size_t c = 0; c < F.size(); ++c) t[c] = static_cast<int>(std::lround(F[c] * 10.0));
    return t;
}

std::vector<double> low50_loss(const Grids& g, const RowValues& r1, const RowValues& r6, const RowValues& r25,
                               const FarShape& shape, std::vector<std::string>* log) {
    const int R = static_cast<int>(g.d50.size());
    std::vector<double> A(R * NH);
    const double d1 = g.d50[ONE_MILE_ROW], d6 = g.d50[TEN_MILE_ROW], d25 = g.d50[R - 1];
    const double u6 = g.u50[TEN_MILE_ROW];
    const double width = std::max(MIN_STEP_WIDTH, shape.e[2]);
    // Beyond ten miles the near-station slope is taken from the transition
    // with a break distance smooth in height (a straight line in log-log
    // fitted to the columns' own break distances), so that differences of
    // a tenth of a dB in the printed rows do not set the shape of the whole
    // curve; the column's own slope at ten miles fades out within a few
    // tenths of a decade, keeping the curve free of a kink there.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int nfit = 0;
    for (int j = 0; j < NH; ++j) {
        const NearLoss near(d1, free_space(d1) - r1[j], d6, free_space(d6) - r6[j]);
        if (near.straight) continue;
        sx += g.v[j];
        sy += std::log10(near.db);
        sxx += g.v[j] * g.v[j];
        sxy += g.v[j] * std::log10(near.db);
        ++nfit;
    }
    const double kslope = nfit > 1 ? (nfit * sxy - sx * sy) / (nfit * sxx - sx * sx) : 1.0;
    const double kcept = nfit > 0 ? (sy - kslope * sx) / nfit : 0.0;
    auto smooth_slope = [&](int j, double d) {
        const double db = std::pow(10.0, kcept + kslope * g.v[j]);
        const double x2 = (d / db) * (d / db);
        return 20.0 * x2 / (1 + x2);
    };
    for (int j = 0; j < NH; ++j) {
        const double a1 = free_space(d1) - r1[j];
        const double a6 = free_space(d6) - r6[j];
        const double a25 = free_space(d25) - r25[j];
        const NearLoss near(d1, a1, d6, a6);
        for (int i = 0; i <= TEN_MILE_ROW; ++i) A[i * NH + j] = near(g.d50[i]);
        A[ONE_MILE_ROW * NH + j] = a1;
        A[TEN_MILE_ROW * NH + j] = a6;
        const double uh = std::log10(shape.e[0] * (std::pow(g.h[j], shape.e[3]) + shape.e[1]));
        const double S0 = 1.0 / (1.0 + std::exp(-(u6 - uh) / width));
        auto step = [&](double u) {
            const double S = 1.0 / (1.0 + std::exp(-(u - uh) / width));
            return (S - S0) / (1.0 - S0);
        };
        // The integrals of s (1 - S) and of S from ten miles to each row.
        std::vector<double> Is(R, 0.0), IS(R, 0.0);
        for (int i = TEN_MILE_ROW + 1; i < R; ++i) {
            const double ua = g.u50[i - 1], ub = g.u50[i];
            const double hh = (ub - ua) / SIMPSON_PANELS;
            double sum_s = 0, sum_S = 0;
            for (int k = 0; k <= SIMPSON_PANELS; ++k) {
                const double u = ua + k * hh;
                const double wk = (k == 0 || k == SIMPSON_PANELS) ? 1.0 : (k % 2 ? 4.0 : 2.0);
                const double S = step(u);
                const double own = near.slope_per_decade(d6) - smooth_slope(j, d6);
                const double slope = smooth_slope(j, std::pow(10.0, u)) + own * std::exp(-(u - u6) / FADE);
                sum_s += wk * slope * (1.0 - S);
                sum_S += wk * S;
            }
            Is[i] = Is[i - 1] + sum_s * hh / 3.0;
            IS[i] = IS[i - 1] + sum_S * hh / 3.0;
        }
        const double P = (a25 - a6 - Is[R - 1]) / IS[R - 1];
        for (int i = TEN_MILE_ROW + 1; i < R; ++i) A[i * NH + j] = a6 + Is[i] + P * IS[i];
        A[(R - 1) * NH + j] = a25;
        if (log) {
            log->push_back(format(
                "  %7.2f m: break %s, horizon step at %6.1f km, long-path slope "
                "%5.1f dB/decade",
                g.h[j], near.straight ? "    none" : format("%5.1f km", near.db).c_str(), std::pow(10.0, uh), P));
        }
    }
    return A;
}

std::vector<double> band50_from_low(const Grids& g, const std::vector<double>& low50, const RowValues& r1,
                                    const RowValues& r6, const RowValues& r25, const RowValues& lo1,
                                    const RowValues& lo6, const RowValues& lo25) {
    const int R = static_cast<int>(g.d50.size());
    const int T = TEN_MILE_ROW, O = ONE_MILE_ROW;
    std::vector<double> F(R * NH);
    for (int j = 0; j < NH; ++j) {
        const MonotoneCubic diff({g.u50[O], g.u50[T], g.u50[R - 1]},
                                 {r1[j] - lo1[j], r6[j] - lo6[j], r25[j] - lo25[j]});
        // Its loss below free space is at least the low band's times the
        // smaller of the ratios its printed 1- and 10-mile rows show, so the
        // difference curve cannot lift it towards free space beyond them.
        const double kept = std::min((free_space(g.d50[O]) - r1[j]) / (free_space(g.d50[O]) - lo1[j]),
                                     (free_space(g.d50[T]) - r6[j]) / (free_space(g.d50[T]) - lo6[j]));
        for (int i = 0; i < R; ++i) {
            const double fs = free_space(g.d50[i]);
            F[i * NH + j] = std::min(low50[i * NH + j] + diff(g.u50[i]), fs - kept * (fs - low50[i * NH + j]));
        }
    }
    // The field never falls as the antenna rises.
    for (int i = 0; i < R; ++i) {
        for (int j = 1; j < NH; ++j) F[i * NH + j] = std::max(F[i * NH + j], F[i * NH + j - 1]);
    }
    set_row(F, O, r1);
    set_row(F, T, r6);
    set_row(F, R - 1, r25);
    return F;
}

namespace {

// The F(50,50) field of a band on the F(50,10) distances: the smooth table
// up to 200 miles, then straight on in dB against km with the slope of the
// table's end, the way the field of long paths falls.
std::vector<double> field50_on_grid10(const Grids& g, const std::vector<double>& F50) {
    const int R50 = static_cast<int>(g.d50.size()), R10 = static_cast<int>(g.d10.size());
    std::vector<double> F(R10 * NH);
    const double step = g.d50[R50 - 1] - g.d50[R50 - 2];
    for (int j = 0; j < NH; ++j) {
        auto f50 = [&](int i) { return F50[i * NH + j]; };
        // The slope at the last row, by the three-point one-sided difference.
        const double slope = (3 * f50(R50 - 1) - 4 * f50(R50 - 2) + f50(R50 - 3)) / (2 * step);
        for (int i = 0; i < R10; ++i) {
            if (i + TEN_MILE_ROW < R50) {
                F[i * NH + j] = f50(i + TEN_MILE_ROW);
            } else {
                F[i * NH + j] = f50(R50 - 1) + slope * (g.d10[i] - g.d50[R50 - 1]);
            }
        }
    }
    return F;
}

}  // namespace

std::vector<double> field10(const Grids& g, const RowValues& r1, const RowValues& r30,
                            const std::vector<double>& field50, const std::vector<double>& b) {
    const int R10 = static_cast<int>(g.d10.size());
    const double span10 = g.u10[R10 - 1] - g.u10[0];
    const double spanv = g.v[NH - 1] - g.v[0];
    auto tau = [&](int i) { return (g.u10[i] - g.u10[0]) / span10; };
    auto w = [&](int j) { return (g.v[j] - g.v[0]) / spanv; };
    const std::vector<double> F50 = field50_on_grid10(g, field50);
    std::vector<double> F(R10 * NH);
    const double L = std::max(TIME_VARIABILITY_L_MIN, b[2]);
    const double n = std::min(TIME_VARIABILITY_N_MAX, std::max(TIME_VARIABILITY_N_MIN, b[3]));
    for (int j = 0; j < NH; ++j) {
        const double V16 = r1[j] - F50[j];
        const double V482 = r30[j] - F50[(R10 - 1) * NH + j];
        const double level = b[0] + b[1] * w(j);
        auto rise = [&](double d) {
            const double x = (d - g.d10[0]) / L;
            return level * x / std::pow(1.0 + std::pow(x, n), 1.0 / n);
        };
        const double end = rise(g.d10[R10 - 1]);
        for (int i = 0; i < R10; ++i) {
            F[i * NH + j] = F50[i * NH + j] + V16 + rise(g.d10[i]) + (V482 - V16 - end) * std::pow(tau(i), 4);
        }
    }
    set_row(F, 0, r1);
    set_row(F, R10 - 1, r30);
    return F;
}

}  // namespace curvegen
