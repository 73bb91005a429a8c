#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "maps/boundaries.h"
#include "maps/frame.h"
#include "maps/map_files.h"
#include "maps/simplify.h"
#include "maps/svg_layers.h"
#include "maps/text.h"

namespace rarovar::maps {

namespace {

constexpr double WIDTH = PICTURE_WIDTH;
constexpr double PLOT = PICTURE_HEIGHT;  // the map's height; the legend is below it
constexpr double KM_PER_MI = 1.609344;

std::string n1(double v) { return number_text(v, 1); }

// 1, 2 or 5 times a power of ten, the nearest at or below v.
double nice_step(double v) {
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * p <= v) return m * p;
    return p;
}

// Built in one string made large enough at once: a map writes hundreds.
std::string text(double x, double y, const std::string& body, const std::string& attributes) {
    std::string t;
    t.reserve(48 + attributes.size() + 2 * body.size());
    t += "<text x=\"";
    t += n1(x);
    t += "\" y=\"";
    t += n1(y);
    t += "\" ";
    t += attributes;
    t += '>';
    t += xml_escaped(body);
    t += "</text>\n";
    return t;
}

// The SVG path through pixels already projected.
std::string path_through(const std::vector<Frame::Pixel>& pixels) {
    std::string d;
    d.reserve(16 * pixels.size());
    for (const Frame::Pixel& q : pixels) {
        d += d.empty() ? 'M' : 'L';
        d += n1(q.x);
        d += ' ';
        d += n1(q.y);
    }
    return d;
}

std::string path_of(const Frame& f, const std::vector<LonLat>& points, bool closed) {
    std::vector<Frame::Pixel> pixels;
    pixels.reserve(points.size());
    for (const LonLat& p : points) pixels.push_back(f.pixel(p));
    const std::string d = path_through(pixels);
    return closed ? d + "Z" : d;
}

// The path of one shape's rings, with the vertices kept.
std::string thinned_path(const PlaneShape& rings, const std::vector<std::vector<size_t>>& kept) {
    std::string d;
    for (size_t r = 0; r < rings.size(); ++r) {
        const size_t from = d.size();
        for (const size_t i : kept[r]) {
            d += d.size() == from ? 'M' : 'L';
            d += n1(rings[r][i].x);
            d += ' ';
            d += n1(rings[r][i].y);
        }
        d += 'Z';
    }
    return d;
}

// An area's shapes, polygon by polygon. An area cut at the antimeridian is
// one shape of its joined rings, in pixels; the others' vertices are given
// as their longitudes and latitudes, to be projected (`projected` false).
std::vector<PlaneShape> area_shapes(const Frame& f, const Area& a, bool& projected) {
    std::vector<PlaneShape> shapes;
    if (const std::optional<std::vector<Ring>> joined = joined_at_antimeridian(a)) {
        shapes.emplace_back();
        for (const Ring& r : *joined) {
            shapes.back().emplace_back();
            for (const LonLat& p : r) {
                const Frame::Pixel q = f.pixel(p);
                shapes.back().back().push_back({q.x, q.y});
            }
        }
        projected = true;
        return shapes;
    }
    for (const Polygon& p : a.polygons) {
        shapes.emplace_back();
        for (const Ring& r : p.rings) {
            shapes.back().emplace_back();
            shapes.back().back().reserve(r.size());
            for (const LonLat& q : r) shapes.back().back().push_back({q.lon, q.lat});
        }
    }
    projected = false;
    return shapes;
}

// The vertices of the shapes not yet projected, from longitude and latitude
// to pixels, on every core: a frame does not keep its projection of a
// study's millions of vertices.
void project_shapes(const Frame& f, std::vector<PlaneShape>& shapes, const std::vector<bool>& projected) {
    const size_t threads = threads_for(shapes);
    const auto work = [&](size_t t) {
        for (size_t i = shapes.size() * t / threads; i < shapes.size() * (t + 1) / threads; ++i)
            if (!projected[i])
                for (std::vector<PlanePoint>& r : shapes[i])
                    for (PlanePoint& q : r) {
                        const Frame::Pixel p = f.pixel({q.x, q.y});
                        q = {p.x, p.y};
                    }
    };
    if (threads <= 1) {
        work(0);
        return;
    }
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) pool.emplace_back(work, t);
    for (std::thread& th : pool) th.join();
}

