#include "tools/curvegen/fit.h"

#include <algorithm>
#include <cmath>

#include "tools/curvegen/linalg.h"
#include "tools/curvegen/probe.h"
#include "tools/curvegen/report.h"
#include "tools/curvegen/shape.h"

namespace curvegen {

namespace {

// The receiving antenna of the curves, 9.1 m (30 feet) above ground, which
// the radio horizon of a path adds to the station's.
constexpr double RECEIVE_HEIGHT_M = 9.1;
// A height's horizon-shifted distance that lands on an end of the grid by
// rounding alone still counts as inside it.
constexpr double GRID_END_SLACK = 1e-12;

// Weight of the figures against the roughness: small in the smoothing fit,
// so that it follows them without passing through each (chosen by the
// leave-one-out cross-check), large where every figure must be met.
constexpr double SMOOTH_WEIGHT = 0.001;
constexpr double TARGET_WEIGHT = 100.0;

// Levenberg-Marquardt damping of both fits: where it starts, and by how
// much it shrinks after a step that helps and grows after one that does not.
constexpr double DAMPING_START = 1e-3;
constexpr double DAMPING_SHRINK = 0.3;
constexpr double DAMPING_GROW = 10.0;

// The shape's few parameters: at most this many steps, this many tries of
// the damping in each, and a step must take off this share of the sum of
// squares for the fit to go on.
constexpr int SHAPE_STEPS = 60;
constexpr int SHAPE_TRIES = 10;
constexpr double SHAPE_GAIN = 1e-9;
// Keeps a parameter with no effect on the residuals (held at a bound)
// where it is rather than leaving the normal equations singular.
constexpr double IDLE_PARAMETER_WEIGHT = 1e-12;

// The corrections of a table: the same, with a looser end (the objective
// is a sum over hundreds of cells); the Jacobian moves a cell by a twentieth
// of a dB, well inside the range where the surface is nearly linear in it.
constexpr int FIT_STEPS = 30;
constexpr int FIT_TRIES = 12;
constexpr double FIT_GAIN = 1e-6;
constexpr double JACOBIAN_STEP_DB = 0.05;

// The step of the committed decimals.
constexpr double TENTH_DB = 0.1;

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

// The fit through the engine's surfaces: corrections x to the loss of the
// free cells, as small in roughness as the targets allow. ITPLBV's slope
// estimates make the surface slightly non-linear in the table values,
// hence a few Gauss-Newton steps, each solving the least-roughness problem
// for the linearised targets. The Jacobian is taken by moving one cell at
// a time.
std::vector<double> fit_corrections(const Roughness& q, const std::vector<Target>& targets, const Evaluate& eval,
                                    double weight, std::vector<std::string>& log) {
    const size_t n = q.size(), K = targets.size();
    std::vector<double> x(n, 0.0), r(K), v0(K), v1(K);
    if (K == 0) return x;
    auto objective = [&](const std::vector<double>& corr, std::vector<double>& res) {
        eval(corr, v1);
        double e = q.energy(corr);
        for (size_t k = 0; k < K; ++k) {
            res[k] = v1[k] - targets[k].T;
            e += weight * (res[k] / targets[k].tol) * (res[k] / targets[k].tol);
        }
        return e;
    };
    double e = objective(x, r);
    double lambda = DAMPING_START;
    for (int iteration = 0; iteration < FIT_STEPS; ++iteration) {
        double worst = 0;
        for (size_t k = 0; k < K; ++k) worst = std::max(worst, std::fabs(r[k]) / targets[k].tol);
        log.push_back(format("  step %d: objective %.3f, largest miss %.3f of its tolerance", iteration, e, worst));
        // J(k, a): change of target value k per dB of loss added to free cell a.
        eval(x, v0);
        std::vector<double> J(K * n);
        std::vector<double> xp = x;
        for (size_t a = 0; a < n; ++a) {
            xp[a] = x[a] + JACOBIAN_STEP_DB;
            eval(xp, v1);
            xp[a] = x[a];
            for (size_t k = 0; k < K; ++k) J[k * n + a] = (v1[k] - v0[k]) / JACOBIAN_STEP_DB;
        }
        bool improved = false;
        for (int tries = 0; tries < FIT_TRIES && !improved; ++tries) {
            // (H + w J'DJ + lambda diag) x' = w J'D (J x - r) + lambda diag x
            std::vector<double> M(q.H), rhs(n, 0.0);
            for (size_t k = 0; k < K; ++k) {
                const double wk = weight / (targets[k].tol * targets[k].tol);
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
                improved = std::fabs(e - et) > FIT_GAIN * e;
                e = et;
                lambda *= DAMPING_SHRINK;
                if (!improved) break;
            } else {
                lambda *= DAMPING_GROW;
            }
        }
        if (!improved) break;
    }
    for (size_t k = 0; k < K; ++k) {
        log.push_back(format("    %7.2f km %7.2f m: miss %+.4f dB, %+.2f of its tolerance", targets[k].d, targets[k].h,
                             r[k], r[k] / targets[k].tol));
    }
    return x;
}

}  // namespace

double Roughness::energy(const std::vector<double>& x) const {
    const size_t n = size();
    double e = 0;
    for (size_t a = 0; a < n; ++a) {
        double s = 0;
        for (size_t b = 0; b < n; ++b) s += H[a * n + b] * x[b];
        e += x[a] * s;
    }
    return e;
}

Roughness make_roughness(const std::vector<double>& u, const std::vector<double>& v, const std::vector<bool>& fixed,
                         double ridge) {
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
            add(cells, c, share(u, i) * share(v, j));
        }
    }
    // Along height the bends are taken at a fixed distance relative to the
    // radio horizon over smooth earth, 4.12 (sqrt(h) + sqrt(9.1 m)) km, not
    // at a fixed distance: a correction then spreads along the lines on
    // which the curves of neighbouring heights look alike (the values
    // between grid distances read linearly in log-distance).
    auto addv = [&](const std::vector<std::pair<int, double>>& terms, double wgt) {
        for (const auto& [ca, xa] : terms) {
            const int fa = q.index[ca];
            if (fa < 0) continue;
            for (const auto& [cb, xb] : terms) {
                const int fb = q.index[cb];
                if (fb >= 0) q.H[fa * n + fb] += wgt * xa * xb;
            }
        }
    };
    const std::vector<double> hts = height_grid();
    // The horizon's log-distance, but for log10(4.12), which the differences
    // of shift cancel.
    auto shift = [&](int j) { return std::log10(std::sqrt(hts[j]) + std::sqrt(RECEIVE_HEIGHT_M)); };
    for (int j = 1; j + 1 < NH; ++j) {
        second_difference(v, j, c);
        for (int i = 0; i < R; ++i) {
            std::vector<std::pair<int, double>> terms;
            bool inside = true;
            for (int side = 0; side < 3; ++side) {
                const int jj = j - 1 + side;
                const double uu = u[i] + shift(jj) - shift(j);
                if (uu < u[0] - GRID_END_SLACK || uu > u[R - 1] + GRID_END_SLACK) {
                    inside = false;
                    break;
                }
                const int k = interval(u, uu);
                const double t = std::min(1.0, std::max(0.0, (uu - u[k]) / (u[k + 1] - u[k])));
                terms.push_back({k * NH + jj, c[side] * (1.0 - t)});
                terms.push_back({(k + 1) * NH + jj, c[side] * t});
            }
            if (inside) addv(terms, share(u, i) * share(v, j));
        }
    }
    for (size_t a = 0; a < n; ++a) {
        const int i = q.cell[a] / NH, j = q.cell[a] % NH;
        q.H[a * n + a] += ridge * share(u, i) * share(v, j);
    }
    return q;
}

