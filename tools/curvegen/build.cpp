#include "tools/curvegen/build.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "tools/curvegen/decimals.h"
#include "tools/curvegen/figures.h"
#include "tools/curvegen/fit.h"
#include "tools/curvegen/linalg.h"
#include "tools/curvegen/report.h"
#include "tools/curvegen/rows.h"
#include "tools/curvegen/probe.h"
#include "tools/curvegen/shape.h"

namespace curvegen {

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
        fit_far_end(g, out.smooth[band * 2], out.tenths[band * 2],
                    out.tenths[band * 2 + 1], table_name(band * 2), log);
    }
    log.push_back("Rise above the top height:");
    for (int id = 0; id < NTABLES; ++id) {
        keep_top_rising(table_curve(id) == 0 ? g.d50 : g.d10, out.printed[id], out.tenths[id],
                        table_name(id), log);
    }
    log.push_back("Search over the decimals:");
    search_decimals(in.refs, g, out, log);
    return out;
}

}  // namespace curvegen