// The areas of a list as paths, each polygon thinned to half a pixel: a
// batch of areas at a time is projected and thinned on every core, then
// written in order.
void write_areas(std::ostream& out, const Frame& f, const MapDocument& doc, const std::vector<Area>& areas,
                 const std::string& cls) {
    constexpr size_t BATCH = 1024;  // areas
    std::vector<PlaneShape> shapes;
    std::vector<bool> projected;  // each shape's vertices in pixels already
    std::vector<size_t> first;    // each area's first shape, and the end
    for (size_t from = 0; from < areas.size(); from += BATCH) {
        const size_t to = std::min(areas.size(), from + BATCH);
        shapes.clear();
        projected.clear();
        first.clear();
        for (size_t i = from; i < to; ++i) {
            first.push_back(shapes.size());
            bool in_pixels = false;
            for (PlaneShape& s : area_shapes(f, areas[i], in_pixels)) {
                shapes.push_back(std::move(s));
                projected.push_back(in_pixels);
            }
        }
        first.push_back(shapes.size());
        project_shapes(f, shapes, projected);
        const std::vector<std::vector<std::vector<size_t>>> kept = kept_all(shapes, HALF_PIXEL);
        for (size_t i = from; i < to; ++i) {
            const Area& a = areas[i];
            if (a.polygons.empty()) continue;
            const AreaStyle* style = style_of(doc, a.style);
            out << "<path class=\"" << cls << (style ? " " + style->name : std::string()) << "\" d=\"";
            for (size_t j = first[i - from]; j < first[i - from + 1]; ++j) out << thinned_path(shapes[j], kept[j]);
            out << "\"><title>" << xml_escaped(a.label.empty() ? a.id : a.label) << "</title></path>\n";
        }
    }
}

// Degrees as a map labels them: "40°N", "73.5°W".
// The antimeridian is neither east nor west: "180°".
std::string degree_label(double v, bool latitude) {
    const bool neither = v == 0 || (!latitude && std::fabs(v) == 180.0);
    const char* hemisphere = neither ? "" : latitude ? (v < 0 ? "S" : "N") : (v < 0 ? "W" : "E");
    return number_text(std::fabs(v), 2) + "\u00B0" + hemisphere;
}

// A graticule step of about a fifth of the span: 0.1, 0.2, 0.25, 0.5, 1,
// 2, 5, 10 or 15 degrees.
double degree_step(double span) {
    for (double s : {0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0})
        if (span / s <= 7.0) return s;
    return 30.0;
}

// The box the graticule spans, and its steps. The frame's box, with one
// step (near a pole, one each way), unless the frame takes every
// longitude: round a pole, meridians every 30 degrees and parallels
// stepped by the span of latitude; across the antimeridian, the
// longitudes its border reaches unwrapped about the centre (179 to 181
// degrees, not -180 to 180).
struct GraticuleBox {
    Extent e;
    double lon_step, lat_step;
};
GraticuleBox graticule_box(const Frame& f, const LonLat& centre) {
    const Extent& e = f.extent();
    if (e.east - e.west < 360.0) {
        // One step both ways, unless near a pole, where the longitudes span
        // far more degrees than the latitudes and one step would leave no
        // parallel on the map.
        const double lon_span = e.east - e.west, lat_span = e.north - e.south;
        if (lon_span > 3.0 * lat_span) return {e, degree_step(lon_span), degree_step(lat_span)};
        const double step = degree_step(std::max(lon_span, lat_span));
        return {e, step, step};
    }
    const auto shown = [&](double lat) {
        const Frame::Pixel p = f.pixel({centre.lon, lat});
        return p.x >= 0 && p.x <= WIDTH && p.y >= 0 && p.y <= PLOT;
    };
    if (shown(90.0) || shown(-90.0)) return {e, 30.0, degree_step(e.north - e.south)};
    double west = centre.lon, east = centre.lon;
    constexpr int N = 24;
    for (int i = 0; i <= N; ++i)
        for (int j = 0; j <= N; j += (i == 0 || i == N) ? 1 : N) {
            const LonLat p = f.position(WIDTH * i / N, PLOT * j / N);
            const double lon = centre.lon + std::remainder(p.lon - centre.lon, 360.0);
            west = std::min(west, lon), east = std::max(east, lon);
        }
    const double pad = (east - west) * 0.02;
    const Extent u{west - pad, e.south, east + pad, e.north};
    // Near a pole the longitudes span far more degrees than the latitudes.
    return {u, degree_step(u.east - u.west), degree_step(u.north - u.south)};
}

