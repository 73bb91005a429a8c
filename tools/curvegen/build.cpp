#include "tools/curvegen/build.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include "tools/curvegen/linalg.h"
#include "tools/curvegen/probe.h"
#include "tools/curvegen/shape.h"

namespace curvegen {

namespace {

constexpr int NH = 13;
// Weight of the size of a correction against its roughness.
constexpr double RIDGE = 3;
const char* const NAMES[NTABLES] = {"LOVHF50", "LOVHF10", "HIVHF50", "HIVHF10", "UHF50", "UHF10"};
const char* const DESCRIPTIONS[NTABLES] = {
    "F(50,50), low VHF and FM (channels 2 to 6, 200 to 300)",
    "F(50,10), low VHF and FM (channels 2 to 6, 200 to 300)",
    "F(50,50), high VHF (channels 7 to 13)",
    "F(50,10), high VHF (channels 7 to 13)",
    "F(50,50), UHF (channels 14 to 83)",
    "F(50,10), UHF (channels 14 to 83)",
};

std::string format(const char* f, ...) {
    char buf[512];
    va_list args;
    va_start(args, f);
    std::vsnprintf(buf, sizeof buf, f, args);
    va_end(args);
    return buf;
}

struct Grids {
    std::vector<double> d50, d10, h, u50, u10, v;
};

Grids make_grids() {
    Grids g{distance_grid50(), distance_grid10(), height_grid(), {}, {}, {}};
    for (double d : g.d50) g.u50.push_back(std::log10(d));
    for (double d : g.d10) g.u10.push_back(std::log10(d));
    for (double h : g.h) g.v.push_back(std::log10(h));
    return g;
}

const std::array<double, 13>& printed_row(const Inputs& in, int table, int row) {
    const PrintedRow* r = in.row(NAMES[table], row);
    if (!r) throw std::runtime_error(format("no printed row %d of %s", row, NAMES[table]));
    return r->values;
}

// ---------------------------------------------------------------------------
// Roughness: the integral over log-distance and log-height of the squared
// second derivatives of a correction surface, from divided differences on
// the grid, as a quadratic form over the cells that are free to move.

struct Roughness {
    std::vector<int> index;  // cell -> free number, or -1 for a fixed cell
    std::vector<int> cell;   // free number -> cell
    std::vector<double> H;   // n x n

