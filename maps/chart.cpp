// The chart of the ground along a line, as SVG, and its file.
#include "maps/chart.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "maps/map_files.h"
#include "maps/text.h"

namespace rarovar::maps {

namespace {

// The page and the plot inside it, in SVG units.
constexpr double W = 800, H = 420, LEFT = 70, RIGHT = 20, TOP = 50, BOTTOM = 50;

// The height axis: from `low` to `high` in steps of `tick`.
struct HeightAxis {
    // Both ends are whole multiples of `tick` and `high` is above `low`, so the grid loop starts
    // on a round height and the vertical scale never divides by zero.
    double low, high, tick;
};

// Rounds the heights out to a tidy step: 1, 2 or 5 times a power of ten,
// so that the axis has some four to twenty of them.
HeightAxis height_axis(const ChartDocument& c) {
    // Only `low` and `high` shape the axis. The heights of masts, the sight line and the levels
    // are not looked at, so one beyond the rounded range would be drawn outside the plot.
    double zmin = c.low, zmax = c.high;
    // Flat ground counts as a span of 10, which keeps the logarithm below finite and the ticks
    // from shrinking to nothing.
    const double span = std::max(zmax - zmin, 10.0);
    // The power of ten at or below a quarter of the span, so the span holds 4 to 40 of them.
    // Heights 213 to 343 span 130: the step is 10, 13 steps make the tick 20, and the axis runs
    // from 200 to 360.
    const double step = std::pow(10.0, std::floor(std::log10(span / 4)));
    const double tick = span / step > 20 ? step * 5 : span / step > 8 ? step * 2 : step;
    zmin = std::floor(zmin / tick) * tick;
    // Headroom is counted in ticks and added before rounding up, so the axis can gain up to a tick
    // more than asked.
    zmax = std::ceil((c.headroom > 0 ? zmax + tick * c.headroom : zmax) / tick) * tick;
    // Equal heights already on a tick, such as 100 and 100, round to the same value both ways; one
    // more tick gives 100 to 102.
    if (zmax <= zmin) zmax = zmin + tick;
    return {zmin, zmax, tick};
}

}  // namespace

// Later elements paint over earlier ones, so the order of the writes below is the stacking order
// of the chart.
void write_chart_svg(const ChartDocument& c, std::ostream& s) {
    const HeightAxis axis = height_axis(c);
    const double zmin = axis.low, zmax = axis.high, tick = axis.tick;
    const double dmax = c.distance_km;
    const auto X = [&](double km) { return LEFT + (W - LEFT - RIGHT) * km / dmax; };
    // SVG's y grows downward, so the scale is turned over: `zmax` lands at 50 and `zmin` at 370.
    const auto Y = [&](double m) { return TOP + (H - TOP - BOTTOM) * (zmax - m) / (zmax - zmin); };
    const auto f2 = [](double v) { return fixed_text(v, 2); };
    const auto point = [&](const ChartPoint& p) { return f2(X(p.km)) + "," + f2(Y(p.height)); };

    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H << "\" viewBox=\"0 0 " << W
      << ' ' << H << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    s << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    s << "<text x=\"" << LEFT << "\" y=\"24\" font-size=\"14\">" << xml_escaped(c.caption) << "</text>\n";
    // Both ends are cut to the line's length, so a span starting at or past the end becomes empty
    // and is not drawn.
    const double a0 = std::min(c.shaded_from, dmax), a1 = std::min(c.shaded_to, dmax);
    const bool shaded = a1 > a0;
    if (shaded)
        s << "<rect class=\"averaging\" x=\"" << f2(X(a0)) << "\" y=\"" << TOP << "\" width=\"" << f2(X(a1) - X(a0))
          << "\" height=\"" << H - TOP - BOTTOM << "\" fill=\"#e8eef8\"/>\n";
    // The grid and the axes.
    for (double m = zmin; m <= zmax + tick / 2; m += tick)
        s << "<line x1=\"" << LEFT << "\" x2=\"" << W - RIGHT << "\" y1=\"" << f2(Y(m)) << "\" y2=\"" << f2(Y(m))
          << "\" stroke=\"#ddd\"/><text x=\"" << LEFT - 6 << "\" y=\"" << f2(Y(m) + 4) << "\" text-anchor=\"end\">"
          << fixed_text(m, 0) << "</text>\n";
    const double kstep = dmax > 40 ? 10 : dmax > 16 ? 5 : dmax > 4 ? 2 : dmax > 1 ? 0.5 : 0.1;
    // The slack keeps the last label when the sum drifts upward: 0.1 added three times comes out
    // just above 0.3.
    for (double km = 0; km <= dmax + 1e-9; km += kstep)
        s << "<text x=\"" << f2(X(km)) << "\" y=\"" << H - BOTTOM + 16 << "\" text-anchor=\"middle\">"
          << fixed_text(km, kstep < 1 ? 1 : 0) << "</text>\n";
    s << "<text x=\"" << (LEFT + W - RIGHT) / 2 << "\" y=\"" << H - 12
      << "\" text-anchor=\"middle\">distance (km)</text>\n";
    s << "<text x=\"16\" y=\"" << (TOP + H - BOTTOM) / 2 << "\" transform=\"rotate(-90 16 " << (TOP + H - BOTTOM) / 2
      << ")\" text-anchor=\"middle\">" << xml_escaped(c.height_label) << "</text>\n";
    // A filled ground would cover the frame's edge, so the frame goes over
    // it, at the end; a line of ground goes over the frame.
    const auto frame = [&] {
        s << "<rect x=\"" << LEFT << "\" y=\"" << TOP << "\" width=\"" << W - LEFT - RIGHT << "\" height=\""
          << H - TOP - BOTTOM << "\" fill=\"none\" stroke=\"black\"/>\n";
    };
    const bool filled = !c.ground_area.empty();
    if (!filled) frame();

    for (const std::vector<ChartPoint>& run : c.ground_runs) {
        // Each run is its own polyline, so gaps between runs stay open.
        if (run.empty()) continue;
        s << "<polyline class=\"terrain\" fill=\"none\" stroke=\"#6b4f2a\" stroke-width=\"1.5\" points=\"";
        for (size_t i = 0; i < run.size(); ++i) s << (i ? " " : "") << point(run[i]);
        s << "\"/>\n";
    }
    if (filled) {
        // `ground_area` supplies just the upper edge; the corners at the axis's foot, at 0 and at
        // `dmax`, close the shape.
        s << "<polygon class=\"terrain\" fill=\"#d9c7a3\" stroke=\"#6b4f2a\" stroke-width=\"1.5\" points=\""
          << point({0.0, zmin});
        for (const ChartPoint& p : c.ground_area) s << ' ' << point(p);
        s << ' ' << point({dmax, zmin}) << "\"/>\n";
    }
    if (!c.zone_upper.empty()) {
        // Out along the upper edge and back along the lower.
        s << "<polygon class=\"fresnel\" fill=\"#2060c0\" fill-opacity=\"0.15\" stroke=\"#2060c0\" "
             "stroke-width=\"0.5\" points=\"";
        for (size_t i = 0; i < c.zone_upper.size(); ++i) s << (i ? " " : "") << point(c.zone_upper[i]);
        // Counting down with the test before the decrement visits index 0 and stops without the
        // unsigned index wrapping into use; an empty edge adds no points.
        for (size_t i = c.zone_lower.size(); i-- > 0;) s << ' ' << point(c.zone_lower[i]);
        s << "\"/>\n";
    }
    if (c.sight)
        s << "<line class=\"line-of-sight\" x1=\"" << f2(X(c.sight->first.km)) << "\" y1=\""
          << f2(Y(c.sight->first.height)) << "\" x2=\"" << f2(X(c.sight->second.km)) << "\" y2=\""
          << f2(Y(c.sight->second.height)) << "\" stroke=\"#c02020\" stroke-width=\"1.5\"/>\n";
    for (const ChartMast& m : c.masts)
        s << "<line class=\"antenna\" x1=\"" << f2(X(m.km)) << "\" y1=\"" << f2(Y(m.from)) << "\" x2=\"" << f2(X(m.km))
          << "\" y2=\"" << f2(Y(m.to)) << "\" stroke=\"black\" stroke-width=\"3\"/>\n";
    // The level is drawn between the shaded span's ends, so without a visible span it is left out,
    // words included.
    if (c.span_level && shaded) {
        const double y = Y(c.span_level->height);
        s << "<line class=\"average\" x1=\"" << f2(X(a0)) << "\" x2=\"" << f2(X(a1)) << "\" y1=\"" << f2(y)
          << "\" y2=\"" << f2(y) << "\" stroke=\"#2060c0\" stroke-width=\"2\"/><text x=\"" << f2(X(a0) + 4) << "\" y=\""
          << f2(y - 4) << "\" fill=\"#2060c0\">" << xml_escaped(c.span_level->words) << "</text>\n";
    }
    if (c.level) {
        const double y = Y(c.level->height);
        s << "<line class=\"antenna\" x1=\"" << LEFT << "\" x2=\"" << W - RIGHT << "\" y1=\"" << f2(y) << "\" y2=\""
          << f2(y) << "\" stroke=\"#c02020\" stroke-dasharray=\"6 4\"/><text x=\"" << LEFT + 4 << "\" y=\"" << f2(y - 4)
          << "\" fill=\"#c02020\">" << xml_escaped(c.level->words) << "</text>\n";
    }
    if (filled) frame();
    s << "</svg>\n";
}

std::string chart_svg_text(const ChartDocument& chart) {
    std::ostringstream s;
    write_chart_svg(chart, s);
    return s.str();
}

std::optional<MapRefusal> write_chart(const ChartDocument& chart, const std::string& given,
                                      const std::vector<std::string>& input_paths, std::ostream& out) {
    // The drawing is passed as a callback that holds `chart` by reference, so it is valid only
    // during this call.
    return write_one_output(
        "--svg", given, [&](std::ostream& stream) { write_chart_svg(chart, stream); }, input_paths, out);
}

}  // namespace rarovar::maps