// With `labels`, the labels go there rather than into the SVG.
std::string graticule(const Frame& f, const LonLat& centre, std::vector<TextDrawn>* labels_drawn) {
    const GraticuleBox box = graticule_box(f, centre);
    const Extent& e = box.e;
    const double span = std::max(e.east - e.west, e.north - e.south);
    const double step = box.lat_step;
    std::string lines, labels;
    const auto label = [&](double x, double y, const std::string& body) {
        if (!labels_drawn) {
            labels += text(x, y, body, "");
            return;
        }
        TextDrawn t;
        t.x = x, t.y = y, t.body = body, t.size = 10.0, t.fill = 0x5a6470, t.halo = 3.0;
        labels_drawn->push_back(std::move(t));
    };
    // A parallel or meridian bends from the chord between two samples by
    // about 100 sin(lat) (span / samples)^2 / span pixels, span in radians:
    // this many samples keep it within a tenth of a pixel (a frame a few km
    // across needs two, the whole earth more than the most taken).
    const int samples = std::clamp(int(std::ceil(std::sqrt(1000.0 * span * std::numbers::pi / 180.0))), 2, 48);
    std::vector<Frame::Pixel> line;
    // Parallels, labelled where they meet the left edge.
    for (double lat = std::ceil(e.south / step) * step; lat <= e.north; lat += step) {
        line.clear();
        for (int i = 0; i <= samples; ++i) line.push_back(f.pixel({e.west + (e.east - e.west) * i / samples, lat}));
        lines += "<path d=\"" + path_through(line) + "\"/>\n";
        for (size_t i = 1; i < line.size(); ++i) {
            const Frame::Pixel a = line[i - 1], b = line[i];
            if ((a.x - 4) * (b.x - 4) > 0) continue;
            const double y = a.y + (b.y - a.y) * (4 - a.x) / (b.x - a.x);
            if (y > 14 && y < PLOT - 60) label(6, y - 3, degree_label(lat, true));
            break;
        }
    }
    // Meridians, labelled where they meet the top edge.
    for (double lon = std::ceil(e.west / box.lon_step) * box.lon_step; lon <= e.east; lon += box.lon_step) {
        if (lon == -180.0 && e.east == 180.0) continue;  // the same line as 180
        line.clear();
        for (int i = 0; i <= samples; ++i) line.push_back(f.pixel({lon, e.south + (e.north - e.south) * i / samples}));
        lines += "<path d=\"" + path_through(line) + "\"/>\n";
        for (size_t i = 1; i < line.size(); ++i) {
            const Frame::Pixel a = line[i - 1], b = line[i];
            if ((a.y - 4) * (b.y - 4) > 0) continue;
            const double x = a.x + (b.x - a.x) * (4 - a.y) / (b.y - a.y);
            if (x > 60 && x < WIDTH - 80) label(x + 3, 14, degree_label(std::remainder(lon, 360.0), false));
            break;
        }
    }
    const std::string line_group =
        "<g class=\"graticule\" fill=\"none\" stroke=\"#9aa4b0\" stroke-width=\"0.6\" "
        "stroke-dasharray=\"2 3\">\n" +
        lines + "</g>\n";
    if (labels_drawn) return line_group;
    return line_group +
           "<g class=\"graticule-label\" font-size=\"10\" fill=\"#5a6470\" stroke=\"#ffffff\" "
           "stroke-width=\"3\" paint-order=\"stroke\">\n" +
           labels + "</g>\n";
}

