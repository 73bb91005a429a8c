#include "tools/curvegen/svg.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/curvegen/probe.h"
#include "tools/curvegen/shape.h"

namespace curvegen {

namespace {

constexpr double W = 960, H = 680;
constexpr double LEFT = 80, RIGHT = 760, TOP = 60, BOTTOM = 610;

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// A colour per height, from red (lowest) through to violet (highest).
std::string colour(int j) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "hsl(%d,75%%,42%%)", j * 280 / 12);
    return buf;
}

}  // namespace

std::string chart_svg(const TableSet& tables, int id) {
    const int curve = table_curve(id);
    const double dmin = curve == 0 ? 1.5 : 15.0, dmax = curve == 0 ? 330.0 : 500.0;
    const double fmin = -40.0, fmax = curve == 0 ? 110.0 : 90.0;
    const std::vector<double> d = curve == 0 ? distance_grid50() : distance_grid10();
    const std::vector<double> h = height_grid();
    StoredTable T(tables.tenths[id].size());
    for (size_t c = 0; c < T.size(); ++c) T[c] = static_cast<float>(tables.tenths[id][c] / 10.0);

    auto X = [&](double km) {
        return LEFT + (RIGHT - LEFT) * std::log10(km / dmin) / std::log10(dmax / dmin);
    };
    auto Y = [&](double f) { return BOTTOM - (BOTTOM - TOP) * (f - fmin) / (fmax - fmin); };

    std::string s;
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(W) + "\" height=\"" + num(H) +
         "\" viewBox=\"0 0 " + num(W) + " " + num(H) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    s += "<text x=\"" + num((LEFT + RIGHT) / 2) +
         "\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">" + std::string(table_name(id)) +
         ": " + table_description(id) + "</text>\n";
    s += "<text x=\"" + num((LEFT + RIGHT) / 2) +
         "\" y=\"46\" text-anchor=\"middle\">field strength for 1 kW ERP as the program reads the "
         "table; dots are table values, filled where printed</text>\n";

    // Grid lines and axis labels.
    for (double f = fmin; f <= fmax + 1e-9; f += 10.0) {
        s += "<line x1=\"" + num(LEFT) + "\" y1=\"" + num(Y(f)) + "\" x2=\"" + num(RIGHT) +
             "\" y2=\"" + num(Y(f)) + "\" stroke=\"#ddd\"/>\n";
        s += "<text x=\"" + num(LEFT - 6) + "\" y=\"" + num(Y(f) + 4) + "\" text-anchor=\"end\">" +
             std::to_string(static_cast<int>(f)) + "</text>\n";
    }
    for (double decade = 1.0; decade < dmax; decade *= 10.0) {
        for (int m = 1; m <= 9; ++m) {
            const double km = decade * m;
            if (km < dmin || km > dmax) continue;
            const bool major = m == 1 || m == 2 || m == 5;
            s += "<line x1=\"" + num(X(km)) + "\" y1=\"" + num(TOP) + "\" x2=\"" + num(X(km)) +
                 "\" y2=\"" + num(BOTTOM) + "\" stroke=\"" + (major ? "#ccc" : "#eee") + "\"/>\n";
            if (major) {
                s += "<text x=\"" + num(X(km)) + "\" y=\"" + num(BOTTOM + 16) +
                     "\" text-anchor=\"middle\">" + std::to_string(static_cast<int>(km)) +
                     "</text>\n";
            }
        }
    }
    s += "<rect x=\"" + num(LEFT) + "\" y=\"" + num(TOP) + "\" width=\"" + num(RIGHT - LEFT) +
         "\" height=\"" + num(BOTTOM - TOP) + "\" fill=\"none\" stroke=\"black\"/>\n";
    s += "<text x=\"" + num((LEFT + RIGHT) / 2) + "\" y=\"" + num(BOTTOM + 38) +
         "\" text-anchor=\"middle\">distance (km, log scale)</text>\n";
    s += "<text transform=\"translate(24 " + num((TOP + BOTTOM) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">field strength (dBu)</text>\n";

    // Free space for 1 kW, for comparison.
    s += "<polyline fill=\"none\" stroke=\"#888\" stroke-dasharray=\"6 4\" points=\"";
    for (int k = 0; k <= 100; ++k) {
        const double km = dmin * std::pow(dmax / dmin, k / 100.0);
        const double f = free_space(km);
        if (f > fmax) continue;
        s += num(X(km)) + "," + num(Y(f)) + " ";
    }
    s += "\"/>\n";

    // One line per height through the surface, with the table values.
    constexpr int SAMPLES = 300;
    for (int j = 0; j < 13; ++j) {
        std::vector<float> U(SAMPLES + 1), V(SAMPLES + 1, static_cast<float>(h[j])), F(SAMPLES + 1);
        for (int k = 0; k <= SAMPLES; ++k) {
            U[k] = static_cast<float>(dmin * std::pow(dmax / dmin, double(k) / SAMPLES));
        }
        read_surface(curve, T, SAMPLES + 1, U.data(), V.data(), F.data());
        s += "<polyline fill=\"none\" stroke-width=\"1.4\" stroke=\"" + colour(j) + "\" points=\"";
        for (int k = 0; k <= SAMPLES; ++k) s += num(X(U[k])) + "," + num(Y(F[k])) + " ";
        s += "\"/>\n";
        for (size_t i = 0; i < d.size(); ++i) {
            const bool printed = tables.printed[id][i * 13 + j];
            s += "<circle cx=\"" + num(X(d[i])) + "\" cy=\"" +
                 num(Y(tables.tenths[id][i * 13 + j] / 10.0)) + "\" r=\"2.2\" stroke=\"" +
                 colour(j) + "\" fill=\"" + (printed ? colour(j) : "white") + "\"/>\n";
        }
    }

    // Legend.
    const double lx = RIGHT + 20;
    s += "<text x=\"" + num(lx) + "\" y=\"" + num(TOP + 10) + "\">antenna height</text>\n";
    for (int j = 12; j >= 0; --j) {
        const double y = TOP + 30 + (12 - j) * 20;
        s += "<line x1=\"" + num(lx) + "\" y1=\"" + num(y) + "\" x2=\"" + num(lx + 26) +
             "\" y2=\"" + num(y) + "\" stroke-width=\"2\" stroke=\"" + colour(j) + "\"/>\n";
        char label[48];
        std::snprintf(label, sizeof label, "%g m", h[j]);
        s += "<text x=\"" + num(lx + 32) + "\" y=\"" + num(y + 4) + "\">" + label + "</text>\n";
    }
    const double fy = TOP + 30 + 13 * 20;
    s += "<line x1=\"" + num(lx) + "\" y1=\"" + num(fy) + "\" x2=\"" + num(lx + 26) + "\" y2=\"" +
         num(fy) + "\" stroke=\"#888\" stroke-dasharray=\"6 4\"/>\n";
    s += "<text x=\"" + num(lx + 32) + "\" y=\"" + num(fy + 4) + "\">free space</text>\n";
    s += "</svg>\n";
    return s;
}

}  // namespace curvegen
