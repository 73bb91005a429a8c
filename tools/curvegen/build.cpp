#include "tools/curvegen/build.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "tools/curvegen/figures.h"
#include "tools/curvegen/fit.h"
#include "tools/curvegen/linalg.h"
#include "tools/curvegen/report.h"
#include "tools/curvegen/rows.h"
#include "tools/curvegen/probe.h"
#include "tools/curvegen/shape.h"

namespace curvegen {

namespace {

// ---------------------------------------------------------------------------
// The discrete search: the committed values are decimals with one digit, so
// after rounding, single values near the figures (and pairs, then threes of
// them, where single moves stall) are moved by 0.1 dB while that brings the engine's
// answers closer to the published figures, with a margin so that no answer
// stands on the edge of its tolerance. Moves that would break the order of
// a table, or the rise of its top height, are refused.

bool order_holds(const std::vector<int>& t, int R, const std::vector<double>& d, int c) {
    const int i = c / NH, j = c % NH;
    auto at = [&](int ii, int jj) { return t[ii * NH + jj]; };
    if (i > 0 && !(at(i, j) < at(i - 1, j))) return false;
    if (i + 1 < R && !(at(i + 1, j) < at(i, j))) return false;
    if (j > 0 && at(i, j) < at(i, j - 1)) return false;
    if (j + 1 < NH && at(i, j + 1) < at(i, j)) return false;
    return at(i, j) / 10.0 < free_space(d[i]);
}

// Above the top height the engine continues each distance with the trend
// of the last height steps; the last step must keep at least 3/7 of the
// one before, or the continuation to 1600 m turns down.
bool top_rises(const std::vector<int>& t, int row) {
    const int c = row * NH + NH - 1;
    return 7 * (t[c] - t[c - 1]) >= 3 * (t[c - 1] - t[c - 2]);
}

// No value leaves the smooth surface by more than this, so a move can only
// round a value the other way or a tenth beyond.
constexpr double MOVE_LIMIT = 0.3;

void discrete_search(const std::vector<Reference>& refs, const Grids& g, TableSet& out,
                     std::vector<std::string>& log) {
    const std::vector<Figure> figs = figures_of(refs, g);
    auto grid = [&](int table) -> const std::vector<double>& {
        return table_curve(table) == 0 ? g.d50 : g.d10;
    };
    for (int id = 0; id < NTABLES; ++id) load_table(table_band(id), table_curve(id), tenths_to_float(out.tenths[id]));
    std::vector<double> ans;
    double total_miss = 0;
    for (const Figure& f : figs) {
        ans.push_back(engine_answer(f.ref));
        total_miss += miss(f.ref, ans.back());
    }
    log.push_back(format("  after rounding: total miss %.4f", total_miss));
    // Candidate cells: the free cells within one line of a figure's cell.
    std::vector<Cell> candidates;
    for (int id = 0; id < NTABLES; ++id) {
        for (int c = 0; c < static_cast<int>(out.tenths[id].size()); ++c) {
            if (out.printed[id][c]) continue;
            const Cell cell{id, c};
            for (const Figure& f : figs) {
                bool hit = false;
                for (const Cell& k : f.corners) hit = hit || within(k, cell, 2, 2);
                if (hit) {
                    candidates.push_back(cell);
                    break;
                }
            }
        }
    }
    auto affects = [&](const Figure& f, const Cell& cell) {
        for (const Cell& k : f.corners) {
            if (within(k, cell, 3, 3)) return true;
        }
        return false;
    };
    auto evaluate = [&](std::initializer_list<Cell> changed, std::vector<double>& trial) {
        for (const Cell& cell : changed) {
            load_table(table_band(cell.table), table_curve(cell.table), tenths_to_float(out.tenths[cell.table]));
        }
        trial = ans;
        double m = 0;
        for (size_t k = 0; k < figs.size(); ++k) {
            for (const Cell& cell : changed) {
                if (affects(figs[k], cell)) {
                    trial[k] = engine_answer(figs[k].ref);
                    break;
                }
            }
            m += miss(figs[k].ref, trial[k]);
        }
        return m;
    };
    auto allowed = [&](const Cell& cell) {
        const std::vector<int>& t = out.tenths[cell.table];
        const int R = table_rows(cell.table);
        return std::fabs(t[cell.c] / 10.0 - out.smooth[cell.table][cell.c]) <= MOVE_LIMIT + 1e-9 &&
               order_holds(t, R, grid(cell.table), cell.c) && top_rises(t, cell.c / NH);
    };
    auto restore = [&](std::initializer_list<Cell> changed) {
        for (const Cell& cell : changed) {
            load_table(table_band(cell.table), table_curve(cell.table), tenths_to_float(out.tenths[cell.table]));
        }
    };
    int moves = 0;
    for (int round = 0; round < 80 && total_miss > 0; ++round) {
        // Single moves, while they help.
        for (int pass = 0; pass < 100; ++pass) {
            bool moved = false;
            for (const Cell& cell : candidates) {
                for (int step : {1, -1}) {
                    int& v = out.tenths[cell.table][cell.c];
                    v += step;
                    if (!allowed(cell)) {
                        v -= step;
                        continue;
                    }
                    std::vector<double> trial;
                    const double trial_miss = evaluate({cell}, trial);
                    if (trial_miss < total_miss - 1e-9) {
                        ans = trial;
                        total_miss = trial_miss;
                        moved = true;
                        ++moves;
                    } else {
                        v -= step;
                        restore({cell});
                    }
                }
            }
            if (!moved || total_miss <= 0) break;
        }
        if (total_miss <= 0) break;
        // Pairs of moves around a figure still missed.
        double best = total_miss;
        Cell b1{-1, 0}, b2{-1, 0};
        int bs1 = 0, bs2 = 0;
        std::vector<double> best_ans;
        for (size_t k = 0; k < figs.size(); ++k) {
            if (miss(figs[k].ref, ans[k]) <= 0) continue;
            std::vector<Cell> cells;
            for (const Cell& cell : candidates) {
                bool hit = false;
                for (const Cell& kk : figs[k].corners) hit = hit || within(kk, cell, 2, 2);
                if (hit) cells.push_back(cell);
            }
            for (size_t p1 = 0; p1 < cells.size(); ++p1) {
                for (size_t p2 = p1 + 1; p2 < cells.size(); ++p2) {
                    for (int s1 : {1, -1}) {
                        for (int s2 : {1, -1}) {
                            const Cell c1 = cells[p1], c2 = cells[p2];
                            out.tenths[c1.table][c1.c] += s1;
                            out.tenths[c2.table][c2.c] += s2;
                            if (allowed(c1) && allowed(c2)) {
                                std::vector<double> trial;
                                const double m = evaluate({c1, c2}, trial);
                                if (m < best - 1e-9) {
                                    best = m;
                                    b1 = c1, b2 = c2, bs1 = s1, bs2 = s2;
                                    best_ans = trial;
                                }
                            }
                            out.tenths[c1.table][c1.c] -= s1;
                            out.tenths[c2.table][c2.c] -= s2;
                            restore({c1, c2});
                        }
                    }
                }
            }
        }
        if (b1.table < 0) {
            // Where no pair helps: threes among the values each missed
            // figure feels most.
            std::vector<Cell> best3;
            std::vector<int> steps3;
            for (size_t k = 0; k < figs.size() && best3.empty(); ++k) {
                if (miss(figs[k].ref, ans[k]) <= 0) continue;
                std::vector<std::pair<double, Cell>> felt;
                for (const Cell& cell : candidates) {
                    bool hit = false;
                    for (const Cell& kk : figs[k].corners) hit = hit || within(kk, cell, 1, 1);
                    if (!hit) continue;
                    out.tenths[cell.table][cell.c] += 1;
                    restore({cell});
                    felt.push_back({std::fabs(engine_answer(figs[k].ref) - ans[k]), cell});
                    out.tenths[cell.table][cell.c] -= 1;
                    restore({cell});
                }
                std::sort(felt.begin(), felt.end(),
                          [](const auto& a1, const auto& a2) { return a1.first > a2.first; });
                if (felt.size() > 8) felt.resize(8);
                for (size_t p1 = 0; p1 < felt.size(); ++p1) {
                    for (size_t p2 = p1 + 1; p2 < felt.size(); ++p2) {
                        for (size_t p3 = p2 + 1; p3 < felt.size(); ++p3) {
                            const Cell c[3] = {felt[p1].second, felt[p2].second, felt[p3].second};
                            for (int signs = 0; signs < 8; ++signs) {
                                int st[3];
                                for (int e = 0; e < 3; ++e) st[e] = (signs >> e) & 1 ? 1 : -1;
                                for (int e = 0; e < 3; ++e) out.tenths[c[e].table][c[e].c] += st[e];
                                if (allowed(c[0]) && allowed(c[1]) && allowed(c[2])) {
                                    std::vector<double> trial;
                                    const double m = evaluate({c[0], c[1], c[2]}, trial);
                                    if (m < best - 1e-9) {
                                        best = m;
                                        best3 = {c[0], c[1], c[2]};
                                        steps3 = {st[0], st[1], st[2]};
                                        best_ans = trial;
                                    }
                                }
                                for (int e = 0; e < 3; ++e) out.tenths[c[e].table][c[e].c] -= st[e];
                                restore({c[0], c[1], c[2]});
                            }
                        }
                    }
                }
            }
            if (best3.empty()) break;
            for (int e = 0; e < 3; ++e) out.tenths[best3[e].table][best3[e].c] += steps3[e];
            restore({best3[0], best3[1], best3[2]});
            ans = best_ans;
            total_miss = best;
            moves += 3;
            continue;
        }
        out.tenths[b1.table][b1.c] += bs1;
        out.tenths[b2.table][b2.c] += bs2;
        restore({b1, b2});
        ans = best_ans;
        total_miss = best;
        moves += 2;
    }
    log.push_back(format("  after %d moves of 0.1 dB: total miss %.4f", moves, total_miss));
}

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

}  // namespace

TableSet build_tables(const Inputs& in) {
    TableSet out;
    auto& log = out.log;
    const Grids g = make_grids();
    const int R50 = static_cast<int>(g.d50.size()), R10 = static_cast<int>(g.d10.size());

    // The figures by the tables they read. An F(50,10) figure closer than
    // 15 km is read from F(50,50), as the engine does.
    const FiguresByTable by_table = sort_figures(in.refs);

    const auto& lo1 = printed_row(in, LO50, 1);
    const auto& lo6 = printed_row(in, LO50, 6);
    const auto& lo25 = printed_row(in, LO50, 25);
    auto low_prior = [&](const FarShape& sh, std::vector<std::string>* to) {
        return low50_loss(g, lo1, lo6, lo25, sh, to);
    };
    std::vector<Target> targets50;
    {
        const StoredTable T = to_float(loss_to_field(g.d50, low_prior(SMOOTH_EARTH_SHAPE, nullptr)));
        for (const Reference& r : by_table.low50) {
            targets50.push_back(target_of(r, [&](float d, float h) { return read_surface(0, T, d, h); }));
        }
    }

    log.push_back("LOVHF50 shape before the fit:");
    FarShape shape = SMOOTH_EARTH_SHAPE;
    {
        auto misses = [&](const std::vector<double>& p) {
            const FarShape sh{{p[0], p[1], p[2], p[3]}};
            const StoredTable T = to_float(loss_to_field(g.d50, low_prior(sh, nullptr)));
            std::vector<double> r;
            for (const Target& tg : targets50) r.push_back(read_surface(0, T, tg.d, tg.h) - tg.T);
            return r;
        };
        const std::vector<double> p =
            least_squares({shape.e[0], shape.e[1], shape.e[2], shape.e[3]}, misses, 1e-4);
        shape = FarShape{{p[0], p[1], p[2], p[3]}};
        const std::vector<double> r = misses(p);
        double ss = 0;
        for (double v : r) ss += v * v;
        log.push_back(format("  horizon %.4f (h^%.4f %+.4f) km, width %.4f decades: rms miss "
                             "%.4f dB",
                             shape.e[0], shape.e[3], shape.e[1], shape.e[2],
                             std::sqrt(ss / std::max<size_t>(1, r.size()))));
    }
    const std::vector<double> P50 = low_prior(shape, &log);
    const std::vector<bool> fixed50 = cells_of_rows(R50, {ONE_MILE_ROW, TEN_MILE_ROW, R50 - 1});
    const std::vector<bool> fixed10 = cells_of_rows(R10, {0, R10 - 1});
    std::vector<double> vr;
    for (double h : g.h) vr.push_back(std::log10(h + HEIGHT_OFFSET));
    const Roughness q50 = make_roughness(g.u50, vr, fixed50, RIDGE);
    const Roughness q10 = make_roughness(g.u10, vr, fixed10, RIDGE);
    const Roughness l50 = make_roughness(g.u50, g.v, fixed50, LOCAL_RIDGE);
    const Roughness l10 = make_roughness(g.u10, g.v, fixed10, LOCAL_RIDGE);

    // A loss correction on the free cells of a table, as fields.
    auto corrected = [&](const std::vector<double>& F, const Roughness& q, const std::vector<double>& x) {
        std::vector<double> out_f = F;
        for (size_t a = 0; a < q.size(); ++a) out_f[q.cell[a]] -= x[a];
        return out_f;
    };
    auto reader = [](int curve, const StoredTable& T, const std::vector<Target>& targets,
                     std::vector<double>& values) {
        values.resize(targets.size());
        for (size_t k = 0; k < targets.size(); ++k) values[k] = read_surface(curve, T, targets[k].d, targets[k].h);
    };

    log.push_back("LOVHF50 fit through the engine's surface:");
    const std::vector<double> F50prior = loss_to_field(g.d50, P50);
    const std::vector<double> x50 = fit_two_stage(
        q50, l50, targets50,
        [&](const std::vector<double>& x, std::vector<double>& v) {
            reader(0, to_float(corrected(F50prior, q50, x)), targets50, v);
        },
        log);
    std::vector<double> F50 = corrected(F50prior, q50, x50);
    F50 = pin_and_refit(F50, fixed50, 0, g.d50, g.u50, g, targets50, log);
    set_row(F50, 0, lo1);
    set_row(F50, 5, lo6);
    set_row(F50, R50 - 1, lo25);
    out.smooth[LO50] = F50;

    // High VHF and UHF F(50,50): the low band plus each band's own
    // difference, a monotone curve in log-distance through the differences
    // at its printed rows.
    for (int id : {HI50, UHF50}) {
        out.smooth[id] = band50_from_low(g, F50, printed_row(in, id, 1), printed_row(in, id, 6),
                                         printed_row(in, id, 25), lo1, lo6, lo25);
    }

    // F(50,10): the band's F(50,50) field plus a time-variability term,
    // fitted to the low band's figures.
    auto field10_of = [&](int band, const std::vector<double>& b) {
        const int id10 = band * 2 + 1;
        return field10(g, printed_row(in, id10, 1), printed_row(in, id10, 30), out.smooth[band * 2], b);
    };
    std::vector<double> b = {13.0, -3.0, 120.0, 3.0};
    std::vector<Target> targets10;
    {
        const StoredTable T = to_float(field10_of(0, b));
        for (const Reference& r : by_table.low10) {
            targets10.push_back(target_of(r, [&](float d, float h) { return read_surface(1, T, d, h); }));
        }
    }
    log.push_back("LOVHF10 time variability fitted through the engine's surface:");
    if (targets10.size() >= b.size()) {
        auto misses = [&](const std::vector<double>& p) {
            const StoredTable T = to_float(field10_of(0, p));
            std::vector<double> r;
            for (const Target& tg : targets10) r.push_back(read_surface(1, T, tg.d, tg.h) - tg.T);
            return r;
        };
        b = least_squares(b, misses, 1e-3);
    }
    log.push_back(format("  level %.3f %+.3f w dB, reached over L = %.2f km, n = %.3f", b[0],
                         b[1], b[2], std::min(TIME_VARIABILITY_N_MAX, b[3])));
    for (int band = 0; band < 3; ++band) out.smooth[band * 2 + 1] = field10_of(band, b);

    log.push_back("LOVHF10 fit through the engine's surface:");
    {
        const std::vector<double> F10prior = out.smooth[LO10];
        const std::vector<double> x10 = fit_two_stage(
            q10, l10, targets10,
            [&](const std::vector<double>& x, std::vector<double>& v) {
                reader(1, to_float(corrected(F10prior, q10, x)), targets10, v);
            },
            log);
        out.smooth[LO10] = pin_and_refit(corrected(F10prior, q10, x10), fixed10, 1, g.d10, g.u10,
                                         g, targets10, log);
    }

    // The television bands: one correction of the loss, the same for both
    // curve families of the band (so the time variability between them
    // stays as built), fitted to the band's figures. An F(50,90) figure
    // reads 2 F(50,50) - F(50,10).
    // The correction leaves the rows inside ten miles alone: there the
    // bands are set by their printed rows and the near-station transition.
    std::vector<bool> fixed_tv = fixed50;
    for (int c = 0; c < 6 * NH; ++c) fixed_tv[c] = true;
    const Roughness qtv = make_roughness(g.u50, vr, fixed_tv, RIDGE);
    const Roughness ltv = make_roughness(g.u50, g.v, fixed_tv, LOCAL_RIDGE);
    for (int band = 1; band <= 2; ++band) {
        const std::vector<Reference>& refs = by_table.band[band];
        if (refs.empty()) continue;
        const int id50 = band * 2, id10 = band * 2 + 1;
        const std::vector<double> F5 = out.smooth[id50], F1 = out.smooth[id10];
        // The F(50,10) table with the correction of the F(50,50) cells of the
        // same distance (its rows are F(50,50)'s rows 6 on).
        auto corrected10 = [&](const std::vector<double>& x) {
            std::vector<double> c = F1;
            for (size_t k = 0; k < qtv.size(); ++k) {
                const int cell = qtv.cell[k], i = cell / NH - 5;
                if (i >= 0 && i < R10 && !fixed10[i * NH + cell % NH]) c[i * NH + cell % NH] -= x[k];
            }
            return c;
        };
        auto tables_with = [&](const std::vector<double>& x) {
            return std::make_pair(to_float(corrected(F5, qtv, x)), to_float(corrected10(x)));
        };
        auto value = [&](const Reference& r, const StoredTable& T50, const StoredTable& T10, float d,
                         float h) -> float {
            const float w50 = read_surface(0, T50, d, h);
            if (r.curve == CURVE_F50 || d < 15.0f) return w50;
            const float w10 = read_surface(1, T10, d, h);
            return r.curve == CURVE_F10 ? w10 : 2.0f * w50 - w10;
        };
        std::vector<Target> targets;
        {
            const auto T = tables_with(std::vector<double>(qtv.size(), 0.0));
            for (const Reference& r : refs) {
                targets.push_back(target_of(r, [&](float d, float h) { return value(r, T.first, T.second, d, h); }));
            }
        }
        log.push_back(format("%s and %s fit through the engine's surfaces:", table_name(id50), table_name(id10)));
        const Evaluate eval = [&](const std::vector<double>& xx, std::vector<double>& v) {
            const auto T = tables_with(xx);
            v.resize(targets.size());
            for (size_t k = 0; k < targets.size(); ++k) {
                v[k] = value(refs[k], T.first, T.second, targets[k].d, targets[k].h);
            }
        };
        const std::vector<double> x = fit_two_stage(qtv, ltv, targets, eval, log);
        out.smooth[id50] = corrected(F5, qtv, x);
        out.smooth[id10] = corrected10(x);
    }

    for (int id = 0; id < NTABLES; ++id) {
        out.tenths[id] = round_tenths(out.smooth[id]);
        out.printed[id] = table_curve(id) == 0 ? fixed50 : fixed10;
    }
    log.push_back("Continuation of the F(50,50) tables beyond 200 miles:");
    for (int band = 0; band < 3; ++band) {
        fit_far_end(g.d50, g.d10, g.h, out.smooth[band * 2], out.tenths[band * 2],
                    out.tenths[band * 2 + 1], table_name(band * 2), log);
    }
    log.push_back("Rise above the top height:");
    for (int id = 0; id < NTABLES; ++id) {
        keep_top_rising(table_curve(id) == 0 ? g.d50 : g.d10, out.printed[id], out.tenths[id],
                        table_name(id), log);
    }
    log.push_back("Search over the decimals:");
    discrete_search(in.refs, g, out, log);
    return out;
}

}  // namespace curvegen
