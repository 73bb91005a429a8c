#include "tools/curvegen/build.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "tools/curvegen/checks.h"
#include "tools/curvegen/decimals.h"
#include "tools/curvegen/figures.h"
#include "tools/curvegen/fit.h"
#include "tools/curvegen/probe.h"
#include "tools/curvegen/report.h"
#include "tools/curvegen/rows.h"

namespace curvegen {

namespace {

// The Jacobian steps of the two shape fits: the horizon's parameters are
// factors and exponents near 1, the time-variability term's are dB and km.
constexpr double SHAPE_JACOBIAN_STEP = 1e-4;
constexpr double TIME_VARIABILITY_JACOBIAN_STEP = 1e-3;
// Where the fit of the time-variability term starts, in round numbers: a
// level of 13 dB at the lowest antenna and 3 dB less at the highest,
// reached over 120 km, levelling off with n = 3.
const std::vector<double> TIME_VARIABILITY_START = {13.0, -3.0, 120.0, 3.0};
// The sweep that checks the finished tables: steps of 0.1 km and 32 steps
// of height, besides every grid line.
constexpr double CURVE_CHECK_STEP_KM = 0.1;
constexpr int CURVE_CHECK_HEIGHTS = 32;

// What the steps of the build share.
struct Build {
    const Inputs& in;
    Grids g;
    FiguresByTable figures;
    // The cells a fit may not move: the printed rows.
    std::vector<bool> printed50, printed10;
    // The smoothing fit's height scale, log10(h + HEIGHT_OFFSET).
    std::vector<double> vr;
    // The low band's printed F(50,50) rows at 1, 10 and 200 miles.
    const RowValues &lo1, &lo6, &lo25;
};

// A loss correction x on the free cells of q, applied to the field table F.
std::vector<double> corrected(const std::vector<double>& F, const Roughness& q, const std::vector<double>& x) {
    std::vector<double> out_f = F;
    for (size_t a = 0; a < q.size(); ++a) out_f[q.cell[a]] -= x[a];
    return out_f;
}

// The values of the surface T (curve number `curve`) at the targets.
void surface_at(int curve, const StoredTable& T, const std::vector<Target>& targets, std::vector<double>& values) {
    const size_t K = targets.size();
    std::vector<float> d(K), h(K), w(K);
    for (size_t k = 0; k < K; ++k) d[k] = targets[k].d, h[k] = targets[k].h;
    read_surface(curve, T, static_cast<int>(K), d.data(), h.data(), w.data());
    values.assign(w.begin(), w.end());
}

// A low-band table of curve number `curve` fitted through the engine's
// surface to its figures' targets: the two-stage fit of corrections to its
// shape before the fit (`shaped`, a field table), then the values the
// figures lean on most held at their decimals and the rest fitted again.
std::vector<double> fit_low_band(const Build& b, int curve, const std::vector<double>& shaped,
                                 const std::vector<Target>& targets, std::vector<std::string>& log) {
    const Grids& g = b.g;
    const std::vector<double>& u = curve == CURVE_F50 ? g.u50 : g.u10;
    const std::vector<bool>& printed = curve == CURVE_F50 ? b.printed50 : b.printed10;
    const Roughness smooth = make_roughness(u, b.vr, printed, RIDGE);
    const Roughness local = make_roughness(u, g.v, printed, LOCAL_RIDGE);
    const std::vector<double> x = fit_two_stage(
        smooth, local, targets,
        [&](const std::vector<double>& xx, std::vector<double>& v) {
            surface_at(curve, to_float(corrected(shaped, smooth, xx)), targets, v);
        },
        log);
    return pin_and_refit(corrected(shaped, smooth, x), printed, curve, g, targets, log);
}

// The low band's F(50,50): the shape, its four parameters fitted to the
// figures in dB, then the corrections fitted through the engine's surface.
std::vector<double> fit_low50(const Build& b, std::vector<std::string>& log) {
    const Grids& g = b.g;
    auto low_shape = [&](const FarShape& sh, std::vector<std::string>* to) {
        return low50_loss(g, b.lo1, b.lo6, b.lo25, sh, to);
    };
    std::vector<Target> targets;
    {
        const StoredTable T = to_float(loss_to_field(g.d50, low_shape(SMOOTH_EARTH_SHAPE, nullptr)));
        for (const Reference& r : b.figures.low50) {
            targets.push_back(target_of(r, [&](float d, float h) { return read_surface(CURVE_F50, T, d, h); }));
        }
    }

    log.push_back("LOVHF50 shape before the fit:");
    FarShape shape = SMOOTH_EARTH_SHAPE;
    {
        auto misses = [&](const std::vector<double>& p) {
            const FarShape sh{{p[0], p[1], p[2], p[3]}};
            const StoredTable T = to_float(loss_to_field(g.d50, low_shape(sh, nullptr)));
            std::vector<double> r;
            for (const Target& tg : targets) r.push_back(read_surface(CURVE_F50, T, tg.d, tg.h) - tg.T);
            return r;
        };
        const std::vector<double> p =
            least_squares({shape.e[0], shape.e[1], shape.e[2], shape.e[3]}, misses, SHAPE_JACOBIAN_STEP);
        shape = FarShape{{p[0], p[1], p[2], p[3]}};
        const std::vector<double> r = misses(p);
        double ss = 0;
        for (double v : r) ss += v * v;
        log.push_back(
            format("  horizon %.4f (h^%.4f %+.4f) km, width %.4f decades: rms miss "
                   "%.4f dB",
                   shape.e[0], shape.e[3], shape.e[1], shape.e[2], std::sqrt(ss / std::max<size_t>(1, r.size()))));
    }
    const std::vector<double> shaped = loss_to_field(g.d50, low_shape(shape, &log));
    log.push_back("LOVHF50 fit through the engine's surface:");
    std::vector<double> F50 = fit_low_band(b, CURVE_F50, shaped, targets, log);
    set_row(F50, ONE_MILE_ROW, b.lo1);
    set_row(F50, TEN_MILE_ROW, b.lo6);
    set_row(F50, static_cast<int>(g.d50.size()) - 1, b.lo25);
    return F50;
}

// The F(50,10) tables of every band: the band's F(50,50) (in out.smooth)
// plus the time-variability term, whose four parameters are fitted to the
// low band's F(50,10) figures. Returns the targets of those figures.
std::vector<Target> fit_time_variability(const Build& b, TableSet& out, std::vector<std::string>& log) {
    auto field10_of = [&](int band, const std::vector<double>& p) {
        const int id10 = table_id(band, CURVE_F10);
        return field10(b.g, printed_row(b.in, id10, 1), printed_row(b.in, id10, 30),
                       out.smooth[table_id(band, CURVE_F50)], p);
    };
    std::vector<double> p = TIME_VARIABILITY_START;
    std::vector<Target> targets;
    {
        const StoredTable T = to_float(field10_of(0, p));
        for (const Reference& r : b.figures.low10) {
            targets.push_back(target_of(r, [&](float d, float h) { return read_surface(CURVE_F10, T, d, h); }));
        }
    }
    log.push_back("LOVHF10 time variability fitted through the engine's surface:");
    if (targets.size() >= p.size()) {
        auto misses = [&](const std::vector<double>& pp) {
            const StoredTable T = to_float(field10_of(0, pp));
            std::vector<double> r;
            for (const Target& tg : targets) r.push_back(read_surface(CURVE_F10, T, tg.d, tg.h) - tg.T);
            return r;
        };
        p = least_squares(p, misses, TIME_VARIABILITY_JACOBIAN_STEP);
    }
    log.push_back(format("  level %.3f %+.3f w dB, reached over L = %.2f km, n = %.3f", p[0], p[1], p[2],
                         std::min(TIME_VARIABILITY_N_MAX, p[3])));
    for (int band = 0; band < NBANDS; ++band) out.smooth[table_id(band, CURVE_F10)] = field10_of(band, p);
    return targets;
}

// A television band: one correction of the loss, the same for both curve
// families of the band (so the time variability between them stays as
// built), fitted to the band's figures. An F(50,90) figure reads
// 2 F(50,50) - F(50,10). The correction leaves the rows inside ten miles
// alone (they are fixed in `smooth` and `local`): there the bands are set
// by their printed rows and the near-station transition.
void fit_tv_band(const Build& b, int band, const Roughness& smooth, const Roughness& local, TableSet& out,
                 std::vector<std::string>& log) {
    const std::vector<Reference>& refs = b.figures.band[band];
    if (refs.empty()) return;
    const int R10 = static_cast<int>(b.g.d10.size());
    const int id50 = table_id(band, CURVE_F50), id10 = table_id(band, CURVE_F10);
    const std::vector<double> built50 = out.smooth[id50], built10 = out.smooth[id10];
    // The F(50,10) table with the correction of the F(50,50) cells of the
    // same distance.
    auto corrected10 = [&](const std::vector<double>& x) {
        std::vector<double> c = built10;
        for (size_t k = 0; k < smooth.size(); ++k) {
            const int cell = smooth.cell[k], i = cell / NH - TEN_MILE_ROW;
            if (i >= 0 && i < R10 && !b.printed10[i * NH + cell % NH]) c[i * NH + cell % NH] -= x[k];
        }
        return c;
    };
    auto tables_with = [&](const std::vector<double>& x) {
        return std::make_pair(to_float(corrected(built50, smooth, x)), to_float(corrected10(x)));
    };
    // What a figure reads, as the engine does: F(50,50) closer than 15 km.
    auto value = [&](const Reference& r, const StoredTable& T50, const StoredTable& T10, float d, float h) -> float {
        const float w50 = read_surface(CURVE_F50, T50, d, h);
        if (r.curve == CURVE_F50 || d < static_cast<float>(F10_FROM_F50_BELOW_KM)) return w50;
        const float w10 = read_surface(CURVE_F10, T10, d, h);
        return r.curve == CURVE_F10 ? w10 : 2.0f * w50 - w10;
    };
    std::vector<Target> targets;
    {
        const auto T = tables_with(std::vector<double>(smooth.size(), 0.0));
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
    const std::vector<double> x = fit_two_stage(smooth, local, targets, eval, log);
    out.smooth[id50] = corrected(built50, smooth, x);
    out.smooth[id10] = corrected10(x);
}

// Rounds the smooth tables to tenths, sets their edges and searches over
// the decimals.
void round_tables(const Build& b, TableSet& out, std::vector<std::string>& log) {
    const Grids& g = b.g;
    for (int id = 0; id < NTABLES; ++id) {
        out.tenths[id] = round_tenths(out.smooth[id]);
        out.printed[id] = table_curve(id) == CURVE_F50 ? b.printed50 : b.printed10;
    }
    log.push_back("Continuation of the F(50,50) tables beyond 200 miles:");
    for (int band = 0; band < NBANDS; ++band) {
        const int id50 = table_id(band, CURVE_F50);
        fit_far_end(g, out.smooth[id50], out.tenths[id50], out.tenths[table_id(band, CURVE_F10)], table_name(id50),
                    log);
    }
    log.push_back("Rise above the top height:");
    for (int id = 0; id < NTABLES; ++id) {
        keep_top_rising(table_curve(id) == CURVE_F50 ? g.d50 : g.d10, out.printed[id], out.tenths[id], table_name(id),
                        log);
    }
    log.push_back("Search over the decimals:");
    search_decimals(b.in.refs, g, out, log);
}

}  // namespace

TableSet build_tables(const Inputs& in) {
    TableSet out;
    auto& log = out.log;
    const Grids g = make_grids();
    const int R50 = static_cast<int>(g.d50.size()), R10 = static_cast<int>(g.d10.size());
    Build b{in,
            g,
            // The figures by the tables they read. An F(50,10) figure closer
            // than 15 km is read from F(50,50), as the engine does.
            sort_figures(in.refs),
            cells_of_rows(R50, {ONE_MILE_ROW, TEN_MILE_ROW, R50 - 1}),
            cells_of_rows(R10, {0, R10 - 1}),
            {},  // vr, below
            printed_row(in, LO50, 1),
            printed_row(in, LO50, 6),
            printed_row(in, LO50, 25)};
    for (double h : g.h) b.vr.push_back(std::log10(h + HEIGHT_OFFSET));

    out.smooth[LO50] = fit_low50(b, log);
    // High VHF and UHF F(50,50): the low band plus each band's own
    // difference through its printed rows.
    for (int id : {HI50, UHF50}) {
        out.smooth[id] = band50_from_low(g, out.smooth[LO50], printed_row(in, id, 1), printed_row(in, id, 6),
                                         printed_row(in, id, 25), b.lo1, b.lo6, b.lo25);
    }
    const std::vector<Target> targets10 = fit_time_variability(b, out, log);
    log.push_back("LOVHF10 fit through the engine's surface:");
    out.smooth[LO10] = fit_low_band(b, CURVE_F10, out.smooth[LO10], targets10, log);

    // The television fit moves the F(50,50) rows beyond ten miles only.
    std::vector<bool> fixed_tv = b.printed50;
    for (int c = 0; c < (TEN_MILE_ROW + 1) * NH; ++c) fixed_tv[c] = true;
    const Roughness smooth_tv = make_roughness(g.u50, b.vr, fixed_tv, RIDGE);
    const Roughness local_tv = make_roughness(g.u50, g.v, fixed_tv, LOCAL_RIDGE);
    for (int band = 1; band < NBANDS; ++band) fit_tv_band(b, band, smooth_tv, local_tv, out, log);

    round_tables(b, out, log);

    // The tables are refused if the engine would read a curve rising with
    // distance, or the families out of their order, anywhere.
    const CurveFaults faults = curve_faults(out, CURVE_CHECK_STEP_KM, CURVE_CHECK_HEIGHTS);
    log.push_back(format("Curves as the engine reads them, 1.5 to 500 km, 30 to 1600 m: %ld rises, %ld inversions",
                         faults.rises, faults.inversions));
    if (faults.rises + faults.inversions > 0) {
        throw std::runtime_error("the tables would let the curves rise or cross: " + faults.where);
    }
    return out;
}

}  // namespace curvegen
