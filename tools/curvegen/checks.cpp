/*
 * Measures how finished curve tables behave once the engine interpolates between their values. The
 * quick sweep in curve_faults counts places where a curve rises with distance or the families
 * cross. The long run in run_checks replays the published figures, then examines order, free
 * space, bends, the gaps between families and reach, and turns the results into report lines. Both
 * first load the rounded tables into the engine, whose calls read that shared state, so loading
 * has to come before any reading. Surface reads that take a table as an argument work from local
 * copies instead.
 */
#include "tools/curvegen/checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/curve_tables.h"
#include "engine/delkor.h"
#include "engine/f5090.h"
#include "engine/rules.h"
#include "tools/curvegen/linalg.h"
#include "tools/curvegen/probe.h"
#include "tools/curvegen/report.h"
#include "tools/curvegen/rows.h"
#include "tools/curvegen/shape.h"

using namespace rarovar;

namespace curvegen {

namespace {
// Every value travels as a double, so a format given here must use floating conversions, and
// counts are printed with %.0f. Arguments beyond those the format asks for are ignored, and text
// past 255 characters is cut off.
std::string line(const char* f, double a = 0, double b = 0, double c = 0, double d = 0, double e = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a, b, c, d, e);
    return buf;
}

// Indexed by band number: one channel that makes the engine choose that band's tables.
const int16_t BAND_CHANNEL[3] = {265, 10, 40};

// The distance to a field read from the curves, or -1 when the engine
// answers from free space or finds the field beyond the curves: those
// answers do not come from the tables.
float distance_for(int band, int curve, float erp, float haat, float field) {
    // DELKOR takes field and distance by reference, and its switch decides which one is solved
    // for: 2 here gives the distance, while run_checks passes 1 to get the field.
    float FIELD = field, DISTANCE = 0.0f;
    int16_t IERR = 0;
    DELKOR(erp, haat, BAND_CHANNEL[band], FIELD, DISTANCE, 2, static_cast<int16_t>(curve), IERR);
    return IERR == 1 || IERR == 2 ? -1.0f : DISTANCE;
}

// The distances and heights of a sweep of the curves.
std::vector<float> sweep_distances(double step_km) {
    std::vector<float> d;
    // Each distance is computed from k rather than by repeated adding, so rounding errors do not
    // pile up. step_km must be positive or the loop would not end.
    for (int k = 0; 1.5 + step_km * k <= 500.0; ++k) d.push_back(static_cast<float>(1.5 + step_km * k));
    std::vector<double> lines = distance_grid50();
    for (double x : distance_grid10()) lines.push_back(x);
    lines.push_back(15.0);
    for (double x : lines) {
        // The slope may change abruptly at a grid line, and at 15 km the engine changes the table
        // it reads for F(50,10), so each of these is sampled on the spot and 1 m to either side.
        for (double side : {-1e-3, 0.0, 1e-3}) d.push_back(static_cast<float>(x + side));
    }
    // The regular steps may stop short of the end: with a step of 1 km the last one is 499.5.
    d.push_back(500.0f);
    // The order matters beyond removing duplicates: curve_faults compares each reading with the
    // nearer ones before it.
    std::sort(d.begin(), d.end());
    d.erase(std::unique(d.begin(), d.end()), d.end());
    return d;
}

// Heights are spaced by equal ratios, as in log height: with 32 steps, number 16 is the square
// root of 30 * 1600, about 219 m. Grid heights are added with points 5 cm to either side. The
// result is left unsorted, since callers treat each height by itself.
std::vector<float> sweep_heights(int steps) {
    std::vector<float> h = {30.0f, 1600.0f};
    for (int b = 1; b < steps; ++b) h.push_back(static_cast<float>(30.0 * std::pow(1600.0 / 30.0, double(b) / steps)));
    for (double g : height_grid()) {
        for (double side : {-0.05, 0.0, 0.05}) h.push_back(static_cast<float>(g + side));
    }
    return h;
}

void load_all(const TableSet& tables) {
    for (int id = 0; id < NTABLES; ++id)
        load_table(table_band(id), table_curve(id), tenths_to_float(tables.tenths[id]));
}

}  // namespace