std::vector<double> least_squares(std::vector<double> p,
                                  const std::function<std::vector<double>(const std::vector<double>&)>& residuals,
                                  double step) {
    const size_t P = p.size();
    auto sumsq = [](const std::vector<double>& r) {
        double ss = 0;
        for (double v : r) ss += v * v;
        return ss;
    };
    std::vector<double> r = residuals(p);
    const size_t K = r.size();
    double lambda = DAMPING_START;
    for (int iteration = 0; iteration < SHAPE_STEPS; ++iteration) {
        std::vector<double> J(K * P);
        for (size_t a = 0; a < P; ++a) {
            std::vector<double> pp = p;
            pp[a] += step;
            const std::vector<double> rp = residuals(pp);
            for (size_t k = 0; k < K; ++k) J[k * P + a] = (rp[k] - r[k]) / step;
        }
        bool improved = false;
        for (int tries = 0; tries < SHAPE_TRIES && !improved; ++tries) {
            std::vector<double> N(P * P, 0.0), rhs(P, 0.0);
            for (size_t a = 0; a < P; ++a) {
                for (size_t b2 = 0; b2 < P; ++b2) {
                    for (size_t k = 0; k < K; ++k) N[a * P + b2] += J[k * P + a] * J[k * P + b2];
                }
                // A parameter with no effect (held at a bound) is kept where it is.
                N[a * P + a] = N[a * P + a] * (1.0 + lambda) + IDLE_PARAMETER_WEIGHT;
                for (size_t k = 0; k < K; ++k) rhs[a] -= J[k * P + a] * r[k];
            }
            const std::vector<double> st = solve(N, rhs);
            std::vector<double> trial = p;
            for (size_t a = 0; a < P; ++a) trial[a] += st[a];
            const std::vector<double> rt = residuals(trial);
            if (sumsq(rt) < sumsq(r)) {
                improved = sumsq(r) - sumsq(rt) > SHAPE_GAIN * sumsq(r);
                p = trial;
                r = rt;
                lambda *= DAMPING_SHRINK;
                if (!improved) return p;
            } else {
                lambda *= DAMPING_GROW;
            }
        }
        if (!improved) break;
    }
    return p;
}

