/*
 * Draws the tables as SVG charts, one for a stored table or one for the F(50,90) curves of a band.
 * Both chart functions follow the same path: construct a Chart, which writes the background at
 * once, load the band into the engine, read and add 13 height curves, add the matching published
 * figures, and finish with the legend. Chart collects everything in one string, so the order of
 * calls is the drawing order and later items cover earlier ones. The loaded tables are engine
 * state, and the band stays loaded after a chart is done.
 */
#include "tools/curvegen/svg.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "tools/curvegen/probe.h"
#include "tools/curvegen/rows.h"
#include "tools/curvegen/shape.h"

namespace curvegen {

namespace {

constexpr double W = 960, H = 680;
// Edges of the plotting area in drawing units; the space to the right of RIGHT holds the legend.
constexpr double LEFT = 80, RIGHT = 760, TOP = 60, BOTTOM = 610;
constexpr int SAMPLES = 300;

std::string num(double v) {
    // One decimal keeps the text short and places points to a tenth of a unit, finer than the
    // thinnest stroke.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// A colour per height, from red (lowest) through to violet (highest).
std::string colour(int j) {
    char buf[32];
    // The hue runs from 0 for j = 0 to 280 for j = 12, with 140 at j = 6; the doubled percent
    // signs print as single ones.
    std::snprintf(buf, sizeof buf, "hsl(%d,75%%,42%%)", j * 280 / 12);
    return buf;
}

// Works one character at a time, so the ampersand of an entity just written is not escaped again.
// Quotes pass through unchanged, so the result belongs in element text and not in an attribute
// value.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// One chart: field strength against distance on a log scale, with its
// frame, grid, free space for 1 kW and legend; the curves, dots and
// markers are added between.
class Chart {
public:
    // The limits are set before the body runs because x() and y() need them for the grid. dmin
    // must be above zero and below dmax, and fmax above FMIN, or the scales have no meaning.
    Chart(const std::string& title, const std::string& subtitle, double dmin, double dmax, double fmax)
        : dmin_(dmin), dmax_(dmax), fmax_(fmax) {
        s_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(W) + "\" height=\"" + num(H) +
              "\" viewBox=\"0 0 " + num(W) + " " + num(H) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
        s_ += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
        s_ += "<text x=\"" + num((LEFT + RIGHT) / 2) + "\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">" +
              escaped(title) + "</text>\n";
        s_ += "<text x=\"" + num((LEFT + RIGHT) / 2) + "\" y=\"46\" text-anchor=\"middle\">" + escaped(subtitle) +
              "</text>\n";
        // The small margin keeps the top line if the sum of the steps should land a hair above
        // fmax_.
        for (double f = FMIN; f <= fmax_ + 1e-9; f += 10.0) {
            s_ += "<line x1=\"" + num(LEFT) + "\" y1=\"" + num(y(f)) + "\" x2=\"" + num(RIGHT) + "\" y2=\"" +
                  num(y(f)) + "\" stroke=\"#ddd\"/>\n";
            s_ += "<text x=\"" + num(LEFT - 6) + "\" y=\"" + num(y(f) + 4) + "\" text-anchor=\"end\">" +
                  std::to_string(static_cast<int>(f)) + "</text>\n";
        }
        // Lines stand at 1 to 9 times each power of ten, but only 1, 2 and 5 are darker and
        // labelled. A chart from 15 to 500 km is thus labelled 20, 50, 100, 200 and 500.
        for (double decade = 1.0; decade < dmax_; decade *= 10.0) {
            for (int m = 1; m <= 9; ++m) {
                const double km = decade * m;
                if (km < dmin_ || km > dmax_) continue;
                const bool major = m == 1 || m == 2 || m == 5;
                s_ += "<line x1=\"" + num(x(km)) + "\" y1=\"" + num(TOP) + "\" x2=\"" + num(x(km)) + "\" y2=\"" +
                      num(BOTTOM) + "\" stroke=\"" + (major ? "#ccc" : "#eee") + "\"/>\n";
                if (major) {
                    s_ += "<text x=\"" + num(x(km)) + "\" y=\"" + num(BOTTOM + 16) + "\" text-anchor=\"middle\">" +
                          std::to_string(static_cast<int>(km)) + "</text>\n";
                }
            }
        }
        s_ += "<rect x=\"" + num(LEFT) + "\" y=\"" + num(TOP) + "\" width=\"" + num(RIGHT - LEFT) + "\" height=\"" +
              num(BOTTOM - TOP) + "\" fill=\"none\" stroke=\"black\"/>\n";
        s_ += "<text x=\"" + num((LEFT + RIGHT) / 2) + "\" y=\"" + num(BOTTOM + 38) +
              "\" text-anchor=\"middle\">distance (km, log scale)</text>\n";
        s_ += "<text transform=\"translate(24 " + num((TOP + BOTTOM) / 2) +
              ") rotate(-90)\" text-anchor=\"middle\">field strength (dBu)</text>\n";
        s_ += "<polyline fill=\"none\" stroke=\"#888\" stroke-dasharray=\"6 4\" points=\"";
        for (int k = 0; k <= 100; ++k) {
            const double km = dmin_ * std::pow(dmax_ / dmin_, k / 100.0);
            const double f = free_space(km);
            // Free space only falls with distance, so points above the top can be missing only at
            // the near end and the line has no gap.
            if (f <= fmax_) s_ += num(x(km)) + "," + num(y(f)) + " ";
        }
        s_ += "\"/>\n";
    }

    // The distances at which the curves are drawn.
    std::vector<float> samples() const {
        std::vector<float> U(SAMPLES + 1);
        for (int k = 0; k <= SAMPLES; ++k) {
            // Equal ratios give equal spacing on the log axis: from 1.5 to 330 km each sample is
            // about 1.8 percent farther than the last. The distances increase, as read_curves
            // requires.
            U[k] = static_cast<float>(dmin_ * std::pow(dmax_ / dmin_, double(k) / SAMPLES));
        }
        return U;
    }

    void curve(const std::vector<float>& U, const std::vector<float>& F, int j) {
        s_ += "<polyline fill=\"none\" stroke-width=\"1.4\" stroke=\"" + colour(j) + "\" points=\"";
        for (size_t k = 0; k < U.size(); ++k) {
            // The 5 dB margin lets a curve run slightly past the frame instead of stopping short
            // of it. F must hold a value for every entry of U.
            if (F[k] >= FMIN - 5 && F[k] <= fmax_ + 5) s_ += num(x(U[k])) + "," + num(y(F[k])) + " ";
        }
        s_ += "\"/>\n";
    }

    void dot(double km, double f, int j, bool filled) {
        // Filled dots mark printed values and white ones the other table values, as the legend
        // explains. Nothing is clipped here, so the caller's points should lie within the chart's
        // limits.
        s_ += "<circle cx=\"" + num(x(km)) + "\" cy=\"" + num(y(f)) + "\" r=\"2.2\" stroke=\"" + colour(j) +
              "\" fill=\"" + (filled ? colour(j) : "white") + "\"/>\n";
    }

    // A published figure: a black diamond at its distance and its field for
    // 1 kW, named in its tooltip.
    void figure(const Reference& r) {
        // Takes the power out so that the figure can be compared with the 1 kW curves: 60 dBu at
        // 50 kW is drawn at 43.0 dBu. The power must be above zero.
        const double f = r.field - 10.0 * std::log10(r.erp);
        const double cx = x(r.distance), cy = y(f);
        char label[200];
        // A long note is cut to fit the buffer. Escaping comes afterwards, so the cut cannot split
        // an entity.
        std::snprintf(label, sizeof label, "%s: %g kW, %g m, %g dBu at %g km", r.note.c_str(), r.erp, r.haat, r.field,
                      r.distance);
        s_ += "<path d=\"M" + num(cx) + " " + num(cy - 4.5) + " L" + num(cx + 4.5) + " " + num(cy) + " L" + num(cx) +
              " " + num(cy + 4.5) + " L" + num(cx - 4.5) + " " + num(cy) +
              " Z\" fill=\"black\" stroke=\"white\" stroke-width=\"0.8\"><title>" + escaped(label) +
              "</title></path>\n";
    }

    // Adds the legend and closes the document, so it must be the last call and be made once. It
    // needs 13 heights in h, in the same order as the curve numbers.
    std::string finish(const std::vector<double>& h, bool dots) {
        const double lx = RIGHT + 20;
        s_ += "<text x=\"" + num(lx) + "\" y=\"" + num(TOP + 10) + "\">antenna height</text>\n";
        // Counts down so that the greatest height is at the top, like the curves of stronger
        // field. The entries run from 90 to 330, and the next free place, 13 steps down, is 350.
        for (int j = 12; j >= 0; --j) {
            const double ly = TOP + 30 + (12 - j) * 20;
            s_ += "<line x1=\"" + num(lx) + "\" y1=\"" + num(ly) + "\" x2=\"" + num(lx + 26) + "\" y2=\"" + num(ly) +
                  "\" stroke-width=\"2\" stroke=\"" + colour(j) + "\"/>\n";
            char label[48];
            std::snprintf(label, sizeof label, "%g m", h[j]);
            s_ += "<text x=\"" + num(lx + 32) + "\" y=\"" + num(ly + 4) + "\">" + label + "</text>\n";
        }
        double ly = TOP + 30 + 13 * 20;
        s_ += "<line x1=\"" + num(lx) + "\" y1=\"" + num(ly) + "\" x2=\"" + num(lx + 26) + "\" y2=\"" + num(ly) +
              "\" stroke=\"#888\" stroke-dasharray=\"6 4\"/>\n";
        s_ += "<text x=\"" + num(lx + 32) + "\" y=\"" + num(ly + 4) + "\">free space</text>\n";
        ly += 20;
        s_ += "<path d=\"M" + num(lx + 13) + " " + num(ly - 4.5) +
              " l4.5 4.5 l-4.5 4.5 l-4.5 -4.5 Z\" "
              "fill=\"black\"/>\n";
        s_ += "<text x=\"" + num(lx + 32) + "\" y=\"" + num(ly + 4) + "\">published figure</text>\n";
        // The two dot entries appear only when the caller has drawn table values.
        if (dots) {
            ly += 20;
            s_ += "<circle cx=\"" + num(lx + 13) + "\" cy=\"" + num(ly) +
                  "\" r=\"2.2\" stroke=\"black\" fill=\"white\"/>\n";
            s_ += "<text x=\"" + num(lx + 32) + "\" y=\"" + num(ly + 4) + "\">table value</text>\n";
            ly += 20;
            s_ += "<circle cx=\"" + num(lx + 13) + "\" cy=\"" + num(ly) +
                  "\" r=\"2.2\" stroke=\"black\" fill=\"black\"/>\n";
            s_ += "<text x=\"" + num(lx + 32) + "\" y=\"" + num(ly + 4) + "\">printed value</text>\n";
        }
        s_ += "</svg>\n";
        return s_;
    }

private:
    static constexpr double FMIN = -40.0;
    // Equal ratios of distance take equal widths: dmin_ falls on LEFT, dmax_ on RIGHT, and their
    // geometric mean halfway at 420.
    double x(double km) const { return LEFT + (RIGHT - LEFT) * std::log10(km / dmin_) / std::log10(dmax_ / dmin_); }
    // SVG counts y downwards, so the scale is subtracted from BOTTOM. With a top of 110 dBu, 35
    // dBu lies midway at 335.
    double y(double f) const { return BOTTOM - (BOTTOM - TOP) * (f - FMIN) / (fmax_ - FMIN); }

    double dmin_, dmax_, fmax_;
    std::string s_;
};

// The table a figure tests: F(50,10) figures closer than 15 km are read
// from F(50,50), as the engine does; F(50,90) figures have charts of their
// own.
int table_of(const Reference& r) {
    // No table has the number -1, so chart_svg leaves these figures out.
    if (r.curve == CURVE_F90) return -1;
    const bool near = r.distance < 15.0;
    // A UHF F(50,10) figure at 14.9 km gives table 4 and one at 15 km gives table 5. The limit
    // equals the left edge of the F(50,10) charts, so no figure falls to the left of it.
    return r.band() * 2 + (r.curve == CURVE_F10 && !near ? 1 : 0);
}

// Both tables of a band, loaded into the engine to be read as it reads them.
void load_band(const TableSet& tables, int band) {
    // Both curves are needed even for a chart of one, since read_curves returns the pair together.
    // This must come before that call, or the curves would come from whatever was loaded earlier.
    for (int curve = 0; curve < 2; ++curve) {
        load_table(band, curve, tenths_to_float(tables.tenths[band * 2 + curve]));
    }
}

const char* const BAND_NAMES[3] = {"LOVHF90", "HIVHF90", "UHF90"};
const char* const BAND_DESCRIPTIONS[3] = {"low VHF and FM (channels 2 to 6, 200 to 300)", "high VHF (channels 7 to 13)",
                                          "UHF (channels 14 to 83)"};

}  // namespace

std::string chart_svg(const TableSet& tables, int id, const std::vector<Reference>& refs) {
    const int curve = table_curve(id);
    const std::vector<double> d = curve == 0 ? distance_grid50() : distance_grid10();
    const std::vector<double> h = height_grid();
    Chart chart(std::string(table_name(id)) + ": " + table_description(id),
                "field strength for 1 kW ERP as the program reads the table, with the published "
                "figures it meets",
                curve == 0 ? 1.5 : 15.0, curve == 0 ? 330.0 : 500.0, curve == 0 ? 110.0 : 90.0);
    const std::vector<float> U = chart.samples();
    load_band(tables, table_band(id));
    for (int j = 0; j < 13; ++j) {
        std::vector<float> F50(U.size()), F10(U.size());
        read_curves(table_band(id), static_cast<int>(U.size()), U.data(), static_cast<float>(h[j]), F50.data(),
                    F10.data());
        chart.curve(U, curve == 0 ? F50 : F10, j);
        for (size_t i = 0; i < d.size(); ++i) {
            // Cells are stored distance by distance, so height j of row i is at i * 13 + j; the
            // printed flags share this order.
            chart.dot(d[i], tables.tenths[id][i * 13 + j] / 10.0, j, tables.printed[id][i * 13 + j]);
        }
    }
    for (const Reference& r : refs) {
        if (table_of(r) == id) chart.figure(r);
    }
    return chart.finish(h, true);
}

const char* f90_chart_name(int band) { return BAND_NAMES[band]; }

std::string f90_chart_svg(const TableSet& tables, int band, const std::vector<Reference>& refs) {
    const std::vector<double> h = height_grid();
    Chart chart(std::string("F(50,90), ") + BAND_DESCRIPTIONS[band],
                "2 F(50,50) - F(50,10) for 1 kW ERP as the program reads the tables, with the "
                "exhibit radials",
                1.5, 300.0, 110.0);
    const std::vector<float> U = chart.samples();
    load_band(tables, band);
    for (int j = 0; j < 13; ++j) {
        std::vector<float> F50(U.size()), F10(U.size()), F(U.size());
        read_curves(band, static_cast<int>(U.size()), U.data(), static_cast<float>(h[j]), F50.data(), F10.data());
        // Mirrors F(50,10) about F(50,50) in dB: 40 and 46 dBu give 34.
        for (size_t k = 0; k < U.size(); ++k) F[k] = 2.0f * F50[k] - F10[k];
        chart.curve(U, F, j);
    }
    for (const Reference& r : refs) {
        if (r.curve == CURVE_F90 && r.band() == band) chart.figure(r);
    }
    // These curves are computed from two tables and have no stored cells of their own, so there
    // are no dots to explain.
    return chart.finish(h, false);
}

}  // namespace curvegen
