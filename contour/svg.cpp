/*
 * Draws a contour as one SVG string: a square map with the station at its centre and lines of
 * caption beneath. The farthest vertex sets the scale, and rings, radials, outline and scale bars
 * share that one pixels-per-kilometre factor, so they agree with each other. Azimuth and distance
 * become pixels in at(), and small helpers return markup that svg_text appends. SVG paints in
 * document order, so the order of the appends decides what covers what: rings lie lowest, then
 * radials, the outline and the station.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "contour/coordinates.h"
#include "contour/map_files.h"

namespace rarovar::contour {

namespace {

constexpr double WIDTH = 720.0;
constexpr double PLOT = 720.0;     // the square plot, the station at its centre
constexpr double CX = PLOT / 2.0;
constexpr double CY = PLOT / 2.0;
// REACH stays below EDGE, and EDGE below half of PLOT (360), so a radial with no distance runs
// past the contour yet stays inside the plot.
constexpr double REACH = 290.0;    // pixels from the centre to the farthest vertex
constexpr double EDGE = 340.0;     // where a radial with no distance is drawn to
constexpr double PI = 3.14159265358979323846;

std::string n1(double v) { return number_text(v, 1); }

// Distances in the caption keep their decimal: "15.0 km".
std::string d1(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    // to_chars writes no terminating null, so the string is built from the two pointers.
    return std::string(buf, r.ptr);
}

// 1, 2 or 5 times a power of ten, the nearest at or below v.
double nice_step(double v) {
    // v must be above zero for the logarithm. For v = 23.3 the power is 10; 50 is too large, 20
    // fits and is returned.
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * p <= v) return m * p;
    // Reached when rounding in log10 or pow leaves p just above v.
    return p;
}

struct Point {
    double x, y;
};

// Azimuth runs clockwise from north and SVG's y grows downwards, so sine moves x and cosine is
// taken from y: azimuth 90 at 100 px lands on (460, 360).
Point at(double azimuth_deg, double px) {
    const double a = azimuth_deg * PI / 180.0;
    return {CX + px * std::sin(a), CY - px * std::cos(a)};
}

std::string line(Point a, Point b, const std::string& style) {
    return "<line x1=\"" + n1(a.x) + "\" y1=\"" + n1(a.y) + "\" x2=\"" + n1(b.x) + "\" y2=\"" + n1(b.y) + "\" " +
           style + "/>\n";
}

// The body is escaped here, so callers pass it raw; style goes into the tag as it stands and must
// already be valid attributes.
std::string text(double x, double y, const std::string& body, const std::string& style) {
    return "<text x=\"" + n1(x) + "\" y=\"" + n1(y) + "\" " + style + ">" + xml_escaped(body) + "</text>\n";
}

// A scale bar of `units` long drawn `px` pixels wide with its label.
std::string scale_bar(double x, double y, double px, const std::string& label) {
    std::string s;
    // The path starts at the top of the left tick, 5 px above the baseline y, and ends at the top
    // of the right one.
    s += "<path d=\"M" + n1(x) + " " + n1(y - 5) + " V" + n1(y) + " H" + n1(x + px) + " V" + n1(y - 5) +
         "\" fill=\"none\" stroke=\"#222\" stroke-width=\"2\"/>\n";
    s += text(x + px + 8, y + 4, label, "font-size=\"13\"");
    return s;
}

}  // namespace

std::string svg_text(const Contour& c) {
    const ContourRequest& q = c.request;
    double far_km = 0.0, near_km = INFINITY, far_az = 0.0, near_az = 0.0;
    for (const Vertex& v : c.vertices) {
        // Strict comparisons keep the first of several equal vertices. With no vertices near_km
        // stays infinite, and the caption line that would print it is left out.
        if (v.distance_km > far_km) far_km = v.distance_km, far_az = v.azimuth_deg;
        if (v.distance_km < near_km) near_km = v.distance_km, near_az = v.azimuth_deg;
    }
    // With no distance above zero a scale of 1 km stands in, which keeps the division below and
    // the logarithm in nice_step defined.
    const double scale_km = far_km > 0.0 ? far_km : 1.0;
    const double px_per_km = REACH / scale_km;
    // About three rings reach the contour: a farthest vertex at 60 km gives rings at 20, 40 and 60
    // km, while 80 km would lie 387 px out, past EDGE.
    const double ring_km = nice_step(scale_km / 3.0);

    const double caption_top = PLOT + 10.0;
    // The last caption line has its baseline at 822, which leaves 20 px below it in a height of
    // 842. Another line needs more height here.
    const double height = caption_top + 112.0;
    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n1(WIDTH) + "\" height=\"" + n1(height) +
         "\" viewBox=\"0 0 " + n1(WIDTH) + " " + n1(height) +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
    s += "<title>" + xml_escaped(contour_title(q)) + "</title>\n";
    s += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

    // Range rings, labelled on the north radial.
    s += "<g fill=\"none\" stroke=\"#b8b8b8\" stroke-width=\"1\" stroke-dasharray=\"4 4\">\n";
    for (double r = ring_km; r * px_per_km <= EDGE; r += ring_km)
        s += "<circle cx=\"" + n1(CX) + "\" cy=\"" + n1(CY) + "\" r=\"" + n1(r * px_per_km) + "\"/>\n";
    s += "</g>\n<g font-size=\"11\" fill=\"#808080\">\n";
    // The labels need a second pass in their own group, since inside the rings' group they would
    // inherit its empty fill and dashes. The white stroke is painted under the letters to keep
    // them readable over the lines.
    for (double r = ring_km; r * px_per_km <= EDGE; r += ring_km)
        s += text(CX + 4, CY - r * px_per_km - 4, number_text(r, 3) + " km",
                  "stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\"");
    s += "</g>\n";

    // The radials, faint; one with no distance runs to the edge, dashed red.
    // Past 72 radials only every k-th answered one is drawn, or the fan
    // becomes a blot.
    const size_t every = (c.radials.size() + 71) / 72;
    s += "<g stroke-width=\"0.6\">\n";
    for (size_t i = 0; i < c.radials.size(); ++i) {
        const Radial& r = c.radials[i];
        // 360 radials give every = 5, and 72 or fewer give 1. An empty list gives 0, but then the
        // loop body, and so the remainder, is not reached. Radials with no distance are not
        // thinned out, so gaps stay visible.
        if (r.answer.answered && i % every != 0) continue;
        if (r.answer.answered)
            s += line(at(r.azimuth_deg, 0), at(r.azimuth_deg, r.answer.value * px_per_km),
                      "stroke=\"#7090c0\" stroke-opacity=\"0.35\"");
        else
            s += line(at(r.azimuth_deg, 0), at(r.azimuth_deg, EDGE),
                      "stroke=\"#d02020\" stroke-opacity=\"0.7\" stroke-dasharray=\"3 3\"");
    }
    s += "</g>\n";

    // The contour.
    if (c.vertices.size() >= 3) {
        std::string d;
        for (const Vertex& v : c.vertices) {
            const Point p = at(v.azimuth_deg, v.distance_km * px_per_km);
            // The first vertex moves the pen and later ones draw to it in list order; the Z added
            // afterwards closes the outline back to the first.
            d += (d.empty() ? "M" : " L") + n1(p.x) + " " + n1(p.y);
        }
        s += "<path d=\"" + d + " Z\" fill=\"#60a0f0\" fill-opacity=\"0.22\" stroke=\"#1040b0\" "
             "stroke-width=\"2.2\" stroke-linejoin=\"round\"/>\n";
    }
    // Dots follow the same limit of 72 as the radials; with more vertices they would crowd the
    // outline.
    if (c.vertices.size() <= 72) {
        s += "<g fill=\"#1040b0\">\n";
        for (const Vertex& v : c.vertices) {
            const Point p = at(v.azimuth_deg, v.distance_km * px_per_km);
            s += "<circle cx=\"" + n1(p.x) + "\" cy=\"" + n1(p.y) + "\" r=\"3\"/>\n";
        }
        s += "</g>\n";
    }

    // The station.
    s += "<circle cx=\"" + n1(CX) + "\" cy=\"" + n1(CY) + "\" r=\"5\" fill=\"#d02020\" stroke=\"#ffffff\" "
         "stroke-width=\"1.5\"/>\n";

    // North mark.
    const double nx = WIDTH - 50.0, ny = 62.0;
    s += "<path d=\"M" + n1(nx) + " " + n1(ny - 30) + " L" + n1(nx + 10) + " " + n1(ny) + " L" + n1(nx) + " " +
         n1(ny - 8) + " L" + n1(nx - 10) + " " + n1(ny) + " Z\" fill=\"#222\"/>\n";
    s += text(nx, ny - 36, "N", "font-size=\"16\" font-weight=\"bold\" text-anchor=\"middle\"");

    // Scale bars in km and in mi.
    const double km_bar = nice_step(scale_km / 2.0);
    // Each bar is rounded in its own unit, so the two differ in length. A scale of 60 km gives 20
    // km (97 px) and 10 mi (78 px).
    const double mi_bar = nice_step(rarovar::mi_from_km(scale_km) / 2.0);
    s += scale_bar(24, PLOT - 44, km_bar * px_per_km, number_text(km_bar, 3) + " km");
    // The factor is in pixels per kilometre, so the mile length is converted back before drawing.
    s += scale_bar(24, PLOT - 18, rarovar::km_from_mi(mi_bar) * px_per_km, number_text(mi_bar, 3) + " mi");

    // Caption.
    s += "<line x1=\"0\" y1=\"" + n1(PLOT) + "\" x2=\"" + n1(WIDTH) + "\" y2=\"" + n1(PLOT) +
         "\" stroke=\"#d0d0d0\"/>\n";
    double y = caption_top + 18.0;
    s += text(16, y, contour_title(q), "font-size=\"16\" font-weight=\"bold\"");
    y += 20.0;
    s += text(16, y, inputs_text(q), "font-size=\"13\"");
    y += 18.0;
    s += text(16, y,
              "Station " + latitude_text(q.lat_deg) + ", " + longitude_text(q.lon_deg) + "; " +
                  std::to_string(c.vertices.size()) + " of " + std::to_string(c.radials.size()) +
                  " radials on the contour",
              "font-size=\"13\"");
    y += 18.0;
    if (!c.vertices.empty()) {
        s += text(16, y,
                  "Farthest " + d1(far_km) + " km (" + d1(rarovar::mi_from_km(far_km)) + " mi) at " +
                      number_text(far_az, 1) + "\u00B0; nearest " + d1(near_km) + " km (" +
                      d1(rarovar::mi_from_km(near_km)) + " mi) at " +
                      number_text(near_az, 1) + "\u00B0",
                  "font-size=\"13\"");
    }
    // Advances even when the line above was left out, so the note keeps its place.
    y += 18.0;
    std::string note = "Azimuthal equidistant projection centred on the station, north up; WGS84 geodesics";
    // every > 1 means at least 73 radials, so the index below is in range. The spacing is measured
    // between the first two drawn positions: radials one degree apart with every = 5 give 5
    // degrees.
    if (every > 1)
        note += "; radials drawn every " +
                number_text(c.radials[every].azimuth_deg - c.radials[0].azimuth_deg, 3) + "\u00B0";
    s += text(16, y, note, "font-size=\"11\" fill=\"#707070\"");
    s += "</svg>\n";
    return s;
}

}  // namespace rarovar::contour