// Walks outward along each curve at a fixed band and height, comparing every reading with the
// lowest one nearer in. The counts are of faulty samples, not of separate bumps: readings of 60.0,
// 59.0, 59.5 and 59.2 dB give two rises, by 0.5 and 0.2, as long as both exceed CURVE_FAULT_DB.
CurveFaults curve_faults(const TableSet& tables, double step_km, int heights) {
    load_all(tables);
    const std::vector<float> d = sweep_distances(step_km);
    const int n = static_cast<int>(d.size());
    std::vector<float> F50(d.size()), F10(d.size());
    CurveFaults out;
    auto note = [&](long& count, double by, const char* what, int band, float h, float dd) {
        // Differences up to the threshold pass. The first sample of a curve passes too, because
        // its difference from an infinite minimum is minus infinity.
        if (!(by > CURVE_FAULT_DB)) return;
        ++count;
        if (by > out.worst) {
            out.worst = by;
            out.where = format("%s by %.3f dB, channel %d, %.2f m, %.3f km", what, by, BAND_CHANNEL[band], h, dd);
        }
    };
    for (int band = 0; band < NBANDS; ++band) {
        for (float h : sweep_heights(heights)) {
            read_curves(band, n, d.data(), h, F50.data(), F10.data());
            double low50 = INFINITY, low10 = INFINITY, low90 = INFINITY;
            for (int k = 0; k < n; ++k) {
                const float F90 = rarovar::detail::f5090_field(F50[k], F10[k]);
                note(out.rises, F50[k] - low50, "F(50,50) rises", band, h, d[k]);
                note(out.rises, F10[k] - low10, "F(50,10) rises", band, h, d[k]);
                note(out.rises, F90 - low90, "F(50,90) rises", band, h, d[k]);
                note(out.inversions, F50[k] - F10[k], "F(50,10) below F(50,50)", band, h, d[k]);
                note(out.inversions, F90 - F50[k], "F(50,90) above F(50,50)", band, h, d[k]);
                // Keeping the minimum instead of the previous reading catches a slow climb whose
                // single steps each stay under the threshold.
                low50 = std::min<double>(low50, F50[k]);
                low10 = std::min<double>(low10, F10[k]);
                low90 = std::min<double>(low90, F90);
            }
        }
    }
    return out;
}

namespace {

// The F(50,10) table's surface below the F(50,50) table's, both read as
// the engine reads a table (continued beyond its last distance) but before
// the engine keeps F(50,10) from falling below F(50,50).
void f10_below_f50(const std::vector<StoredTable>& T, Checks& out) {
    for (int band = 0; band < NBANDS; ++band) {
        const StoredTable &T50 = T[table_id(band, CURVE_F50)], &T10 = T[table_id(band, CURVE_F10)];
        // table_field takes its reader as a callback, so the continuation beyond the last distance
        // is applied to the tables passed in T, not to those loaded in the engine.
        const auto read = [&](int16_t curve, float U, float V) {
            return read_surface(curve, curve == CURVE_F50 ? T50 : T10, U, V);
        };
        for (int a = 0; a <= 600; ++a) {
            const float d = static_cast<float>(15.0 * std::pow(500.0 / 15.0, a / 600.0));
            for (float h : sweep_heights(24)) {
                const float below = rarovar::detail::table_field(read, CURVE_F50, d, h) -
                                    rarovar::detail::table_field(read, CURVE_F10, d, h);
                // The strict comparison keeps the first place that reaches the largest shortfall,
                // so the distance and height reported belong to the value reported.
                if (below > out.f10_below) {
                    out.f10_below = below;
                    out.f10_below_where = format("channel %d, %.2f m, %.2f km", BAND_CHANNEL[band], h, d);
                }
            }
        }
    }
}

}  // namespace

const char* curve_name(int curve) {
    return curve == CURVE_F50 ? "F(50,50)" : curve == CURVE_F10 ? "F(50,10)" : "F(50,90)";
}

