#include "tools/curvegen/decimals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <set>
#include <utility>

#include "engine/rules.h"
#include "tools/curvegen/figures.h"
#include "tools/curvegen/probe.h"
#include "tools/curvegen/report.h"
#include "tools/curvegen/shape.h"

namespace curvegen {

namespace {

// The continuation above the top height keeps rising while the last
// height step is at least TOP_STEP_KEPT_7THS sevenths of the one before.
constexpr int TOP_STEP_KEPT_7THS = 3;

// The row before the last may move by up to three tenths to keep the
// continuation beyond the last row below F(50,10), by at least
// FAR_END_MARGIN_DB; the F(50,10) rows that test it are those at least a
// kilometre beyond the last F(50,50) row (the grids share the 200-mile
// distance, up to rounding), and the end of the search, 500 km.
constexpr int FAR_END_REACH = 3;
constexpr double FAR_END_MARGIN_DB = 0.05;
constexpr double FAR_END_BEYOND_KM = 1.0;

// No value leaves the smooth surface by more than this, in dB: the search
// mends what rounding did, it does not reshape the curves. The slack lets
// a value exactly 0.3 dB away, as decimals are held in binary, through.
constexpr double MOVE_LIMIT = 0.3;
constexpr double MOVE_SLACK = 1e-9;
// A move is taken when it lowers the total miss by more than this (less
// is the noise of the sum).
constexpr double MISS_GAIN = 1e-9;

// How near to a figure's grid cell the search looks, in grid lines: the
// values it may move (the candidates), the values of which three are tried
// together (the nearest, which the answer feels most), and the values
// whose move asks the figure again (ITPLBV's patch of a grid cell reads
// the values up to two lines beyond its corners; one line more is allowed).
constexpr int CANDIDATE_LINES = 2;
constexpr int THREE_LINES = 1;
constexpr int AFFECT_LINES = 3;
// Of the values a missed figure feels, the eight it feels most are tried
// three at a time.
constexpr size_t THREE_FROM = 8;
// Bounds on the search: rounds of single moves followed by one pair or
// three, and passes of single moves in a round.
constexpr int ROUNDS = 80;
constexpr int SINGLE_PASSES = 100;
// More than the cells of any table.
constexpr int MAX_CELLS = 30 * NH;

class DecimalSearch {
public:
    DecimalSearch(const std::vector<Reference>& refs, const Grids& g, TableSet& out)
        : figs_(figures_of(refs, g)), g_(g), out_(out) {
        for (int id = 0; id < NTABLES; ++id) load(id);
        for (const Figure& f : figs_) {
            ans_.push_back(engine_answer(f.ref));
            total_miss_ += miss(f.ref, ans_.back());
        }
        // The free cells within two grid lines of a figure's cell.
        for (int id = 0; id < NTABLES; ++id) {
            for (int c = 0; c < static_cast<int>(out_.tenths[id].size()); ++c) {
                if (out_.printed[id][c]) continue;
                const Cell cell{id, c};
                for (const Figure& f : figs_) {
                    if (near(f, cell, CANDIDATE_LINES)) {
                        candidates_.push_back(cell);
                        break;
                    }
                }
            }
        }
    }

    double total_miss() const { return total_miss_; }
    int moves() const { return moves_; }

    void run() {
        for (int round = 0; round < ROUNDS && total_miss_ > 0; ++round) {
            single_moves();
            if (total_miss_ <= 0) break;
            if (best_pair()) continue;
            // Where no pair helps: threes among the values each missed
            // figure feels most.
            if (!best_three()) break;
        }
    }

private:
    void load(int table) { load_table(table_band(table), table_curve(table), tenths_to_float(out_.tenths[table])); }

    // The engine holds the tables as out_.tenths has them again.
    void restore(std::initializer_list<Cell> changed) {
        for (const Cell& cell : changed) load(cell.table);
    }

    int& value(const Cell& cell) { return out_.tenths[cell.table][cell.c]; }

    static bool near(const Figure& f, const Cell& cell, int lines) {
        for (const Cell& k : f.corners) {
            if (within(k, cell, lines, lines)) return true;
        }
        return false;
    }