    size_t size() const { return cell.size(); }
    double energy(const std::vector<double>& x) const {
        const size_t n = size();
        double e = 0;
        for (size_t a = 0; a < n; ++a) {
            double s = 0;
            for (size_t b = 0; b < n; ++b) s += H[a * n + b] * x[b];
            e += x[a] * s;
        }
        return e;
    }
};

// Weights of the second divided difference at interior point k of a grid.
void second_difference(const std::vector<double>& x, int k, double c[3]) {
    const double span = x[k + 1] - x[k - 1];
    c[0] = 2.0 / ((x[k] - x[k - 1]) * span);
    c[2] = 2.0 / ((x[k + 1] - x[k]) * span);
    c[1] = -(c[0] + c[2]);
}

// Half the span of the two intervals next to point k: its share of the
// integral.
double share(const std::vector<double>& x, int k) {
    const int last = static_cast<int>(x.size()) - 1;
    const double left = k > 0 ? x[k] - x[k - 1] : 0.0;
    const double right = k < last ? x[k + 1] - x[k] : 0.0;
    return 0.5 * (left + right);
}

Roughness make_roughness(const std::vector<double>& u, const std::vector<double>& v,
                         const std::vector<bool>& fixed, double wu, double wv, double ridge) {
    const int R = static_cast<int>(u.size());
    Roughness q;
    q.index.assign(R * NH, -1);
    for (int c = 0; c < R * NH; ++c) {
        if (!fixed[c]) {
            q.index[c] = static_cast<int>(q.cell.size());
            q.cell.push_back(c);
        }
    }
    const size_t n = q.size();
    q.H.assign(n * n, 0.0);
    auto add = [&](const int cells[3], const double c[3], double w) {
        for (int a = 0; a < 3; ++a) {
            const int fa = q.index[cells[a]];
            if (fa < 0) continue;
            for (int b = 0; b < 3; ++b) {
                const int fb = q.index[cells[b]];
                if (fb >= 0) q.H[fa * n + fb] += w * c[a] * c[b];
            }
        }
    };
    double c[3];
    for (int i = 1; i + 1 < R; ++i) {
        second_difference(u, i, c);
        for (int j = 0; j < NH; ++j) {
            const int cells[3] = {(i - 1) * NH + j, i * NH + j, (i + 1) * NH + j};
            add(cells, c, wu * share(u, i) * share(v, j));
        }
    }
    for (int j = 1; j + 1 < NH; ++j) {
        second_difference(v, j, c);
        for (int i = 0; i < R; ++i) {
            const int cells[3] = {i * NH + j - 1, i * NH + j, i * NH + j + 1};
            add(cells, c, wv * share(u, i) * share(v, j));
        }
    }
    for (size_t a = 0; a < n; ++a) {
        const int i = q.cell[a] / NH, j = q.cell[a] % NH;
        q.H[a * n + a] += ridge * share(u, i) * share(v, j);
    }
    return q;
}

// ---------------------------------------------------------------------------
// The shape of the low-band F(50,50) curves before the fit, as loss below
// free space A(d, h) = FS(d) - F(d, h), with u = log10(d).
//
// Up to the ten-mile row each height follows the near-station transition
// (free space, then the plane-earth 40 dB per decade of field). Beyond it
// the slope of A in log-distance keeps following that transition until the
// path nears the radio horizon, where it rises smoothly to a steady long-
// path rate P:
//   dA/du = s(u) + (P - s(u)) S(u),
// s the near-station slope, S a logistic step centred on the horizon
// distance e0 (sqrt(h) + e1) km (the radio horizon of an antenna h metres
// high grows as the square root of h; e1 holds what does not grow with it)
// with a width of e2 decades, shifted to start from 0 at ten miles so the
// curve has no kink there. P follows from the printed last row. e0, e1 and
// e2 are fitted to the published figures.

struct FarShape {
    double e[3];  // horizon e0 (sqrt(h) + e1) km, step width e2 decades
};

constexpr int NSHAPE = 3;

std::vector<double> prior_low50(const Grids& g, const std::array<double, 13>& r1,
                                const std::array<double, 13>& r6, const std::array<double, 13>& r25,
                                const FarShape& shape, std::vector<std::string>* log) {
    const int R = static_cast<int>(g.d50.size());
    std::vector<double> A(R * NH);
    const double d1 = g.d50[0], d6 = g.d50[5], d25 = g.d50[R - 1];
    const double u6 = g.u50[5];
    const double width = std::max(0.02, shape.e[2]);
    constexpr int SUB = 64;  // Simpson panels per grid interval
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
    constexpr double FADE = 0.1;  // decades
    for (int j = 0; j < NH; ++j) {
        const double a1 = free_space(d1) - r1[j];
        const double a6 = free_space(d6) - r6[j];
        const double a25 = free_space(d25) - r25[j];
        const NearLoss near(d1, a1, d6, a6);
        for (int i = 0; i <= 5; ++i) A[i * NH + j] = near(g.d50[i]);
        A[0 * NH + j] = a1;
        A[5 * NH + j] = a6;
        const double uh = std::log10(shape.e[0] * (std::sqrt(g.h[j]) + shape.e[1]));
        const double S0 = 1.0 / (1.0 + std::exp(-(u6 - uh) / width));
        auto step = [&](double u) {
            const double S = 1.0 / (1.0 + std::exp(-(u - uh) / width));
            return (S - S0) / (1.0 - S0);
        };
        // The integrals of s (1 - S) and of S from ten miles to each row.
        std::vector<double> Is(R, 0.0), IS(R, 0.0);
        for (int i = 6; i < R; ++i) {
            const double ua = g.u50[i - 1], ub = g.u50[i];
            const double hh = (ub - ua) / SUB;
            double sum_s = 0, sum_S = 0;
            for (int k = 0; k <= SUB; ++k) {
                const double u = ua + k * hh;
                const double wk = (k == 0 || k == SUB) ? 1.0 : (k % 2 ? 4.0 : 2.0);
                const double S = step(u);
                const double own = near.slope_per_decade(d6) - smooth_slope(j, d6);
                const double slope =
                    smooth_slope(j, std::pow(10.0, u)) + own * std::exp(-(u - u6) / FADE);
                sum_s += wk * slope * (1.0 - S);
                sum_S += wk * S;
            }
            Is[i] = Is[i - 1] + sum_s * hh / 3.0;
            IS[i] = IS[i - 1] + sum_S * hh / 3.0;
        }
        const double P = (a25 - a6 - Is[R - 1]) / IS[R - 1];
        for (int i = 6; i < R; ++i) A[i * NH + j] = a6 + Is[i] + P * IS[i];
        A[(R - 1) * NH + j] = a25;
        if (log) {
            log->push_back(
                format("  %7.2f m: break %s, horizon step at %6.1f km, long-path slope "
                       "%5.1f dB/decade",
                       g.h[j], near.straight ? "    none" : format("%5.1f km", near.db).c_str(),
                       std::pow(10.0, uh), P));
        }
    }
    return A;
}

// ---------------------------------------------------------------------------
// Tables in three forms: loss A in double, field in float as the engine
// holds it, and field in tenths of a dB as committed.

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

// A point the fitted surface must pass through: field T (dBu for 1 kW) at
// (d, h).
struct Target {
    float d, h, T;
    double tol;  // how far the field may miss T before the figure is lost, dB
};

constexpr double TARGET_WEIGHT = 100.0;

// A distance figure allows the field to miss by what 0.04 km of distance
// changes (a little less than the 0.05 km of rounding, for a margin); a
// field figure by 0.003 dB.
Target target_of(const Reference& r, int curve, const StoredTable& shape) {
    Target t{static_cast<float>(r.distance), static_cast<float>(r.haat),
             static_cast<float>(r.field) - power_db(r.erp), 0.003};
    if (!r.is_field) {
        const float f0 = read_surface(curve, shape, t.d - 0.5f, t.h);
        const float f1 = read_surface(curve, shape, t.d + 0.5f, t.h);
        t.tol = 0.04 * std::fabs(f1 - f0);
    }
    return t;
}

// ---------------------------------------------------------------------------
// The smooth fit: corrections x to the loss of the free cells, as small in
// roughness as the targets allow. The surface is the engine's, so the
// targets are met through ITPLBV itself; its slope estimates make the
// surface slightly non-linear in the table values, hence a few
// Gauss-Newton steps, each solving the constrained least-roughness problem
// for the linearised targets.

std::vector<double> fit_corrections(int curve, const std::vector<double>& d,
                                    const std::vector<double>& P, const Roughness& q,
                                    const std::vector<Target>& targets,
                                    std::vector<std::string>& log) {
    const size_t n = q.size(), K = targets.size();
    std::vector<float> U(K), V(K), W0(K), W1(K);
    for (size_t k = 0; k < K; ++k) {
        U[k] = targets[k].d;
        V[k] = targets[k].h;
    }
    auto surface_with = [&](const std::vector<double>& corr) {
        std::vector<double> A = P;
        for (size_t a = 0; a < n; ++a) A[q.cell[a]] += corr[a];
        return to_float(loss_to_field(d, A));
    };
    auto objective = [&](const std::vector<double>& corr, std::vector<double>& r) {
        const StoredTable T = surface_with(corr);
        read_surface(curve, T, static_cast<int>(K), U.data(), V.data(), W1.data());
        double e = q.energy(corr);
        for (size_t k = 0; k < K; ++k) {
            r[k] = W1[k] - targets[k].T;
            e += TARGET_WEIGHT * (r[k] / targets[k].tol) * (r[k] / targets[k].tol);
        }
        return e;
    };
    std::vector<double> x(n, 0.0), r(K);
    double e = objective(x, r);
    constexpr double STEP = 0.05;
    double lambda = 1e-3;
    for (int iteration = 0; iteration < 40; ++iteration) {
        double worst = 0;
        for (size_t k = 0; k < K; ++k) worst = std::max(worst, std::fabs(r[k]) / targets[k].tol);
        log.push_back(format("  step %d: objective %.3f, largest miss %.3f of its tolerance",
                             iteration, e, worst));
        // J(k, a): change of the surface at target k per dB of loss added
        // to free cell a.
        StoredTable T = surface_with(x);
        read_surface(curve, T, static_cast<int>(K), U.data(), V.data(), W0.data());
        std::vector<double> J(K * n);
        for (size_t a = 0; a < n; ++a) {
            const int c = q.cell[a];
            const float keep = T[c];
            T[c] = static_cast<float>(keep - STEP);
            read_surface(curve, T, static_cast<int>(K), U.data(), V.data(), W1.data());
            T[c] = keep;
            for (size_t k = 0; k < K; ++k) J[k * n + a] = (W1[k] - W0[k]) / STEP;
        }
        bool improved = false;
        for (int tries = 0; tries < 12 && !improved; ++tries) {
            // (H + w J'DJ + lambda diag) x' = w J'D (J x - r) + lambda diag x
            std::vector<double> M(q.H), rhs(n, 0.0);
            for (size_t k = 0; k < K; ++k) {
                const double wk = TARGET_WEIGHT / (targets[k].tol * targets[k].tol);
                double jx = 0;
                for (size_t a = 0; a < n; ++a) jx += J[k * n + a] * x[a];
                const double want = jx - r[k];
                for (size_t a = 0; a < n; ++a) {
                    const double ja = J[k * n + a];
                    if (ja == 0.0) continue;
                    rhs[a] += wk * ja * want;
                    for (size_t b = 0; b < n; ++b) M[a * n + b] += wk * ja * J[k * n + b];
                }
            }
            for (size_t a = 0; a < n; ++a) {
                const double damp = lambda * M[a * n + a];
                M[a * n + a] += damp;
                rhs[a] += damp * x[a];
            }
            const std::vector<double> trial = solve(M, rhs);
            std::vector<double> rt(K);
            const double et = objective(trial, rt);
            if (et < e) {
                x = trial;
                r = rt;
                improved = std::fabs(e - et) > 1e-6 * e;
                e = et;
                lambda *= 0.3;
                if (!improved) break;
            } else {
                lambda *= 10.0;
            }
        }
        if (!improved) break;
    }
    for (size_t k = 0; k < K; ++k) {
        log.push_back(format("    %7.2f km %7.2f m: miss %+.4f dB, %+.2f of its tolerance", U[k],
                             V[k], r[k], r[k] / targets[k].tol));
    }
    return x;
}

// ---------------------------------------------------------------------------
// The discrete search: the committed values are decimals with one digit, so
// after rounding, single values near the reference points are moved by
// 0.1 dB while that brings the engine's answers closer to the published
// figures (with a margin, so the rounding of the answer is not on a knife
// edge), and then while it makes the table smoother without losing a
// figure. Moves that would break the order of the table are refused.

struct Figure {
    Reference ref;
    int row, col;  // the grid cell of the figure (lower corners)
};

double miss(const Reference& ref, double answer) {
    if (ref.is_field) return std::max(0.0, std::fabs(answer - ref.field) - 0.002) * 10.0;
    return std::max(0.0, std::fabs(answer - ref.distance) - 0.03);
}

int interval(const std::vector<double>& x, double value) {
    int k = 0;
    while (k + 2 < static_cast<int>(x.size()) && x[k + 1] <= value) ++k;
    return k;
}

bool order_holds(const std::vector<int>& t, int R, const std::vector<double>& d, int c) {
    const int i = c / NH, j = c % NH;
    auto at = [&](int ii, int jj) { return t[ii * NH + jj]; };
    if (i > 0 && !(at(i, j) < at(i - 1, j))) return false;
    if (i + 1 < R && !(at(i + 1, j) < at(i, j))) return false;
    if (j > 0 && at(i, j) < at(i, j - 1)) return false;
    if (j + 1 < NH && at(i, j + 1) < at(i, j)) return false;
    return at(i, j) / 10.0 < free_space(d[i]);
}

// No value leaves the smooth surface by more than this, so a move can only
// round a value the other way or a tenth beyond.
constexpr double MOVE_LIMIT = 0.2;

void discrete_search(int curve, const std::vector<double>& d, const std::vector<double>& P,
                     const Roughness& q, const std::vector<Reference>& refs,
                     const std::vector<double>& h, const std::vector<double>& smooth,
                     std::vector<int>& t, std::vector<std::string>& log) {
    const int R = static_cast<int>(d.size());
    std::vector<Figure> figs;
    for (const Reference& r : refs) {
        figs.push_back({r, interval(d, r.distance), interval(h, r.haat)});
    }
    const size_t n = q.size();
    auto correction = [&](const std::vector<int>& tt) {
        std::vector<double> x(n);
        for (size_t a = 0; a < n; ++a) {
            const int c = q.cell[a];
            x[a] = free_space(d[c / NH]) - tt[c] / 10.0 - P[c];
        }
        return x;
    };
    auto answers = [&](const std::vector<int>& tt) {
        load_low_band(curve, tenths_to_float(tt));
        std::vector<double> out;
        for (const Figure& f : figs) out.push_back(engine_answer(f.ref));
        return out;
    };
    std::vector<double> ans = answers(t);
    double total_miss = 0;
    for (size_t k = 0; k < figs.size(); ++k) total_miss += miss(figs[k].ref, ans[k]);
    std::vector<double> x = correction(t);
    std::vector<double> Hx(n, 0.0);
    for (size_t a = 0; a < n; ++a) {
        for (size_t b = 0; b < n; ++b) Hx[a] += q.H[a * n + b] * x[b];
    }
    log.push_back(
        format("  after rounding: total miss %.4f, roughness %.4f", total_miss, q.energy(x)));
    // Candidate cells: the free cells within two lines of a figure's cell.
    std::vector<int> candidates;
    for (int c = 0; c < R * NH; ++c) {
        if (q.index[c] < 0) continue;
        const int i = c / NH, j = c % NH;
        for (const Figure& f : figs) {
            if (i >= f.row - 1 && i <= f.row + 2 && j >= f.col - 1 && j <= f.col + 2) {
                candidates.push_back(c);
                break;
            }
        }
    }
    auto near = [](const Figure& f, int c) {
        const int i = c / NH, j = c % NH;
        return i >= f.row - 3 && i <= f.row + 4 && j >= f.col - 3 && j <= f.col + 4;
    };
    // The answers and total miss with t as it stands, recomputing only the
    // figures near the changed cells.
    auto evaluate = [&](std::initializer_list<int> changed, std::vector<double>& trial) {
        load_low_band(curve, tenths_to_float(t));
        trial = ans;
        double m = 0;
        for (size_t k = 0; k < figs.size(); ++k) {
            for (int c : changed) {
                if (near(figs[k], c)) {
                    trial[k] = engine_answer(figs[k].ref);
                    break;
                }
            }
            m += miss(figs[k].ref, trial[k]);
        }
        return m;
    };
    auto allowed = [&](int c) {
        return std::fabs(t[c] / 10.0 - smooth[c]) <= MOVE_LIMIT && order_holds(t, R, d, c);
    };
    auto apply = [&](int c, int step) {
        const size_t a = static_cast<size_t>(q.index[c]);
        const double s = -step / 10.0;  // the change of loss
        x[a] += s;
        for (size_t b = 0; b < n; ++b) Hx[b] += q.H[b * n + a] * s;
    };
    int moves = 0;
    for (int round = 0; round < 50; ++round) {
        // Single moves, while they help.
        for (int pass = 0; pass < 200; ++pass) {
            bool moved = false;
            for (int c : candidates) {
                for (int step : {1, -1}) {
                    t[c] += step;
                    if (!allowed(c)) {
                        t[c] -= step;
                        continue;
                    }
                    const size_t a = static_cast<size_t>(q.index[c]);
                    const double s = -step / 10.0;
                    const double d_rough = 2.0 * s * Hx[a] + s * s * q.H[a * n + a];
                    std::vector<double> trial;
                    const double trial_miss = evaluate({c}, trial);
                    const bool better = trial_miss < total_miss - 1e-9 ||
                                        (trial_miss <= total_miss + 1e-12 && d_rough < -1e-9);
                    if (!better) {
                        t[c] -= step;
                        continue;
                    }
                    ans = trial;
                    total_miss = trial_miss;
                    apply(c, step);
                    moved = true;
                    ++moves;
                }
            }
            if (!moved) break;
        }
        if (total_miss <= 0) break;
        // Then the best pair of moves near a figure that is still missed:
        // one figure's fine tuning may need one value up and another down.
        double best = total_miss;
        int bc1 = -1, bc2 = -1, bs1 = 0, bs2 = 0;
        std::vector<double> best_ans;
        for (size_t k = 0; k < figs.size(); ++k) {
            if (miss(figs[k].ref, ans[k]) <= 0) continue;
            std::vector<int> cells;
            for (int c : candidates) {
                const int i = c / NH, j = c % NH;
                if (i >= figs[k].row - 1 && i <= figs[k].row + 2 && j >= figs[k].col - 1 &&
                    j <= figs[k].col + 2) {
                    cells.push_back(c);
                }
            }
            for (size_t p1 = 0; p1 < cells.size(); ++p1) {
                for (size_t p2 = p1 + 1; p2 < cells.size(); ++p2) {
                    for (int s1 : {1, -1}) {
                        for (int s2 : {1, -1}) {
                            const int c1 = cells[p1], c2 = cells[p2];
                            t[c1] += s1;
                            t[c2] += s2;
                            if (allowed(c1) && allowed(c2)) {
                                std::vector<double> trial;
                                const double m = evaluate({c1, c2}, trial);
                                if (m < best - 1e-9) {
                                    best = m;
                                    bc1 = c1, bc2 = c2, bs1 = s1, bs2 = s2;
                                    best_ans = trial;
                                }
                            }
                            t[c1] -= s1;
                            t[c2] -= s2;
                        }
                    }
                }
            }
        }
        if (bc1 < 0) break;
        t[bc1] += bs1;
        t[bc2] += bs2;
        apply(bc1, bs1);
        apply(bc2, bs2);
        ans = best_ans;
        total_miss = best;
        moves += 2;
    }
    log.push_back(format("  after %d moves of 0.1 dB: total miss %.4f, roughness %.4f", moves,
                         total_miss, q.energy(x)));
}

// Beyond its last distance ITPLBV continues an F(50,50) table along each
// height with a parabola set by the last three rows, so a second difference
// of a few tenths there (rounding alone gives that) bends the continuation
// up by several dB at 300 miles, above the F(50,10) table. The two free rows
// before the last are rounded, within 0.3 dB of the smooth values, so that
// the continuation stays below the F(50,10) values, the order of the table
// holds, and the values stay closest to the smooth ones.
void fit_far_end(const std::vector<double>& d50, const std::vector<double>& d10,
                 const std::vector<double>& h, const std::vector<double>& smooth,
                 std::vector<int>& t50, const std::vector<int>& t10, const char* name,
                 std::vector<std::string>& log) {
    const int R50 = static_cast<int>(d50.size()), R10 = static_cast<int>(d10.size());
    const int ia = R50 - 3, ib = R50 - 2;  // the two free rows before the last
    std::vector<float> U, V;
    std::vector<int> rows10;
    for (int i = 0; i < R10; ++i) {
        if (d10[i] > d50[R50 - 1] + 1.0) rows10.push_back(i);
    }
    int changed = 0;
    for (int j = 0; j < NH; ++j) {
        U.clear();
        V.clear();
        for (int i : rows10) {
            U.push_back(static_cast<float>(d10[i]));
            V.push_back(static_cast<float>(h[j]));
        }
        std::vector<float> W(U.size());
        const int ca = ia * NH + j, cb = ib * NH + j;
        const int ra = t50[ca], rb = t50[cb];
        int best_a = ra, best_b = rb;
        double best = 1e300;
        for (int sa = -3; sa <= 3; ++sa) {
            for (int sb = -3; sb <= 3; ++sb) {
                t50[ca] = ra + sa;
                t50[cb] = rb + sb;
                if (!order_holds(t50, R50, d50, ca) || !order_holds(t50, R50, d50, cb)) continue;
                read_surface(0, tenths_to_float(t50), static_cast<int>(U.size()), U.data(),
                             V.data(), W.data());
                bool below = true;
                for (size_t k = 0; k < rows10.size(); ++k) {
                    below = below && t10[rows10[k] * NH + j] / 10.0 - W[k] >= 0.05;
                }
                if (!below) continue;
                const double ea = t50[ca] / 10.0 - smooth[ca], eb = t50[cb] / 10.0 - smooth[cb];
                const double e = ea * ea + eb * eb;
                if (e < best) {
                    best = e;
                    best_a = t50[ca];
                    best_b = t50[cb];
                }
            }
        }
        if (best == 1e300)
            log.push_back(format(
                "  %s: no rounding at %.1f m keeps the continuation below F(50,10)", name, h[j]));
        changed += (best_a != ra) + (best_b != rb);
        t50[ca] = best_a;
        t50[cb] = best_b;
    }
    log.push_back(format(
        "  %s: %d values of rows 23 and 24 rounded the other way or moved for the continuation",
        name, changed));
}

// Above the highest antenna (1524 m, up to the 1600 m the engine accepts)
// ITPLBV continues each distance with the trend of the last two height
// steps; when the last step is much smaller than the one before, the
// continuation turns down and a higher antenna would reach less far. The
// continuation keeps rising while 7 s3 >= 3 s2 (s2, s3 the last two steps),
// so where a free row breaks that, its top value is raised by tenths.
void keep_top_rising(const std::vector<double>& d, const std::vector<bool>& fixed,
                     std::vector<int>& t, const char* name, std::vector<std::string>& log) {
    const int R = static_cast<int>(d.size());
    int raised = 0;
    for (int i = 0; i < R; ++i) {
        if (fixed[i * NH]) continue;
        const int c = i * NH + NH - 1;
        for (;;) {
            const int s2 = t[c - 1] - t[c - 2], s3 = t[c] - t[c - 1];
            if (7 * s3 >= 3 * s2) break;
            t[c] += 1;
            if (!order_holds(t, R, d, c)) {
                t[c] -= 1;
                log.push_back(
                    format("  %s: row %d cannot keep rising above the top height", name, i + 1));
                break;
            }
            ++raised;
        }
    }
    log.push_back(format("  %s: %d tenths added at the top height", name, raised));
}

std::vector<bool> fixed_rows(int R, std::initializer_list<int> rows) {
    std::vector<bool> f(R * NH, false);
    for (int i : rows) {
        for (int j = 0; j < NH; ++j) f[i * NH + j] = true;
    }
    return f;
}

void set_row(std::vector<double>& F, int i, const std::array<double, 13>& row) {
    for (int j = 0; j < NH; ++j) F[i * NH + j] = row[j];
}

// The F(50,50) field of a band on the F(50,10) distances: the smooth table
// up to 200 miles, then straight on in dB against km with the slope of the
// table's end, the way the field of long paths falls.
std::vector<double> field50_on_grid10(const Grids& g, const std::vector<double>& F50) {
    const int R50 = static_cast<int>(g.d50.size()), R10 = static_cast<int>(g.d10.size());
    std::vector<double> F(R10 * NH);
    const double step = g.d50[R50 - 1] - g.d50[R50 - 2];
    for (int j = 0; j < NH; ++j) {
        auto f50 = [&](int i) { return F50[i * NH + j]; };
        const double slope = (3 * f50(R50 - 1) - 4 * f50(R50 - 2) + f50(R50 - 3)) / (2 * step);
        for (int i = 0; i < R10; ++i) {
            if (i + 5 < R50) {
                F[i * NH + j] = f50(i + 5);
            } else {
                F[i * NH + j] = f50(R50 - 1) + slope * (g.d10[i] - g.d50[R50 - 1]);
            }
        }
    }
    return F;
}

}  // namespace

const char* table_name(int id) { return NAMES[id]; }
const char* table_description(int id) { return DESCRIPTIONS[id]; }
int table_curve(int id) { return id % 2; }
int table_band(int id) { return id / 2; }
int table_rows(int id) { return table_curve(id) == 0 ? 25 : 30; }

TableSet build_tables(const Inputs& in) {
    TableSet out;
    auto& log = out.log;
    const Grids g = make_grids();
    const int R50 = static_cast<int>(g.d50.size()), R10 = static_cast<int>(g.d10.size());

    std::vector<Reference> refs50, refs10;
    for (const Reference& r : in.refs) {
        (r.curve == 0 ? refs50 : refs10).push_back(r);
    }
    std::vector<Target> targets50;
    {
        // The first shape gives the slopes that set each figure's tolerance.
        const FarShape first{{4.0, 3.0, 0.1}};
        const StoredTable T = to_float(
            loss_to_field(g.d50, prior_low50(g, printed_row(in, LO50, 1), printed_row(in, LO50, 6),
                                             printed_row(in, LO50, 25), first, nullptr)));
        for (const Reference& r : refs50) targets50.push_back(target_of(r, 0, T));
    }

    // Low band, F(50,50).
    log.push_back("LOVHF50 shape before the fit:");
    const auto& lo1 = printed_row(in, LO50, 1);
    const auto& lo6 = printed_row(in, LO50, 6);
    const auto& lo25 = printed_row(in, LO50, 25);
    // The shape's four coefficients by damped Gauss-Newton on the misses at
    // the published figures.
    FarShape shape{{4.0, 3.0, 0.1}};
    {
        const size_t K = targets50.size();
        auto misses = [&](const FarShape& sh) {
            const StoredTable T =
                to_float(loss_to_field(g.d50, prior_low50(g, lo1, lo6, lo25, sh, nullptr)));
            std::vector<double> r;
            for (const Target& tg : targets50) {
                r.push_back((read_surface(0, T, tg.d, tg.h) - tg.T) / tg.tol);
            }
            return r;
        };
        auto sumsq = [](const std::vector<double>& r) {
            double ss = 0;
            for (double v : r) ss += v * v;
            return ss;
        };
        double lambda = 1e-3;
        std::vector<double> r = misses(shape);
        for (int iteration = 0; iteration < 60; ++iteration) {
            std::vector<double> J(K * NSHAPE);
            for (int p = 0; p < NSHAPE; ++p) {
                FarShape sp = shape;
                sp.e[p] += 1e-4;
                const std::vector<double> rp = misses(sp);
                for (size_t k = 0; k < K; ++k) J[k * NSHAPE + p] = (rp[k] - r[k]) / 1e-4;
            }
            bool improved = false;
            for (int tries = 0; tries < 10 && !improved; ++tries) {
                std::vector<double> N(NSHAPE * NSHAPE, 0.0), rhs(NSHAPE, 0.0);
                for (int p = 0; p < NSHAPE; ++p) {
                    for (int p2 = 0; p2 < NSHAPE; ++p2) {
                        for (size_t k = 0; k < K; ++k) {
                            N[p * NSHAPE + p2] += J[k * NSHAPE + p] * J[k * NSHAPE + p2];
                        }
                    }
                    N[p * NSHAPE + p] *= 1.0 + lambda;
                    for (size_t k = 0; k < K; ++k) rhs[p] -= J[k * NSHAPE + p] * r[k];
                }
                const std::vector<double> st = solve(N, rhs);
                FarShape trial = shape;
                for (int p = 0; p < NSHAPE; ++p) trial.e[p] += st[p];
                const std::vector<double> rt = misses(trial);
                if (sumsq(rt) < sumsq(r)) {
                    shape = trial;
                    r = rt;
                    lambda *= 0.3;
                    improved = true;
                } else {
                    lambda *= 10.0;
                }
            }
            if (!improved) break;
        }
        log.push_back(
            format("  horizon %.4f (sqrt(h) %+.4f) km, width %.4f decades: rms miss "
                   "%.4f tolerances",
                   shape.e[0], shape.e[1], shape.e[2], std::sqrt(sumsq(r) / K)));
    }
    const std::vector<double> P50 = prior_low50(g, lo1, lo6, lo25, shape, &log);
    const std::vector<bool> fixed50 = fixed_rows(R50, {0, 5, R50 - 1});
    const Roughness q50 = make_roughness(g.u50, g.v, fixed50, 1.0, 1.0, RIDGE);
    log.push_back("LOVHF50 fit through the engine's surface:");
    const std::vector<double> x50 = fit_corrections(0, g.d50, P50, q50, targets50, log);
    std::vector<double> A50 = P50;
    for (size_t a = 0; a < q50.size(); ++a) A50[q50.cell[a]] += x50[a];
    std::vector<double> F50 = loss_to_field(g.d50, A50);
    set_row(F50, 0, lo1);
    set_row(F50, 5, lo6);
    set_row(F50, R50 - 1, lo25);
    out.smooth[LO50] = F50;
    out.tenths[LO50] = round_tenths(F50);
    log.push_back("LOVHF50 search over the decimals:");
    discrete_search(0, g.d50, P50, q50, refs50, g.h, F50, out.tenths[LO50], log);
    out.printed[LO50] = fixed50;

    // The other two bands carry the low band's shape: their difference from
    // it is a monotone curve in log-distance through the differences at
    // their printed rows, so between those rows each band keeps the order
    // and spacing its printed rows show. Where the difference shrinks with
    // height faster than the low band gains (close in, at the tallest
    // antennas, where the fields are all near free space) the field is held
    // level with height rather than let fall.
    for (int id : {HI50, UHF50}) {
        const auto& r1 = printed_row(in, id, 1);
        const auto& r6 = printed_row(in, id, 6);
        const auto& r25 = printed_row(in, id, 25);
        std::vector<double> F(R50 * NH);
        for (int j = 0; j < NH; ++j) {
            const MonotoneCubic diff({g.u50[0], g.u50[5], g.u50[R50 - 1]},
                                     {r1[j] - lo1[j], r6[j] - lo6[j], r25[j] - lo25[j]});
            // The loss below free space keeps at least the smallest share of
            // the low band's loss that the band's printed rows show.
            const double share =
                std::min((free_space(g.d50[0]) - r1[j]) / (free_space(g.d50[0]) - lo1[j]),
                         (free_space(g.d50[5]) - r6[j]) / (free_space(g.d50[5]) - lo6[j]));
            for (int i = 0; i < R50; ++i) {
                const double fs = free_space(g.d50[i]);
                F[i * NH + j] =
                    std::min(F50[i * NH + j] + diff(g.u50[i]), fs - share * (fs - F50[i * NH + j]));
            }
        }
        for (int i = 0; i < R50; ++i) {
            for (int j = 1; j < NH; ++j) F[i * NH + j] = std::max(F[i * NH + j], F[i * NH + j - 1]);
        }
        set_row(F, 0, r1);
        set_row(F, 5, r6);
        set_row(F, R50 - 1, r25);
        out.smooth[id] = F;
        out.tenths[id] = round_tenths(F);
        out.printed[id] = fixed50;
    }

    // F(50,10): each band's F(50,50) field plus a time-variability term
    //   V = V16 + (V482 - V16) tau^2 + B(tau) (b0 + b1 w),
    // tau the position in log-distance between 10 and 300 miles, w that in
    // log-height between the lowest and the highest antenna, V16 and V482
    // the differences at the printed rows (the change between them starts
    // flat, so V stays near its small ten-mile value close in, where the
    // field of a high antenna is still close to free space), and
    // B = k tau^3 (1 - tau)^2 a swell that starts flat too, peaks three
    // fifths of the way out (B = 1 there) and has faded smoothly by 300
    // miles. Beyond 200 miles the F(50,50) field goes on straight in dB
    // against km with the slope of the table's end. b0 and b1 are fitted to
    // the low band's F(50,10) figures; the other bands take the same swell
    // between their own printed rows.
    const double span10 = g.u10[R10 - 1] - g.u10[0];
    const double spanv = g.v[NH - 1] - g.v[0];
    auto tau = [&](int i) { return (g.u10[i] - g.u10[0]) / span10; };
    auto swell = [&](int i) {
        const double t = tau(i);
        return 729.0 / 16.0 * t * t * t * t * (1.0 - t) * (1.0 - t);
    };
    auto w = [&](int j) { return (g.v[j] - g.v[0]) / spanv; };
    std::array<std::vector<double>, 3> F50on10;
    for (int band = 0; band < 3; ++band) F50on10[band] = field50_on_grid10(g, out.smooth[band * 2]);
    auto field10 = [&](int band, double b0, double b1) {
        const int id10 = band * 2 + 1;
        const auto& r1 = printed_row(in, id10, 1);
        const auto& r30 = printed_row(in, id10, 30);
        const std::vector<double>& F50 = F50on10[band];
        std::vector<double> F(R10 * NH);
        for (int j = 0; j < NH; ++j) {
            const double V16 = r1[j] - F50[j];
            const double V482 = r30[j] - F50[(R10 - 1) * NH + j];
            for (int i = 0; i < R10; ++i) {
                const double t = tau(i);
                F[i * NH + j] =
                    F50[i * NH + j] + V16 + (V482 - V16) * t * t + swell(i) * (b0 + b1 * w(j));
            }
        }
        set_row(F, 0, r1);
        set_row(F, R10 - 1, r30);
        return F;
    };
    double b0 = 8.0, b1 = 0.0;
    {
        log.push_back("LOVHF10 time-variability fit through the engine's surface:");
        std::vector<Target> targets10;
        for (const Reference& r : refs10)
            targets10.push_back(target_of(r, 1, to_float(field10(0, b0, b1))));
        const size_t K = targets10.size();
        auto misses = [&](double c0, double c1) {
            const StoredTable T = to_float(field10(0, c0, c1));
            std::vector<double> r;
            for (const Target& tg : targets10) r.push_back(read_surface(1, T, tg.d, tg.h) - tg.T);
            return r;
        };
        for (int iteration = 0; iteration < 20 && K == 2; ++iteration) {
            const std::vector<double> r = misses(b0, b1);
            log.push_back(format("  step %d: swell %.3f %+.3f w dB, misses %.4f %.4f dB", iteration,
                                 b0, b1, r[0], r[1]));
            if (std::fabs(r[0]) < 1e-4 && std::fabs(r[1]) < 1e-4) break;
            const std::vector<double> ra = misses(b0 + 0.01, b1);
            const std::vector<double> rb = misses(b0, b1 + 0.01);
            const std::vector<double> st = solve({(ra[0] - r[0]) / 0.01, (rb[0] - r[0]) / 0.01,
                                                  (ra[1] - r[1]) / 0.01, (rb[1] - r[1]) / 0.01},
                                                 {-r[0], -r[1]});
            b0 += st[0];
            b1 += st[1];
        }
    }
    const std::vector<bool> fixed10 = fixed_rows(R10, {0, R10 - 1});
    for (int band = 0; band < 3; ++band) {
        const int id = band * 2 + 1;
        out.smooth[id] = field10(band, b0, b1);
        out.tenths[id] = round_tenths(out.smooth[id]);
        out.printed[id] = fixed10;
    }
    log.push_back("Continuation of the F(50,50) tables beyond 200 miles:");
    for (int band = 0; band < 3; ++band) {
        fit_far_end(g.d50, g.d10, g.h, out.smooth[band * 2], out.tenths[band * 2],
                    out.tenths[band * 2 + 1], NAMES[band * 2], log);
    }
    log.push_back("Rise above the top height:");
    for (int id = 0; id < NTABLES; ++id) {
        keep_top_rising(table_curve(id) == 0 ? g.d50 : g.d10, out.printed[id], out.tenths[id],
                        NAMES[id], log);
    }
    {
        log.push_back("LOVHF10 search over the decimals:");
        std::vector<double> P10(R10 * NH);
        for (int c = 0; c < R10 * NH; ++c) P10[c] = free_space(g.d10[c / NH]) - out.smooth[LO10][c];
        const Roughness q10 = make_roughness(g.u10, g.v, fixed10, 1.0, 1.0, RIDGE);
        load_low_band(0, tenths_to_float(out.tenths[LO50]));
        discrete_search(1, g.d10, P10, q10, refs10, g.h, out.smooth[LO10], out.tenths[LO10], log);
    }
    return out;
}

}  // namespace curvegen