std::vector<double> fit_two_stage(const Roughness& smooth, const Roughness& local, const std::vector<Target>& targets,
                                  const Evaluate& eval, std::vector<std::string>& log) {
    log.push_back(" smoothing fit:");
    const std::vector<double> x1 = fit_corrections(smooth, targets, eval, SMOOTH_WEIGHT, log);
    log.push_back(" local fit:");
    const std::vector<double> x2 = fit_corrections(
        local, targets,
        [&](const std::vector<double>& dx, std::vector<double>& v) {
            std::vector<double> x = x1;
            for (size_t a = 0; a < x.size(); ++a) x[a] += dx[a];
            eval(x, v);
        },
        TARGET_WEIGHT, log);
    std::vector<double> x = x1;
    for (size_t a = 0; a < x.size(); ++a) x[a] += x2[a];
    return x;
}

std::vector<double> pin_and_refit(std::vector<double> F, const std::vector<bool>& fixed, int curve, const Grids& g,
                                  const std::vector<Target>& targets, std::vector<std::string>& log) {
    const std::vector<double>& d = curve == CURVE_F50 ? g.d50 : g.d10;
    const std::vector<double>& u = curve == CURVE_F50 ? g.u50 : g.u10;
    const int R = static_cast<int>(d.size());
    std::vector<bool> held = fixed;
    int pinned = 0;
    for (const Target& tg : targets) {
        const float base = read_surface(curve, to_float(F), tg.d, tg.h);
        const int i0 = interval(d, tg.d), j0 = interval(g.h, tg.h);
        int best = -1;
        double most = 0;
        for (int i = std::max(0, i0 - 1); i <= std::min(R - 1, i0 + 2); ++i) {
            for (int j = std::max(0, j0 - 1); j <= std::min(NH - 1, j0 + 2); ++j) {
                const int c = i * NH + j;
                if (held[c]) continue;
                std::vector<double> moved = F;
                moved[c] += TENTH_DB;
                const double dw = std::fabs(read_surface(curve, to_float(moved), tg.d, tg.h) - base);
                if (dw > most) {
                    most = dw;
                    best = c;
                }
            }
        }
        if (best >= 0 && most > tg.tol) {
            // The decimal below or above, whichever leaves the figure closer.
            const double down = std::floor(F[best] * 10.0) / 10.0;
            std::vector<double> trial = F;
            trial[best] = down;
            const double miss_down = std::fabs(read_surface(curve, to_float(trial), tg.d, tg.h) - tg.T);
            trial[best] = down + TENTH_DB;
            const double miss_up = std::fabs(read_surface(curve, to_float(trial), tg.d, tg.h) - tg.T);
            F[best] = miss_down <= miss_up ? down : down + TENTH_DB;
            held[best] = true;
            ++pinned;
        }
    }
    log.push_back(format(" %d values held at their decimals, the others fitted again:", pinned));
    if (pinned == 0) return F;
    const Roughness q = make_roughness(u, g.v, held, RIDGE);
    const std::vector<double> x = fit_corrections(
        q, targets,
        [&](const std::vector<double>& xx, std::vector<double>& values) {
            std::vector<double> G = F;
            for (size_t a = 0; a < q.size(); ++a) G[q.cell[a]] -= xx[a];
            const StoredTable T = to_float(G);
            values.resize(targets.size());
            for (size_t k = 0; k < targets.size(); ++k) {
                values[k] = read_surface(curve, T, targets[k].d, targets[k].h);
            }
        },
        TARGET_WEIGHT, log);
    for (size_t a = 0; a < q.size(); ++a) F[q.cell[a]] -= x[a];
    return F;
}

}  // namespace curvegen