    // The total miss with the changed cells as out_.tenths holds them, and
    // the answers in `trial`; only the figures the cells can affect are
    // asked again. Leaves the changed tables loaded.
    double evaluate(std::initializer_list<Cell> changed, std::vector<double>& trial) {
        restore(changed);
        trial = ans_;
        double m = 0;
        for (size_t k = 0; k < figs_.size(); ++k) {
            for (const Cell& cell : changed) {
                if (near(figs_[k], cell, AFFECT_LINES)) {
                    trial[k] = engine_answer(figs_[k].ref);
                    break;
                }
            }
            m += miss(figs_[k].ref, trial[k]);
        }
        return m;
    }

    bool allowed(const Cell& cell) const {
        const std::vector<int>& t = out_.tenths[cell.table];
        const int R = table_rows(cell.table);
        const std::vector<double>& d = table_curve(cell.table) == CURVE_F50 ? g_.d50 : g_.d10;
        return std::fabs(t[cell.c] / 10.0 - out_.smooth[cell.table][cell.c]) <= MOVE_LIMIT + MOVE_SLACK &&
               order_holds(t, R, d, cell.c) && top_rises(t, cell.c / NH);
    }

    // Written as the negation so that an answer with no miss to measure
    // counts as missed.
    bool missed(size_t k) const { return !(miss(figs_[k].ref, ans_[k]) <= 0); }

    // Single moves, while they help.
    void single_moves() {
        for (int pass = 0; pass < SINGLE_PASSES; ++pass) {
            bool moved = false;
            for (const Cell& cell : candidates_) {
                for (int step : {1, -1}) {
                    int& v = value(cell);
                    v += step;
                    if (!allowed(cell)) {
                        v -= step;
                        continue;
                    }
                    std::vector<double> trial;
                    const double trial_miss = evaluate({cell}, trial);
                    if (trial_miss < total_miss_ - MISS_GAIN) {
                        ans_ = trial;
                        total_miss_ = trial_miss;
                        moved = true;
                        ++moves_;
                    } else {
                        v -= step;
                        restore({cell});
                    }
                }
            }
            if (!moved || total_miss_ <= 0) break;
        }
    }

    // The best pair of moves around a figure still missed, taken if it
    // lowers the total miss. Figures close together share most of their
    // pairs; a pair already tried for an earlier figure is not tried again,
    // since nothing has changed since and the best so far is no worse.
    bool best_pair() {
        double best = total_miss_;
        Cell b1{-1, 0}, b2{-1, 0};
        int bs1 = 0, bs2 = 0;
        std::vector<double> best_ans;
        const size_t n = candidates_.size();
        std::vector<bool> tried(n * n, false);
        for (size_t k = 0; k < figs_.size(); ++k) {
            if (!missed(k)) continue;
            std::vector<size_t> cells;  // numbers of candidates, in order
            for (size_t a = 0; a < n; ++a) {
                if (near(figs_[k], candidates_[a], CANDIDATE_LINES)) cells.push_back(a);
            }
            for (size_t p1 = 0; p1 < cells.size(); ++p1) {
                for (size_t p2 = p1 + 1; p2 < cells.size(); ++p2) {
                    if (tried[cells[p1] * n + cells[p2]]) continue;
                    tried[cells[p1] * n + cells[p2]] = true;
                    for (int s1 : {1, -1}) {
                        for (int s2 : {1, -1}) {
                            const Cell c1 = candidates_[cells[p1]], c2 = candidates_[cells[p2]];
                            value(c1) += s1;
                            value(c2) += s2;
                            if (allowed(c1) && allowed(c2)) {
                                std::vector<double> trial;
                                const double m = evaluate({c1, c2}, trial);
                                if (m < best - MISS_GAIN) {
                                    best = m;
                                    b1 = c1, b2 = c2, bs1 = s1, bs2 = s2;
                                    best_ans = trial;
                                }
                            }
                            value(c1) -= s1;
                            value(c2) -= s2;
                            restore({c1, c2});
                        }
                    }
                }
            }
        }
        if (b1.table < 0) return false;
        value(b1) += bs1;
        value(b2) += bs2;
        restore({b1, b2});
        ans_ = best_ans;
        total_miss_ = best;
        moves_ += 2;
        return true;
    }