// About how wide a text is in DejaVu Sans, the first font the map asks
// for, in ems, erring wide: what a line may hold before the key beside it.
double em_width(const std::string& s) {
    double w = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            if ((c & 0xc0) != 0x80) w += 0.7;  // one character, whatever its bytes
            continue;
        }
        if (std::strchr("iljIJ'|!", c)) w += 0.3;
        else if (std::strchr(" .,:;", c)) w += 0.34;
        else if (std::strchr("ft-/()[]r", c)) w += 0.42;
        else if (std::strchr("mwMW%@", c)) w += 1.0;
        else if (std::isupper(c)) w += 0.78;
        else w += 0.64;
    }
    return w;
}

// A line of text broken at blanks into lines at most `width` pixels wide
// at `font_px` (a word longer than that keeps a line of its own).
std::vector<std::string> wrapped(const std::string& line, double width, double font_px) {
    std::vector<std::string> out;
    std::string current;
    size_t at = 0;
    while (at <= line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(at, end - at);
        const std::string longer = current.empty() ? word : current + " " + word;
        if (!current.empty() && em_width(longer) * font_px > width) {
            out.push_back(current);
            current = word;
        } else {
            current = longer;
        }
        at = end + 1;
    }
    out.push_back(current);
    return out;
}

// A bar `px` pixels long from (x, y), ticked at its ends, with its label.
// With `texts`, its label goes there rather than into the SVG.
std::string scale_bar(double x, double y, double px, const std::string& label, std::vector<TextDrawn>* texts) {
    const std::string bar = "<path d=\"M" + n1(x) + " " + n1(y - 5) + "V" + n1(y) + "H" + n1(x + px) + "V" + n1(y - 5) +
                            "\" fill=\"none\" stroke=\"#222\" stroke-width=\"2\"/>\n";
    if (!texts) return bar + text(x + px + 6, y + 1, label, "font-size=\"12\"");
    TextDrawn t;
    t.x = x + px + 6, t.y = y + 1, t.body = label;
    texts->push_back(std::move(t));
    return bar;
}

// Every place in the frame as a dot, the chosen ones with their names
// beside them; the largest drawn last, so on top.
std::vector<PlaceDrawn> places_drawn(const MapDocument& doc, const Frame& f) {
    const std::vector<PlaceLabel> named = labelled_places(doc, f);
    std::vector<bool> labelled(doc.places.size(), false);
    for (const PlaceLabel& l : named) labelled[l.place] = true;
    std::vector<PlaceDrawn> drawn;
    for (size_t i = 0; i < doc.places.size(); ++i) {
        const PlaceMark& place = doc.places[i];
        if (labelled[i] || !in_frame(f, place.position)) continue;
        const Frame::Pixel p = f.pixel(place.position);
        PlaceDrawn d;
        d.place = i, d.x = p.x, d.y = p.y, d.r = 1.8;
        drawn.push_back(std::move(d));
    }
    using Anchor = PlaceDrawn::Anchor;
    for (auto it = named.rbegin(); it != named.rend(); ++it) {
        const PlaceMark& place = doc.places[it->place];
        const Frame::Pixel p = f.pixel(place.position);
        PlaceDrawn d;
        d.place = it->place, d.x = p.x, d.y = p.y, d.r = 2.5, d.named = true, d.name = place.name;
        switch (it->side) {
        case PlaceLabel::Side::right: d.text_x = p.x + 4, d.text_y = p.y + 4; break;
        case PlaceLabel::Side::left: d.text_x = p.x - 4, d.text_y = p.y + 4, d.anchor = Anchor::end; break;
        case PlaceLabel::Side::above: d.text_x = p.x, d.text_y = p.y - 5, d.anchor = Anchor::middle; break;
        case PlaceLabel::Side::below:
            d.text_x = p.x, d.text_y = p.y + 5 + PLACE_FONT_PX * 0.85, d.anchor = Anchor::middle;
            break;
        }
        drawn.push_back(std::move(d));
    }
    return drawn;
}