// The answer is a field in dBu or a distance in km, depending on what the figure publishes. In the
// distance form a positive difference means the engine reaches farther than published.
std::string figure_line(const Reference& r, double answer) {
    char buf[256];
    if (r.is_field) {
        std::snprintf(buf, sizeof buf, "  %s ch %3d %7.3f kW %6.1f m %6.1f km: field %.4f dBu, published %.2f",
                      curve_name(r.curve), r.channel, r.erp, r.haat, r.distance, answer, r.field);
    } else {
        std::snprintf(buf, sizeof buf,
                      "  %s ch %3d %7.3f kW %6.1f m %5.1f dBu: %8.3f km, published %7.3f "
                      "(%+6.3f, tolerance %.3f)",
                      curve_name(r.curve), r.channel, r.erp, r.haat, r.field, answer, r.distance, answer - r.distance,
                      r.tolerance());
    }
    return buf;
}

// Measures each interior point's change of slope times half the span of its neighbours, which
// gives a bend in the units of y even on uneven spacing. With equal steps this is the plain second
// difference: y = 0, 1, 0 at x = 0, 1, 2 gives slopes 1 and -1 and a bend of -2. The x values must
// be distinct and in order; fewer than three points leave the result at its defaults.
Bends bends(const std::vector<double>& x, const std::vector<double>& y) {
    Bends out;
    std::vector<double> R;
    for (size_t i = 1; i + 1 < x.size(); ++i) {
        const double left = (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        const double right = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
        R.push_back((right - left) * 0.5 * (x[i + 1] - x[i - 1]));
    }
    for (size_t k = 0; k < R.size(); ++k) {
        out.largest = std::max(out.largest, std::fabs(R[k]));
        if (k + 1 < R.size() && R[k] * R[k + 1] < 0) {
            // A zig-zag is two neighbouring bends of opposite sign, scored by the smaller one, so
            // a strong bend followed by a slight correction counts little: -2 and +0.1 score 0.1.
            out.zigzag = std::max(out.zigzag, std::min(std::fabs(R[k]), std::fabs(R[k + 1])));
        }
    }
    return out;
}

// Runs every check to the end and records the results without throwing on a poor one. The extremes
// are running minima and maxima over samples, so they describe the points visited and not the
// whole surface.
Checks run_checks(const TableSet& tables, const Inputs& inputs) {
    Checks out;
    std::vector<StoredTable> T;
    for (int id = 0; id < NTABLES; ++id) {
        // T keeps float copies for the direct surface reads below, while the load gives the engine
        // the same values for engine_answer, DELKOR and F5090.
        T.push_back(tenths_to_float(tables.tenths[id]));
        load_working_table(static_cast<int16_t>(table_band(id)), static_cast<int16_t>(table_curve(id)),
                           T.back().data());
    }
    const std::vector<double> d50 = distance_grid50(), d10 = distance_grid10(), h = height_grid();
    std::vector<double> v;
    for (double x : h) v.push_back(std::log10(x));

    // The published figures.
    out.lines.push_back("Published figures through the engine:");
    for (const Reference& r : inputs.refs) {
        const double a = engine_answer(r);
        const bool met = reproduces(r, a);
        out.figures.push_back({r, a, met});
        out.lines.push_back(figure_line(r, a) + (met ? "" : "  MISSED"));
    }

    // Order, free space, smoothness.
    out.free_space_margin = 1e9;
    for (int id = 0; id < NTABLES; ++id) {
        const std::vector<double>& d = table_curve(id) == 0 ? d50 : d10;
        const int R = static_cast<int>(d.size());
        const std::vector<int>& t = tables.tenths[id];
        for (int i = 0; i < R; ++i) {
            for (int j = 0; j < NH; ++j) {
                const int c = i * NH + j;
                // The rule is strict along distance and loose along height: 60.4 dB repeated at
                // the next distance is a fault, but repeated at the next height is allowed. A cell
                // that breaks both rules counts once.
                if ((i > 0 && !(t[c] < t[c - NH])) || (j > 0 && t[c] < t[c - 1])) ++out.order_faults;
                out.free_space_margin = std::min(out.free_space_margin, free_space(d[i]) - t[c] / 10.0);
            }
        }
        // The surface between the grid lines too, from 1.5 km to the end of the curves.
        const double dmax = table_curve(id) == 0 ? 300.0 : 500.0;
        const double dmin = table_curve(id) == 0 ? 1.5 : 15.0;
        for (int a = 0; a <= 400; ++a) {
            // Equal ratios again, within the range used for this family: halfway from 1.5 to 300
            // km is about 21.2 km.
            const float dd = static_cast<float>(dmin * std::pow(dmax / dmin, a / 400.0));
            for (int b = 0; b <= 60; ++b) {
                const float hh = static_cast<float>(30.0 * std::pow(1600.0 / 30.0, b / 60.0));
                const float f = read_surface(table_curve(id), T[id], dd, hh);
                out.free_space_margin = std::min(out.free_space_margin, free_space(dd) - f);
            }
        }
        // Bends are taken against log distance down each column, then against log height along
        // each row, using the table values after rounding to tenths.
        std::vector<double> u;
        for (double x : d) u.push_back(std::log10(x));
        for (int j = 0; j < NH; ++j) {
            std::vector<double> col;
            for (int i = 0; i < R; ++i) col.push_back(t[i * NH + j] / 10.0);
            const Bends b = bends(u, col);
            out.zigzag_distance[id] = std::max(out.zigzag_distance[id], b.zigzag);
            out.bend_distance[id] = std::max(out.bend_distance[id], b.largest);
        }
        for (int i = 0; i < R; ++i) {
            std::vector<double> row;
            for (int j = 0; j < NH; ++j) row.push_back(t[i * NH + j] / 10.0);
            const Bends b = bends(v, row);
            out.zigzag_height[id] = std::max(out.zigzag_height[id], b.zigzag);
            out.bend_height[id] = std::max(out.bend_height[id], b.largest);
        }
    }
    // F(50,90) against F(50,50), both as the engine reads them with SWITCH
    // 1, sampled finely from 15 km (inside it they are the same) to 300 km:
    // F(50,90) is never above F(50,50) where F(50,10) is not below it.
    out.f90_excess_near = -1e9;
    out.f90_excess_far = -1e9;
    for (int band = 0; band < 3; ++band) {
        for (int a = 0; a <= 300; ++a) {
            const float d = static_cast<float>(15.0 * std::pow(300.0 / 15.0, a / 300.0));
            for (int b = 0; b <= 40; ++b) {
                const float hh = static_cast<float>(30.0 * std::pow(1600.0 / 30.0, b / 40.0));
                float F50 = 0, F90 = 0, D = d;
                int16_t IERR = 0;
                DELKOR(1.0f, hh, BAND_CHANNEL[band], F50, D, 1, 0, IERR);
                F5090(1.0f, hh, BAND_CHANNEL[band], F90, D, 1, IERR);
                // The reference picks which of the two maxima this sample may raise. Step 75 lies
                // at about 31.7 km and counts as near; step 76, at about 32.0 km, is just past the
                // limit and counts as far.
                double& worst = d < 32.0f ? out.f90_excess_near : out.f90_excess_far;
                worst = std::max(worst, static_cast<double>(F90 - F50));
            }
        }
    }
    f10_below_f50(T, out);
    // F(50,10) against the F(50,50) surface (continued beyond its last
    // distance as the engine does), from 32 km on.
    out.f10_margin = 1e9;
    for (int band = 0; band < 3; ++band) {
        // The curve argument is ignored because only the F(50,50) table is read here. Indexing by
        // band * 2, and band * 2 + 1 below, relies on TableId listing each band's F(50,50)
        // directly before its F(50,10).
        const auto read50 = [&](int16_t, float U, float V) { return read_surface(0, T[band * 2], U, V); };
        for (int i = 1; i < static_cast<int>(d10.size()); ++i) {
            for (int j = 0; j < NH; ++j) {
                const float f50 = rarovar::detail::table_field(read50, CURVE_F50, static_cast<float>(d10[i]),
                                                               static_cast<float>(h[j]));
                out.f10_margin = std::min(out.f10_margin, tables.tenths[band * 2 + 1][i * NH + j] / 10.0 - f50);
            }
        }
    }
    // Reach against power and height, for every band and curve.
    const float fields[] = {80, 70, 60, 54, 48, 40, 34, 28, 20, 10};
    for (int band = 0; band < 3; ++band) {
        for (int curve = 0; curve < 2; ++curve) {
            for (float field : fields) {
                for (int b = 0; b <= 24; ++b) {
                    const float haat = static_cast<float>(30.0 * std::pow(1600.0 / 30.0, b / 24.0));
                    std::vector<double> logd;
                    float prev = -1;
                    for (int a = 0; a <= 40; ++a) {
                        // Power runs from 0.01 to 100 kW in 40 equal steps of 0.1 decade. The even
                        // spacing is what lets the plain second difference below serve as a
                        // measure of roughness.
                        const float erp = static_cast<float>(0.01 * std::pow(1e4, a / 40.0));
                        const float dist = distance_for(band, curve, erp, haat, field);
                        if (dist <= 0) {  // not from the curves: a new run starts
                            logd.clear();
                            // With -1 here the first distance of a new run cannot count as a
                            // fault, and clearing logd keeps a second difference from spanning the
                            // gap.
                            prev = -1;
                            continue;
                        }
                        if (dist < prev) ++out.reach_faults;
                        prev = dist;
                        logd.push_back(std::log10(dist));
                        const size_t k = logd.size() - 1;
                        if (k >= 2) {
                            // Zero when log distance grows evenly with log power: logs of 1.0, 1.1
                            // and 1.2 give 0, while 1.0, 1.1 and 1.25 give 0.05.
                            out.reach_roughness =
                                std::max(out.reach_roughness, std::fabs(logd[k] - 2 * logd[k - 1] + logd[k - 2]));
                        }
                    }
                }
                // The same test the other way round: power is held and height climbs, and faults
                // go into the same count as those of the power sweep.
                for (int a = 0; a <= 20; ++a) {
                    const float erp = static_cast<float>(0.01 * std::pow(1e4, a / 20.0));
                    float prev = -1;
                    for (int b = 0; b <= 48; ++b) {
                        const float haat = static_cast<float>(30.0 * std::pow(1600.0 / 30.0, b / 48.0));
                        const float dist = distance_for(band, curve, erp, haat, field);
                        // Close in, the printed rows of the tallest antennas are
                        // level, and the interpolation dips by metres there.
                        if (dist <= 0 || dist < 10.0f || (haat > 1219.2f && dist < 20.0f)) {
                            prev = -1;
                            continue;
                        }
                        if (dist < prev) ++out.reach_faults;
                        prev = dist;
                    }
                }
            }
        }
    }
    out.lines.push_back(line("Order faults: %.0f", out.order_faults));
    out.lines.push_back(line("Least margin below free space (tables and surface): %.3f dB", out.free_space_margin));
    out.lines.push_back(line("Least F(50,10) - F(50,50) from 32 km on: %.3f dB", out.f10_margin));
    // Uses format because the place is text, which line cannot take.
    out.lines.push_back(format("F(50,10) table below F(50,50), before the engine's bound: at most %.3f dB (%s)",
                               out.f10_below, out.f10_below_where.c_str()));
    out.lines.push_back(line("Largest F(50,90) - F(50,50): %.3f dB from 15 to 32 km, %.3f dB from 32 to 300 km",
                             out.f90_excess_near, out.f90_excess_far));
    for (int id = 0; id < NTABLES; ++id) {
        out.lines.push_back(std::string(table_name(id)) + ": " +
                            line("bends in log-distance: largest %.2f dB, largest zig-zag %.2f dB; "
                                 "in log-height: largest %.2f dB, largest zig-zag %.2f dB",
                                 out.bend_distance[id], out.zigzag_distance[id], out.bend_height[id],
                                 out.zigzag_height[id]));
    }
    out.lines.push_back(
        line("Reach: %.0f faults (more power, or more height from 10 km out, reaching less "
             "far), largest second difference of log10 distance per 0.1 decade of ERP %.5f",
             out.reach_faults, out.reach_roughness));
    return out;
}

}  // namespace curvegen