    // The best three moves among the values the first missed figure that
    // has one feels most, taken if they lower the total miss. As with the
    // pairs, three values already tried for an earlier figure are not tried
    // again.
    bool best_three() {
        double best = total_miss_;
        std::vector<Cell> best3;
        std::vector<int> steps3;
        std::vector<double> best_ans;
        std::set<std::array<int, 3>> tried;
        auto key = [](const Cell& cell) { return cell.table * MAX_CELLS + cell.c; };
        for (size_t k = 0; k < figs_.size() && best3.empty(); ++k) {
            if (!missed(k)) continue;
            std::vector<std::pair<double, Cell>> felt;
            for (const Cell& cell : candidates_) {
                if (!near(figs_[k], cell, THREE_LINES)) continue;
                value(cell) += 1;
                restore({cell});
                felt.push_back({std::fabs(engine_answer(figs_[k].ref) - ans_[k]), cell});
                value(cell) -= 1;
                restore({cell});
            }
            std::sort(felt.begin(), felt.end(), [](const auto& a1, const auto& a2) { return a1.first > a2.first; });
            if (felt.size() > THREE_FROM) felt.resize(THREE_FROM);
            for (size_t p1 = 0; p1 < felt.size(); ++p1) {
                for (size_t p2 = p1 + 1; p2 < felt.size(); ++p2) {
                    for (size_t p3 = p2 + 1; p3 < felt.size(); ++p3) {
                        const Cell c[3] = {felt[p1].second, felt[p2].second, felt[p3].second};
                        std::array<int, 3> three = {key(c[0]), key(c[1]), key(c[2])};
                        std::sort(three.begin(), three.end());
                        if (!tried.insert(three).second) continue;
                        for (int signs = 0; signs < 8; ++signs) {
                            int st[3];
                            for (int e = 0; e < 3; ++e) st[e] = (signs >> e) & 1 ? 1 : -1;
                            for (int e = 0; e < 3; ++e) value(c[e]) += st[e];
                            if (allowed(c[0]) && allowed(c[1]) && allowed(c[2])) {
                                std::vector<double> trial;
                                const double m = evaluate({c[0], c[1], c[2]}, trial);
                                if (m < best - MISS_GAIN) {
                                    best = m;
                                    best3 = {c[0], c[1], c[2]};
                                    steps3 = {st[0], st[1], st[2]};
                                    best_ans = trial;
                                }
                            }
                            for (int e = 0; e < 3; ++e) value(c[e]) -= st[e];
                            restore({c[0], c[1], c[2]});
                        }
                    }
                }
            }
        }
        if (best3.empty()) return false;
        for (int e = 0; e < 3; ++e) value(best3[e]) += steps3[e];
        restore({best3[0], best3[1], best3[2]});
        ans_ = best_ans;
        total_miss_ = best;
        moves_ += 3;
        return true;
    }