// The places as SVG, each dot with its hover text.
std::string places_group(const MapDocument& doc, const std::vector<PlaceDrawn>& drawn) {
    std::string dots, labels;
    for (const PlaceDrawn& d : drawn) {
        const std::string circle = "<circle cx=\"" + n1(d.x) + "\" cy=\"" + n1(d.y) + "\" r=\"" + n1(d.r) + "\"/>";
        const std::string title = "<title>" + xml_escaped(place_text(doc.places[d.place])) + "</title></g>\n";
        if (!d.named) {
            dots += "<g class=\"place\">" + circle + title;
            continue;
        }
        const char* anchor = d.anchor == PlaceDrawn::Anchor::end      ? "text-anchor=\"end\""
                             : d.anchor == PlaceDrawn::Anchor::middle ? "text-anchor=\"middle\""
                                                                      : "";
        labels += "<g class=\"place labelled\">" + circle + text(d.text_x, d.text_y, d.name, anchor) + title;
    }
    return "<g class=\"places\">\n" + dots + labels + "</g>\n";
}

// A station's name above and to the right of its mark, moved left as far
// as it must to end inside the picture, and cut with an ellipsis when it
// is wider than the picture.
// Where the name starts, and the text shown.
std::pair<double, std::string> station_name(const Frame::Pixel& p, const std::string& id) {
    constexpr double INSET = 3.0, FONT_PX = 12.0;  // bold, as the style sheet sets it
    const std::string shown = bold_within(id, WIDTH - 2 * INSET, FONT_PX);
    const double x = std::max(INSET, std::min(p.x + 8, WIDTH - INSET - bold_text_px(shown, FONT_PX)));
    return {x, shown};
}

// The raster drawn in the map's projection: each pixel of an image the
// size of the map (at half its resolution) takes the colour of the cell
// its centre falls in.
std::string raster_image(const Frame& f, const Raster& r) {
    const int w = int(WIDTH / 2), h = int(PLOT / 2);
    std::vector<unsigned char> rgba(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const LonLat p = f.position(2.0 * x + 1.0, 2.0 * y + 1.0);
            double lon = p.lon;
            while (lon < r.west) lon += 360.0;
            const double col = std::floor((lon - r.west) / r.cell_lon),
                         row = std::floor((r.north - p.lat) / r.cell_lat);
            if (!(col >= 0 && col < r.width && row >= 0 && row < r.height)) continue;
            const auto c = raster_colour(r, r.values[size_t(row) * size_t(r.width) + size_t(col)]);
            std::copy(c.begin(), c.end(), rgba.begin() + (std::ptrdiff_t(y) * w + x) * 4);
        }
    return "<image class=\"raster\" x=\"0\" y=\"0\" width=\"" + n1(WIDTH) + "\" height=\"" + n1(PLOT) +
           "\" preserveAspectRatio=\"none\" href=\"data:image/png;base64," + base64(png_bytes(w, h, rgba)) + "\"/>\n";
}