    const std::vector<Figure> figs_;
    const Grids& g_;
    TableSet& out_;
    std::vector<Cell> candidates_;
    std::vector<double> ans_;  // the engine's answer to each figure
    double total_miss_ = 0;
    int moves_ = 0;
};

}  // namespace

bool order_holds(const std::vector<int>& t, int R, const std::vector<double>& d, int c) {
    const int i = c / NH, j = c % NH;
    auto at = [&](int ii, int jj) { return t[ii * NH + jj]; };
    if (i > 0 && !(at(i, j) < at(i - 1, j))) return false;
    if (i + 1 < R && !(at(i + 1, j) < at(i, j))) return false;
    if (j > 0 && at(i, j) < at(i, j - 1)) return false;
    if (j + 1 < NH && at(i, j + 1) < at(i, j)) return false;
    return at(i, j) / 10.0 < free_space(d[i]);
}

bool top_rises(const std::vector<int>& t, int row) {
    const int c = row * NH + NH - 1;
    return 7 * (t[c] - t[c - 1]) >= TOP_STEP_KEPT_7THS * (t[c - 1] - t[c - 2]);
}

void fit_far_end(const Grids& g, const std::vector<double>& smooth, std::vector<int>& t50, const std::vector<int>& t10,
                 const char* name, std::vector<std::string>& log) {
    const std::vector<double>&d50 = g.d50, &d10 = g.d10, &h = g.h;
    const int R50 = static_cast<int>(d50.size()), R10 = static_cast<int>(d10.size());
    const int ib = R50 - 2;  // the free row before the last
    const float DL = static_cast<float>(d50[R50 - 1]), DP = static_cast<float>(d50[ib]);
    // The F(50,10) rows beyond the last F(50,50) row, and the end of the
    // search on F(50,10)'s own continuation.
    std::vector<float> D;
    for (int i = 0; i < R10; ++i) {
        if (d10[i] > d50[R50 - 1] + FAR_END_BEYOND_KM) D.push_back(static_cast<float>(d10[i]));
    }
    const int first10 = R10 - static_cast<int>(D.size());
    D.push_back(rarovar::detail::SEARCH_END_KM);
    int changed = 0;
    for (int j = 0; j < NH; ++j) {
        std::vector<float> F10;
        for (int i = first10; i < R10; ++i) F10.push_back(t10[i * NH + j] / 10.0f);
        F10.push_back(rarovar::detail::beyond_table(F10[F10.size() - 1], F10[F10.size() - 2],
                                                    static_cast<float>(d10[R10 - 1]), static_cast<float>(d10[R10 - 2]),
                                                    D.back()));
        const int cb = ib * NH + j;
        const int rb = t50[cb];
        int best_b = rb;
        double best = 1e300;
        for (int sb = -FAR_END_REACH; sb <= FAR_END_REACH; ++sb) {
            t50[cb] = rb + sb;
            if (!order_holds(t50, R50, d50, cb)) continue;
            const float FL = t50[(R50 - 1) * NH + j] / 10.0f, FP = t50[cb] / 10.0f;
            bool holds = true;
            float f90_before = INFINITY;
            for (size_t k = 0; k < D.size(); ++k) {
                const float F50 = rarovar::detail::beyond_table(FL, FP, DL, DP, D[k]);
                const float f90 = 2.0f * F50 - F10[k];
                holds = holds && F10[k] - F50 >= FAR_END_MARGIN_DB && f90 < f90_before;
                f90_before = f90;
            }
            if (!holds) continue;
            const double e = t50[cb] / 10.0 - smooth[cb];
            if (e * e < best) {
                best = e * e;
                best_b = t50[cb];
            }
        }
        if (best == 1e300)
            log.push_back(format("  %s: no rounding at %.1f m keeps the continuation below F(50,10)", name, h[j]));
        changed += best_b != rb;
        t50[cb] = best_b;
    }
    log.push_back(
        format("  %s: %d values of row 24 rounded the other way or moved for the continuation", name, changed));
}

// Above the highest antenna (1524 m, up to the 1600 m the engine accepts)
// ITPLBV continues each distance with the trend of the last two height
// steps; when the last step is much smaller than the one before, the
// continuation turns down and a higher antenna would reach less far.
void keep_top_rising(const std::vector<double>& d, const std::vector<bool>& fixed, std::vector<int>& t,
                     const char* name, std::vector<std::string>& log) {
    const int R = static_cast<int>(d.size());
    int raised = 0;
    for (int i = 0; i < R; ++i) {
        if (fixed[i * NH]) continue;
        const int c = i * NH + NH - 1;
        while (!top_rises(t, i)) {
            t[c] += 1;
            if (!order_holds(t, R, d, c)) {
                t[c] -= 1;
                log.push_back(format("  %s: row %d cannot keep rising above the top height", name, i + 1));
                break;
            }
            ++raised;
        }
    }
    log.push_back(format("  %s: %d tenths added at the top height", name, raised));
}

void search_decimals(const std::vector<Reference>& refs, const Grids& g, TableSet& out, std::vector<std::string>& log) {
    DecimalSearch search(refs, g, out);
    log.push_back(format("  after rounding: total miss %.4f", search.total_miss()));
    search.run();
    log.push_back(format("  after %d moves of 0.1 dB: total miss %.4f", search.moves(), search.total_miss()));
}

}  // namespace curvegen