// The picture into `out`; with `layers`, split round the places as
// svg_layers gives it, `out` then taking nothing.
void write_picture(const MapDocument& doc, std::ostream& out, SvgLayers* layers) {
    const Frame f(doc, WIDTH, PLOT);
    const std::vector<BoundaryLine> lines = us_boundaries_within(f.extent());

    // The key: station, state and county lines, and each kind of area drawn.
    const auto unstyled = [&](const std::vector<Area>& areas) {
        return std::any_of(areas.begin(), areas.end(), [&](const Area& a) { return !style_of(doc, a.style); });
    };
    const bool contour_key = doc.styles.empty() || unstyled(doc.contours);
    const bool overlap_key = unstyled(doc.overlaps);
    const size_t keys = 3 + size_t(contour_key) + size_t(overlap_key) + doc.styles.size() +
                        size_t(!doc.places.empty()) + size_t(bool(doc.raster));
    // The caption across the map's width, the legend's lines within their
    // column left of the key, each wrapped to fit.
    const double kx = WIDTH - 230.0;
    const std::vector<std::string> title = wrapped(doc.title, WIDTH - 32.0, 16.0 * 1.1);
    std::vector<std::string> legend;
    for (const std::string& line : doc.legend)
        for (std::string& part : wrapped(line, kx - 16.0 - 12.0, 12.0)) legend.push_back(std::move(part));
    const size_t legend_rows =
        std::max({legend.size(), size_t(5 + (doc.places.empty() ? 0 : 1) + (doc.raster ? 1 : 0)), keys});
    const double title_below = 20.0 * double(title.size() - 1);
    // With places, a line more at the foot for where they come from.
    const double height =
        PLOT + 40.0 + title_below + 17.0 * double(legend_rows) + 24.0 + (doc.places.empty() ? 0.0 : 14.0);
    std::string s;
    s.reserve(64 * 1024);
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n1(WIDTH) + "\" height=\"" + n1(height) +
         "\" viewBox=\"0 0 " + n1(WIDTH) + " " + n1(height) +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
    s += "<title>" + xml_escaped(doc.title) + "</title>\n";
    s += "<style>\n"
         ".state{fill:none;stroke:#5b5b5b;stroke-width:1.3}\n"
         ".county{fill:none;stroke:#a8a8a8;stroke-width:0.6}\n"
         ".contour{fill:#60a0f0;fill-opacity:0.25;fill-rule:evenodd;stroke:#1040b0;stroke-width:2;"
         "stroke-linejoin:round}\n"
         ".overlap{fill:#e03030;fill-opacity:0.35;fill-rule:evenodd;stroke:#b01010;stroke-width:1.5}\n"
         ".station circle{fill:#d02020;stroke:#ffffff;stroke-width:1.5}\n"
         ".station text{font-size:12px;font-weight:bold;fill:#202020;stroke:#ffffff;stroke-width:3;"
         "paint-order:stroke}\n";
    if (!doc.places.empty())
        s += ".place circle{fill:#303030;stroke:#ffffff;stroke-width:0.8}\n"
             ".place text{font-size:11px;fill:#303030;stroke:#ffffff;stroke-width:2.5;paint-order:stroke}\n";
    for (const AreaStyle& st : doc.styles) s += "." + st.name + "{fill:" + st.fill + ";stroke:" + st.stroke + "}\n";
    s += "</style>\n";
    s += "<defs><clipPath id=\"plot\"><rect width=\"" + n1(WIDTH) + "\" height=\"" + n1(PLOT) +
         "\"/></clipPath></defs>\n";
    // What each layer begins with: the picture's size, style and clip.
    const std::string head = layers ? s : std::string();
    std::ostringstream under;
    std::ostream& o = layers ? under : out;
    // A text over the places: into the SVG, or into the layers' texts.
    using Anchor = PlaceDrawn::Anchor;
    const auto styled = [](double size, bool bold = false, unsigned fill = 0x000000, Anchor anchor = Anchor::start,
                           double halo = 0.0) {
        TextDrawn t;
        t.size = size, t.bold = bold, t.fill = fill, t.anchor = anchor, t.halo = halo;
        return t;
    };
    const auto say = [&](double x, double y, const std::string& body, const std::string& attributes, TextDrawn style) {
        if (!layers) {
            s += text(x, y, body, attributes);
            return;
        }
        style.x = x, style.y = y, style.body = body;
        layers->texts.push_back(std::move(style));
    };
    s += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    s += "<g clip-path=\"url(#plot)\">\n";
    s += "<rect width=\"" + n1(WIDTH) + "\" height=\"" + n1(PLOT) + "\" fill=\"#f7f5ee\"/>\n";

    // County lines under state lines.
    for (bool state : {false, true}) {
        s += std::string("<g class=\"") + (state ? "states" : "counties") + "\">\n";
        for (const BoundaryLine& b : lines)
            if (b.state == state)
                s += std::string("<path class=\"") + (state ? "state" : "county") + "\" d=\"" +
                     path_of(f, b.points, false) + "\"/>\n";
        s += "</g>\n";
    }
    if (doc.raster && doc.raster->width > 0 && doc.raster->height > 0) s += raster_image(f, *doc.raster);
    s += graticule(f, doc.centre, layers ? &layers->under_texts : nullptr);
    if (layers) {
        // The graticule's labels go between this layer and the areas'.
        layers->under = s + "</g>\n</svg>\n";
        s = head + "<g clip-path=\"url(#plot)\">\n";
    }
    // The contours and overlaps, streamed one by one after what came
    // before (the frame, lines and graticule, held as text only while small).
    o << s;
    s.clear();
    write_areas(o, f, doc, doc.contours, "contour");
    write_areas(o, f, doc, doc.overlaps, "overlap");
    if (layers) {
        under << "</g>\n</svg>\n";
        layers->areas = std::move(under).str();
        layers->places = places_drawn(doc, f);
        layers->plot_width = WIDTH, layers->plot_height = PLOT;
        s = head + "<g clip-path=\"url(#plot)\">\n";
    } else if (!doc.places.empty()) {
        s += places_group(doc, places_drawn(doc, f));
    }
    // Marks are drawn large while there are few; names where they overlap
    // no other name and no mark.
    const bool few = doc.stations.size() <= 60;
    std::vector<bool> named(doc.stations.size(), false);
    for (const size_t i : labelled_stations(doc, f)) named[i] = true;
    for (size_t i = 0; i < doc.stations.size(); ++i) {
        const StationMark& st = doc.stations[i];
        const Frame::Pixel p = f.pixel(st.position);
        s += "<g class=\"station\"><circle cx=\"" + n1(p.x) + "\" cy=\"" + n1(p.y) + "\" r=\"" + (few ? "5" : "3") +
             "\"/>";
        if (named[i]) {
            const auto [x, shown] = station_name(p, st.id);
            say(x, p.y - 6, shown, "", styled(12.0, true, 0x202020, Anchor::start, 3.0));
        }
        s += "</g>\n";
        if (!layers) out << s, s.clear();
    }
    s += "</g>\n";
    s += "<rect width=\"" + n1(WIDTH) + "\" height=\"" + n1(PLOT) + "\" fill=\"none\" stroke=\"#808080\"/>\n";

    // North arrow: north is straight up at the centre of this projection.
    const double nx = WIDTH - 40.0, ny = 66.0;
    s += "<g class=\"north-arrow\"><path d=\"M" + n1(nx) + " " + n1(ny - 30) + "L" + n1(nx + 10) + " " + n1(ny) + "L" +
         n1(nx) + " " + n1(ny - 8) + "L" + n1(nx - 10) + " " + n1(ny) + "Z\" fill=\"#222\"/>";
    say(nx, ny - 36, "N", "font-size=\"15\" font-weight=\"bold\" text-anchor=\"middle\"",
        styled(15.0, true, 0x000000, Anchor::middle));
    s += "</g>\n";

    // Scale bars in km and mi, about a fifth of the width, true at the
    // centre and along lines through it.
    const double km_per_px = f.metres_per_pixel() / 1000.0;
    const double km_bar = nice_step(WIDTH / 5 * km_per_px);
    const double mi_bar = nice_step(WIDTH / 5 * km_per_px / KM_PER_MI);
    s += "<g class=\"scale-bar\"><rect x=\"12\" y=\"" + n1(PLOT - 52) + "\" width=\"" +
         n1(std::max(km_bar / km_per_px, mi_bar * KM_PER_MI / km_per_px) + 62) +
         "\" height=\"44\" fill=\"#ffffff\" fill-opacity=\"0.8\"/>\n";
    std::vector<TextDrawn>* texts = layers ? &layers->texts : nullptr;
    s += scale_bar(20, PLOT - 34, km_bar / km_per_px, number_text(km_bar, 3) + " km", texts);
    s += scale_bar(20, PLOT - 14, mi_bar * KM_PER_MI / km_per_px, number_text(mi_bar, 3) + " mi", texts);
    s += "</g>\n";

    // Caption and legend below the map: the document's lines on the left,
    // the key on the right.
    double y = PLOT + 26.0;
    s += "<g class=\"legend\">\n";
    for (size_t i = 0; i < title.size(); ++i)
        say(16, y + 20.0 * double(i), title[i], "font-size=\"16\" font-weight=\"bold\"", styled(16.0, true));
    double ly = y + 20.0 + title_below;
    for (const std::string& line : legend) {
        say(16, ly, line, "font-size=\"12\"", styled(12.0));
        ly += 17.0;
    }
    // The key: a sample of each kind of element drawn, in its colours.
    double ky = y + 16.0 + title_below;
    const auto key = [&](const std::string& sample, const std::string& label) {
        s += sample;
        say(kx + 26, ky + 4, label, "font-size=\"12\"", styled(12.0));
        ky += 17.0;
    };
    const auto box = [&](const std::string& style) {
        return "<rect x=\"" + n1(kx) + "\" y=\"" + n1(ky - 6) + "\" width=\"20\" height=\"12\" " + style + "/>";
    };
    const auto stroke = [&](const std::string& style) {
        return "<path d=\"M" + n1(kx) + " " + n1(ky) + "H" + n1(kx + 20) + "\" " + style + "/>";
    };
    key("<circle cx=\"" + n1(kx + 10) + "\" cy=\"" + n1(ky) + "\" r=\"5\" fill=\"#d02020\"/>", "station");
    if (contour_key)
        key(box("fill=\"#60a0f0\" fill-opacity=\"0.25\" stroke=\"#1040b0\" stroke-width=\"2\""), "contour");
    if (overlap_key)
        key(box("fill=\"#e03030\" fill-opacity=\"0.35\" stroke=\"#b01010\" stroke-width=\"1.5\""), "overlap");
    for (const AreaStyle& st : doc.styles)
        key(box("fill=\"" + st.fill + "\" fill-opacity=\"0.25\" stroke=\"" + st.stroke + "\" stroke-width=\"2\""),
            st.key);
    if (!doc.places.empty())
        key("<circle cx=\"" + n1(kx + 10) + "\" cy=\"" + n1(ky) + "\" r=\"2.5\" fill=\"#303030\"/>",
            "place of 1,000 or more");
    key(stroke("stroke=\"#5b5b5b\" stroke-width=\"1.3\""), "state line");
    key(stroke("stroke=\"#a8a8a8\" stroke-width=\"0.6\""), "county line");
    if (doc.raster) {
        // The colour bar: a swatch for each step, low to high.
        const Raster& r = *doc.raster;
        const std::vector<double> steps = colour_bar_values(r);
        s += "<g class=\"colour-bar\">";
        for (size_t i = 0; i < steps.size(); ++i)
            s += "<rect x=\"" + n1(kx + 10.0 * double(i)) + "\" y=\"" + n1(ky - 6) +
                 "\" width=\"10\" height=\"12\" fill=\"" + raster_colour_text(r, steps[i]) + "\"/>";
        say(kx + 10.0 * double(steps.size()) + 6, ky + 4,
            coordinate_text(r.low) + " to " + coordinate_text(r.high) + " " + r.unit, "font-size=\"12\"", styled(12.0));
        s += "</g>\n";
    }
    s += "</g>\n";
    say(16, height - 10,
        "Azimuthal equidistant projection about " + degree_label(doc.centre.lat, true) + " " +
            degree_label(doc.centre.lon, false) + ", WGS84; state and county lines: U.S. Census Bureau, 1:10,000,000",
        "font-size=\"10\" fill=\"#707070\"", styled(10.0, false, 0x707070));
    if (!doc.places.empty())
        say(16, height - 24, "Places of 1,000 or more at their centre points (not census blocks): GeoNames, CC BY 4.0",
            "font-size=\"10\" fill=\"#707070\"", styled(10.0, false, 0x707070));
    s += "</svg>\n";
    if (layers) {
        layers->over = std::move(s);
        layers->width = WIDTH, layers->height = height;
    } else {
        out << s;
    }
}

}  // namespace

void write_svg(const MapDocument& doc, std::ostream& out) { write_picture(doc, out, nullptr); }

SvgLayers svg_layers(const MapDocument& doc) {
    SvgLayers layers;
    std::ostringstream unused;
    write_picture(doc, unused, &layers);
    return layers;
}

std::string svg_text(const MapDocument& doc) {
    std::ostringstream out;
    write_svg(doc, out);
    return std::move(out).str();
}

}  // namespace rarovar::maps
