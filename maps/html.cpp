// The web page: Leaflet and the map's data in one file that works offline.
// The data go in as one JSON object; the page's script builds the layers
// from it and puts every user's word on the page as text (textContent),
// never as markup.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "maps/assets.h"
#include "maps/boundaries.h"
#include "maps/frame.h"
#include "maps/map_files.h"
#include "maps/simplify.h"
#include "maps/text.h"

namespace rarovar::maps {

namespace {

using nlohmann::ordered_json;

// Positions as Leaflet takes them, [lat, lng], written here rather than by
// the JSON library so that they keep their 6 decimals exactly; the arrays
// go into the JSON as placeholders and are put in place after. Longitudes
// are written within 180 degrees of the map's centre (`lon0`), past +-180
// when need be, so that a contour cut at the antimeridian is drawn whole
// in one place and not in two pieces at the ends of the world.
double near_centre(double lon, double lon0) { return lon0 + std::remainder(lon - lon0, 360.0); }

void write_position(std::ostream& out, const LonLat& p, double lon0) {
    out << '[' << coordinate_text(p.lat) << ',' << coordinate_text(near_centre(p.lon, lon0)) << ']';
}

void write_ring(std::ostream& out, const std::vector<LonLat>& ring, double lon0) {
    out << '[';
    for (size_t i = 0; i < ring.size(); ++i) {
        if (i) out << ',';
        write_position(out, ring[i], lon0);
    }
    out << ']';
}

// The latitude where Web Mercator, the page's projection, ends.
constexpr double MERCATOR_LAT = 85.0511;

// A study's page opens on its stations (with a margin), not on every
// contour they reach; a single station's on its contours.
std::optional<Extent> stations_extent(const MapDocument& doc, double lon0) {
    if (doc.stations.size() < 2) return std::nullopt;
    double west = 180, east = -180, south = 90, north = -90;
    for (const StationMark& st : doc.stations) {
        const double lon = near_centre(st.position.lon, lon0);
        west = std::min(west, lon), east = std::max(east, lon);
        south = std::min(south, st.position.lat), north = std::max(north, st.position.lat);
    }
    const double mlon = std::max(0.2, (east - west) * 0.12), mlat = std::max(0.2, (north - south) * 0.12);
    return Extent{west - mlon, std::max(-MERCATOR_LAT, south - mlat), east + mlon,
                  std::min(MERCATOR_LAT, north + mlat)};
}

// Calls `take` with every vertex of the contours and overlaps and every
// station's position.
template <class Take>
void each_position(const MapDocument& doc, Take&& take) {
    for (const std::vector<Area>* areas : {&doc.contours, &doc.overlaps})
        for (const Area& a : *areas)
            for (const Polygon& p : a.polygons)
                for (const Ring& r : p.rings)
                    for (const LonLat& q : r) take(q);
    for (const StationMark& st : doc.stations) take(st.position);
}

// The page can be zoomed in this many levels (64 times) past the zoom at
// which a view of the picture's size shows the box it opens on, and no
// further; its areas are thinned to half a pixel at that deepest zoom, so
// that the thinning shows at no zoom the page allows. At the zoom it
// opens at, that keeps about the vertices a drawing 64 times finer than
// the screen would need, and the outlines stay true as one zooms in to
// one station or one overlap.
constexpr int ZOOMS_IN = 6;
constexpr int DEEPEST_ZOOM = 18;  // about 0.6 m a pixel, as deep as map tiles go

// Spherical Mercator's y as Leaflet takes it: a fraction of the world's
// height from its top, latitudes cut where the projection ends.
double mercator_y(double lat) {
    const double sin_lat = std::sin(std::clamp(lat, -MERCATOR_LAT, MERCATOR_LAT) * std::numbers::pi / 180.0);
    return 0.5 - std::log((1.0 + sin_lat) / (1.0 - sin_lat)) / (4.0 * std::numbers::pi);
}

// A position as Leaflet places it at `zoom`, in pixels (the world 256
// pixels across at zoom 0).
PlanePoint page_pixel(const LonLat& p, double lon0, int zoom) {
    const double world = std::ldexp(256.0, zoom);
    return {world * (near_centre(p.lon, lon0) + 180.0) / 360.0, world * mercator_y(p.lat)};
}

// The deepest zoom the page allows, for the box it opens on.
int deepest_zoom(const Extent& e) {
    const double wide = 256.0 * (e.east - e.west) / 360.0, high = 256.0 * (mercator_y(e.south) - mercator_y(e.north));
    const double fit = std::log2(std::min(PICTURE_WIDTH / std::max(wide, 1e-9), PICTURE_HEIGHT / std::max(high, 1e-9)));
    return std::clamp(int(std::floor(fit)) + ZOOMS_IN, ZOOMS_IN, DEEPEST_ZOOM);
}

// The page's areas are written in Web Mercator pixels at the deepest zoom,
// in sixteenths of a pixel, as whole numbers: the page draws them from
// these with no trigonometry, at any zoom by a power of two. Rounding to a
// sixteenth moves a vertex at most this far, so the areas are thinned to
// half a pixel less that, and stay within half a pixel of the full ones.
constexpr double SUBPIXELS = 16;
constexpr double PAGE_TOLERANCE = HALF_PIXEL - std::numbers::sqrt2 / (2 * SUBPIXELS);

// A ring's vertices as text, short enough for the page to carry a
// country's contours: whole numbers, the first two the first vertex's x
// and y, the others each the step from the vertex before. A number is
// written zigzagged (0, -1, 1, -2 ... as 0, 1, 2, 3 ...) five bits a
// character, the lowest first, in an alphabet of 64 letters that JSON and
// HTML take as they are: the first 32 end a number, the last 32 say more
// of it follows.
constexpr char RING_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

void put_ring_number(std::string& out, std::int64_t v) {
    std::uint64_t z = v < 0 ? (std::uint64_t(-(v + 1)) << 1) | 1 : std::uint64_t(v) << 1;
    while (z >= 32) {
        out += RING_ALPHABET[32 + (z & 31)];
        z >>= 5;
    }
    out += RING_ALPHABET[z];
}

// One polygon's rings with the vertices kept, each ring as its text.
void write_kept(std::ostream& out, const PlaneShape& shape, const std::vector<std::vector<size_t>>& kept,
                std::string& text) {
    out << '[';
    for (size_t r = 0; r < shape.size(); ++r) {
        text.clear();
        std::int64_t x = 0, y = 0;
        for (const size_t i : kept[r]) {
            const auto qx = std::int64_t(shape[r][i].x * SUBPIXELS), qy = std::int64_t(shape[r][i].y * SUBPIXELS);
            put_ring_number(text, qx - x);
            put_ring_number(text, qy - y);
            x = qx, y = qy;
        }
        out << (r ? ",\"" : "\"") << text << '"';
    }
    out << ']';
}

// The rows of a popup go onto the page as the index of their labels,
// which many areas share, in `heads`, followed by their values.
class Heads {
public:
    ordered_json rows(const Properties& properties) {
        std::vector<std::string> labels;
        ordered_json rows = ordered_json::array({0});
        for (const auto& [key, value] : properties) {
            labels.push_back(property_label(key));
            rows.push_back(shown_text(key, value));
        }
        const auto [at, added] = index_.try_emplace(labels, heads_.size());
        if (added) heads_.push_back(labels);
        rows[0] = at->second;
        return rows;
    }
    const ordered_json& heads() const { return heads_; }

private:
    std::map<std::vector<std::string>, size_t> index_;
    ordered_json heads_ = ordered_json::array();
};

// The box the page opens on: the frame's, or, when the frame had to take
// every longitude (it crosses the antimeridian), the geometry's own in
// longitudes near the centre, with a margin.
Extent page_extent(const MapDocument& doc, double lon0) {
    Extent e = document_extent(doc);
    if (e.east - e.west < 359.0) return e;
    double west = lon0, east = lon0, south = doc.centre.lat, north = doc.centre.lat;
    const auto take = [&](const LonLat& p) {
        const double lon = near_centre(p.lon, lon0);
        west = std::min(west, lon), east = std::max(east, lon);
        south = std::min(south, p.lat), north = std::max(north, p.lat);
    };
    each_position(doc, take);
    const double mlon = std::max(0.05, (east - west) * 0.12), mlat = std::max(0.05, (north - south) * 0.12);
    return {west - mlon, std::max(-90.0, south - mlat), east + mlon, std::min(90.0, north + mlat)};
}

// The data's JSON as it goes onto the page: ASCII only, and no <, > or &
// (as \u003c ...), so nothing in the data can end the script element or
// open a comment in it, whatever the names.
void put_json(std::ostream& out, const ordered_json& j) {
    const std::string d = j.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    size_t from = 0;
    for (size_t at = d.find_first_of("<>&"); at != std::string::npos; at = d.find_first_of("<>&", from)) {
        out.write(d.data() + from, std::streamsize(at - from));
        out << (d[at] == '<' ? "\\u003c" : d[at] == '>' ? "\\u003e" : "\\u0026");
        from = at + 1;
    }
    out.write(d.data() + from, std::streamsize(d.size() - from));
}

// Whether a ring goes once round a pole: its longitudes turn through 360.
bool round_a_pole(const Ring& r) {
    double turn = 0;
    for (size_t i = 1; i < r.size(); ++i) turn += std::remainder(r[i].lon - r[i - 1].lon, 360.0);
    return std::fabs(turn) > 180.0;
}

// The polygons an area is drawn as. Cut at the antimeridian: one polygon
// again, outlined without the cut (held in `joined`), unless it goes round
// a pole (a ring across every longitude needs its edges along the cut to
// close on this projection).
std::vector<const std::vector<Ring>*> page_polygons(const Area& a, std::optional<std::vector<Ring>>& joined) {
    joined = joined_at_antimeridian(a);
    if (joined && std::none_of(joined->begin(), joined->end(), round_a_pole)) return {&*joined};
    std::vector<const std::vector<Ring>*> polygons;
    for (const Polygon& p : a.polygons) polygons.push_back(&p.rings);
    return polygons;
}

// The areas as a JSON array, area by area, each polygon thinned to half a
// pixel at the deepest zoom: a batch of areas at a time is thinned on every
// core, then written in order.
void write_areas(std::ostream& out, const MapDocument& doc, const std::vector<Area>& areas, double lon0, int zoom,
                 Heads& heads) {
    constexpr size_t BATCH = 1024;  // areas
    // As many slots as a batch takes: a page's few areas do not make and
    // free a thousand.
    const size_t slots = std::min(BATCH, areas.size());
    std::vector<std::optional<std::vector<Ring>>> joined(slots);
    std::vector<std::vector<const std::vector<Ring>*>> polygons(slots);
    std::vector<PlaneShape> shapes;
    std::string text;
    out << '[';
    bool first = true;
    for (size_t from = 0; from < areas.size(); from += BATCH) {
        const size_t to = std::min(areas.size(), from + BATCH);
        shapes.clear();
        for (size_t i = from; i < to; ++i) {
            polygons[i - from] = page_polygons(areas[i], joined[i - from]);
            for (const std::vector<Ring>* rings : polygons[i - from]) {
                PlaneShape& shape = shapes.emplace_back(rings->size());
                for (size_t r = 0; r < rings->size(); ++r)
                    for (const LonLat& p : (*rings)[r]) {
                        const PlanePoint q = page_pixel(p, lon0, zoom);
                        shape[r].push_back(
                            {std::nearbyint(q.x * SUBPIXELS) / SUBPIXELS, std::nearbyint(q.y * SUBPIXELS) / SUBPIXELS});
                    }
            }
        }
        const std::vector<std::vector<std::vector<size_t>>> kept = kept_all(shapes, PAGE_TOLERANCE);
        size_t shape = 0;
        for (size_t i = from; i < to; ++i) {
            const Area& a = areas[i];
            if (a.polygons.empty()) continue;
            if (!first) out << ',';
            first = false;
            out << "{\"id\":";
            put_json(out, a.id);
            out << ",\"label\":";
            put_json(out, a.label);
            out << ",\"rings\":[";
            for (size_t j = 0; j < polygons[i - from].size(); ++j, ++shape) {
                if (j) out << ',';
                write_kept(out, shapes[shape], kept[shape], text);
            }
            out << "],\"rows\":";
            put_json(out, heads.rows(a.properties));
            for (size_t j = 0; j < doc.styles.size(); ++j)
                if (doc.styles[j].name == a.style) out << ",\"style\":" << j;
            out << '}';
        }
    }
    out << ']';
}

// The page's own script, run once Leaflet is loaded, in three pieces: the
// places' parts go between them only when the map has places, so that a
// page without them is as it always was.
const char* const PAGE_SCRIPT = R"JS(
(function () {
  var d = JSON.parse(document.getElementById('map-data').textContent);
  // The caption first: its height sets the map's, which the view is
  // fitted to.
  var caption = document.getElementById('caption');
  caption.querySelector('b').textContent = d.title;
  caption.querySelector('div').textContent = d.legend.join(' \u00b7 ');
  // Beyond a few hundred areas, one canvas draws them faster than an SVG
  // element each, and the areas are drawn onto it in bulk (Areas, below).
  var many = d.contours.length + d.overlaps.length > 300;
  // Leaflet's canvas, drawn at once where Chromium would record a drawing
  // of a country's areas to draw it later (which takes a fifth longer).
  var Canvas = L.Canvas.extend({
    _initContainer: function () {
      var container = this._container = document.createElement('canvas');
      L.DomEvent.on(container, 'mousemove', this._onMouseMove, this);
      L.DomEvent.on(container, 'click dblclick mousedown mouseup contextmenu', this._onClick, this);
      L.DomEvent.on(container, 'mouseout', this._handleMouseOut, this);
      container['_leaflet_disable_events'] = true;
      this._ctx = container.getContext('2d', {willReadFrequently: true});
    }
  });
  var map = L.map('map', {preferCanvas: many, renderer: many ? new Canvas() : undefined, zoomSnap: 0.25,
                          maxZoom: d.zoom});
  // A popup's table: `rows` is the index of its labels in d.heads, then
  // the values.
  function table(title, rows) {
    var box = document.createElement('div');
    var h = document.createElement('b');
    h.textContent = title;
    box.appendChild(h);
    var t = document.createElement('table');
    d.heads[rows[0]].forEach(function (label, i) {
      var tr = document.createElement('tr');
      var th = document.createElement('th');
      th.textContent = label;
      th.style.textAlign = 'left';
      var td = document.createElement('td');
      td.textContent = rows[i + 1];
      tr.appendChild(th);
      tr.appendChild(td);
      t.appendChild(tr);
    });
    box.appendChild(t);
    return box;
  }
  // A growing array of whole numbers.
  function Ints() { this.a = new Int32Array(1024); this.n = 0; }
  Ints.prototype.push = function (v) {
    if (this.n === this.a.length) {
      var b = new Int32Array(2 * this.n);
      b.set(this.a);
      this.a = b;
    }
    this.a[this.n++] = v;
  };
  // An area's ring comes as text: whole numbers zigzagged (0, -1, 1, -2 ...
  // as 0, 1, 2, 3 ...) five bits a character, the lowest first, the first
  // 32 letters of the alphabet ending a number and the last 32 saying more
  // follows; the first two numbers the first vertex, in Web Mercator pixels
  // at the deepest zoom in sixteenths, the others each the step from the
  // vertex before. `decode` adds the vertices to `xy`, x then y, but the
  // last, which closes the ring on the first.
  var digit = new Int8Array(128);
  'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_'.split('').forEach(function (c, i) {
    digit[c.charCodeAt(0)] = i;
  });
  function decode(s, xy) {
    // A number takes a character or more: room for as many as there are.
    if (xy.a.length < xy.n + s.length) {
      var b = new Int32Array(Math.max(2 * xy.a.length, xy.n + s.length));
      b.set(xy.a.subarray(0, xy.n));
      xy.a = b;
    }
    var a = xy.a, n = xy.n, x = 0, y = 0, odd = false, v = 0, m = 1, from = n;
    for (var i = 0; i < s.length; i++) {
      var c = digit[s.charCodeAt(i)];
      if (c >= 32) {
        v += (c - 32) * m;
        m *= 32;
        continue;
      }
      v += c * m;
      v = v % 2 ? -(v + 1) / 2 : v / 2;
      if (odd) {
        y += v;
        a[n++] = x;
        a[n++] = y;
      } else {
        x += v;
      }
      odd = !odd;
      v = 0;
      m = 1;
    }
    xy.n = n - from > 2 ? n - 2 : n;
  }
  // A ring as Leaflet takes it, [lat, lng] each vertex.
  function latlngs(s) {
    var xy = new Ints(), out = [];
    decode(s, xy);
    for (var i = 0; i < xy.n; i += 2) out.push(map.unproject([xy.a[i] / 16, xy.a[i + 1] / 16], d.zoom));
    return out;
  }
  // Many areas of one style as one layer, drawn straight onto the map's
  // canvas as Leaflet draws a polygon there (each vertex rounded to the
  // pixel, each ring thinned to a pixel, then filled and stroked), but with
  // no object for a vertex or an area: the vertices of them all are in one
  // array, decoded once. The mouse finds the topmost area under it, as
  // Leaflet finds the topmost polygon, for its popup.
  var Areas = L.Path.extend({
    initialize: function (options) {
      L.setOptions(this, options);
      this._areas = [];           // their data, for the popups
      this._xy = new Ints();      // every vertex, x then y, in sixteenths of a pixel at the deepest zoom
      this._ringEnd = new Ints(); // where each ring's numbers end in _xy
      this._areaEnd = new Ints(); // where each area's rings end in _ringEnd
      this._box = new Ints();     // each area's box, in sixteenths: west, north, east, south
      // What is drawn at the zoom and place shown: the areas in view, each
      // ring thinned, in pixels on the map's layer, with their boxes.
      this._shown = new Ints();
      this._shownEnd = new Ints();
      this._pts = new Ints();
      this._ptsEnd = new Ints();
      this._shownBox = new Ints();
      this._tx = new Float64Array(64);
      this._ty = new Float64Array(64);
      this._keep = new Uint8Array(64);
      this._stack = new Int32Array(128);
      this._path = new Int32Array(0);
      // The area under the mouse as a click began, whose popup it opens.
      this.on('preclick', function () { this._clicked = this._hit; }, this);
      this.bindPopup(function (layer) { return table(layer._clicked.label || layer._clicked.id, layer._clicked.rows); });
    },
    add: function (a) {
      var xy = this._xy, from = xy.n;
      for (var p = 0; p < a.rings.length; p++)
        for (var r = 0; r < a.rings[p].length; r++) {
          decode(a.rings[p][r], xy);
          this._ringEnd.push(xy.n);
        }
      var x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
      for (var i = from; i < xy.n; i += 2) {
        x0 = Math.min(x0, xy.a[i]), x1 = Math.max(x1, xy.a[i]);
        y0 = Math.min(y0, xy.a[i + 1]), y1 = Math.max(y1, xy.a[i + 1]);
      }
      this._box.push(x0), this._box.push(y0), this._box.push(x1), this._box.push(y1);
      this._areaEnd.push(this._ringEnd.n);
      // The text is done with: the page keeps only the array.
      a.rings = null;
      this._areas.push(a);
    },
    _project: function () {},
    // The areas in view (with the stroke's width round it), their rings
    // thinned to a pixel as Leaflet thins a polygon's: the vertices nearer
    // than a pixel to the one kept before left out, then Douglas-Peucker.
    _update: function () {
      if (!this._map) return;
      var map = this._map, s = Math.pow(2, map.getZoom() - d.zoom) / 16, o = map.getPixelOrigin(), ox = o.x, oy = o.y;
      var b = this._renderer._bounds, w = this.options.weight;
      var west = b.min.x - w, north = b.min.y - w, east = b.max.x + w, south = b.max.y + w;
      var xy = this._xy.a, ringEnd = this._ringEnd.a, areaEnd = this._areaEnd.a, box = this._box.a;
      var shown = this._shown, shownEnd = this._shownEnd, pts = this._pts, ptsEnd = this._ptsEnd;
      var shownBox = this._shownBox;
      shown.n = shownEnd.n = pts.n = ptsEnd.n = shownBox.n = 0;
      var ax0 = Infinity, ay0 = Infinity, ax1 = -Infinity, ay1 = -Infinity;
      for (var k = 0, r = 0; k < this._areas.length; r = areaEnd[k++]) {
        // Rounding keeps the order of the vertices: the box rounded is the
        // box of the vertices rounded.
        var x0 = Math.round(box[4 * k] * s) - ox, x1 = Math.round(box[4 * k + 2] * s) - ox;
        var y0 = Math.round(box[4 * k + 1] * s) - oy, y1 = Math.round(box[4 * k + 3] * s) - oy;
        if (x0 > east || x1 < west || y0 > south || y1 < north) continue;
        for (; r < areaEnd[k]; r++) {
          var from = r ? ringEnd[r - 1] : 0, to = ringEnd[r], n = (to - from) / 2;
          if (this._tx.length < n) {
            this._tx = new Float64Array(2 * n), this._ty = new Float64Array(2 * n);
            this._keep = new Uint8Array(2 * n), this._stack = new Int32Array(4 * n);
          }
          var tx = this._tx, ty = this._ty, kept = 1, skipped = false;
          var lx = tx[0] = Math.round(xy[from] * s) - ox, ly = ty[0] = Math.round(xy[from + 1] * s) - oy;
          for (var i = from + 2; i < to; i += 2) {
            var x = Math.round(xy[i] * s) - ox, y = Math.round(xy[i + 1] * s) - oy;
            skipped = n > 2 && (x - lx) * (x - lx) + (y - ly) * (y - ly) <= 1;
            if (!skipped) tx[kept] = lx = x, ty[kept] = ly = y, kept++;
          }
          if (skipped) {
            // The ring's last vertex stays, as near as it is.
            tx[kept] = x, ty[kept] = y, kept++;
          }
          kept = this._thin(kept);
          if (pts.a.length < pts.n + 2 * kept) {
            var grown = new Int32Array(Math.max(2 * pts.a.length, pts.n + 2 * kept));
            grown.set(pts.a.subarray(0, pts.n));
            pts.a = grown;
          }
          for (i = 0; i < kept; i++) pts.a[pts.n++] = tx[i], pts.a[pts.n++] = ty[i];
          ptsEnd.push(pts.n);
        }
        shown.push(k), shownEnd.push(ptsEnd.n);
        shownBox.push(x0), shownBox.push(y0), shownBox.push(x1), shownBox.push(y1);
        ax0 = Math.min(ax0, x0), ay0 = Math.min(ay0, y0), ax1 = Math.max(ax1, x1), ay1 = Math.max(ay1, y1);
      }
      var t = this._clickTolerance();
      this._pxBounds = shown.n ? L.bounds([ax0 - t, ay0 - t], [ax1 + t, ay1 + t]) : null;
      this._updatePath();
    },
    // Douglas-Peucker to a pixel on the first `n` of _tx, _ty, in place;
    // the count kept.
    _thin: function (n) {
      if (n <= 2) return n;
      var tx = this._tx, ty = this._ty, keep = this._keep, stack = this._stack, top = 0;
      keep.fill(0, 0, n);
      keep[0] = keep[n - 1] = 1;
      stack[top++] = 0, stack[top++] = n - 1;
      while (top) {
        var last = stack[--top], first = stack[--top], far = 1, index = 0;
        var ax = tx[first], ay = ty[first], dx = tx[last] - ax, dy = ty[last] - ay, dot = dx * dx + dy * dy;
        for (var i = first + 1; i < last; i++) {
          var x = ax, y = ay;
          if (dot > 0) {
            var f = ((tx[i] - ax) * dx + (ty[i] - ay) * dy) / dot;
            if (f > 1) x = tx[last], y = ty[last];
            else if (f > 0) x += dx * f, y += dy * f;
          }
          var q = (tx[i] - x) * (tx[i] - x) + (ty[i] - y) * (ty[i] - y);
          if (q > far) far = q, index = i;
        }
        if (index) {
          keep[index] = 1;
          stack[top++] = first, stack[top++] = index, stack[top++] = index, stack[top++] = last;
        }
      }
      var kept = 0;
      for (i = 0; i < n; i++)
        if (keep[i]) tx[kept] = tx[i], ty[kept] = ty[i], kept++;
      return kept;
    },
    // Draws the areas shown, many as one path: areas whose reach (their
    // boxes with the stroke and a pixel round them) does not meet come out
    // the same filled and stroked together as one by one, so each area goes
    // into the first set after those of every area before it that it meets
    // (found in a grid of 4-pixel cells), and the sets are drawn in turn, a
    // few dozen areas a path: an area still covers all it met before it.
    _updatePath: function () {
      var renderer = this._renderer;
      if (!renderer._drawing) return;
      var ctx = renderer._ctx, b = renderer._redrawBounds, o = this.options, pad = o.weight + 1;
      var shown = this._shown, shownEnd = this._shownEnd.a, pts = this._pts.a, ptsEnd = this._ptsEnd.a;
      var box = this._shownBox.a, all = renderer._bounds, cell = 4;
      var gx = all.min.x - pad, gy = all.min.y - pad;
      var gw = Math.ceil((all.max.x - all.min.x + 2 * pad) / cell) + 1;
      var gh = Math.ceil((all.max.y - all.min.y + 2 * pad) / cell) + 1;
      if (!this._grid || this._grid.length < gw * gh) this._grid = new Int32Array(gw * gh);
      if (this._path.length < shown.n) this._path = new Int32Array(2 * shown.n);
      var grid = this._grid, path = this._path, paths = 0, j, cx, cy;
      grid.fill(0, 0, gw * gh);
      for (j = 0; j < shown.n; j++) {
        path[j] = 0;
        if (b && (box[4 * j] - pad > b.max.x || box[4 * j + 2] + pad < b.min.x || box[4 * j + 1] - pad > b.max.y ||
                  box[4 * j + 3] + pad < b.min.y)) continue;
        var cx0 = Math.max(0, Math.floor((box[4 * j] - pad - gx) / cell));
        var cx1 = Math.min(gw - 1, Math.floor((box[4 * j + 2] + pad - gx) / cell));
        var cy0 = Math.max(0, Math.floor((box[4 * j + 1] - pad - gy) / cell));
        var cy1 = Math.min(gh - 1, Math.floor((box[4 * j + 3] + pad - gy) / cell));
        var after = 0;
        for (cy = cy0; cy <= cy1; cy++)
          for (cx = cx0; cx <= cx1; cx++) after = Math.max(after, grid[cy * gw + cx]);
        path[j] = after + 1;
        paths = Math.max(paths, after + 1);
        for (cy = cy0; cy <= cy1; cy++)
          for (cx = cx0; cx <= cx1; cx++) grid[cy * gw + cx] = after + 1;
      }
      // The areas of each path, path by path, in their order.
      var first = new Int32Array(paths + 2), order = new Int32Array(shown.n);
      for (j = 0; j < shown.n; j++) first[path[j] + 1]++;
      for (j = 1; j <= paths + 1; j++) first[j] += first[j - 1];
      var at = first.slice();
      for (j = 0; j < shown.n; j++) order[at[path[j]]++] = j;
      if (ctx.setLineDash) ctx.setLineDash([]);
      ctx.fillStyle = o.fillColor || o.color;
      ctx.strokeStyle = o.color;
      ctx.lineWidth = o.weight;
      ctx.lineCap = o.lineCap;
      ctx.lineJoin = o.lineJoin;
      // A path of a few dozen areas draws fastest: far fewer calls than
      // one an area, and a path of thousands is slower again.
      for (var q = 0, end = first[paths + 1]; q < end;) {
        var stop = Math.min(q + 32, first[path[order[q]] + 1]);
        ctx.beginPath();
        for (; q < stop; q++) {
          j = order[q];
          for (var r = j ? shownEnd[j - 1] : 0; r < shownEnd[j]; r++) {
            var i = r ? ptsEnd[r - 1] : 0;
            ctx.moveTo(pts[i], pts[i + 1]);
            for (i += 2; i < ptsEnd[r]; i += 2) ctx.lineTo(pts[i], pts[i + 1]);
            ctx.closePath();
          }
        }
        ctx.globalAlpha = o.fillOpacity;
        ctx.fill(o.fillRule || 'evenodd');
        ctx.globalAlpha = o.opacity;
        ctx.stroke();
      }
    },
    // Whether `p` is in an area shown or on its outline, as Leaflet tests a
    // polygon; the topmost such is kept as the one hit.
    _containsPoint: function (p) {
      var w = this._clickTolerance(), shownEnd = this._shownEnd.a, pts = this._pts.a, ptsEnd = this._ptsEnd.a;
      var box = this._shownBox.a;
      for (var j = this._shown.n - 1; j >= 0; j--) {
        if (p.x < box[4 * j] - w || p.x > box[4 * j + 2] + w || p.y < box[4 * j + 1] - w || p.y > box[4 * j + 3] + w)
          continue;
        var inside = false, near = false;
        for (var r = j ? shownEnd[j - 1] : 0; r < shownEnd[j]; r++) {
          var from = r ? ptsEnd[r - 1] : 0, to = ptsEnd[r];
          for (var i = from, k = to - 2; i < to; k = i, i += 2) {
            var x1 = pts[i], y1 = pts[i + 1], x2 = pts[k], y2 = pts[k + 1];
            if ((y1 > p.y) !== (y2 > p.y) && p.x < (x2 - x1) * (p.y - y1) / (y2 - y1) + x1) inside = !inside;
            var dx = x1 - x2, dy = y1 - y2, dot = dx * dx + dy * dy, x = x2, y = y2;
            if (dot > 0) {
              var f = ((p.x - x2) * dx + (p.y - y2) * dy) / dot;
              if (f > 1) x = x1, y = y1;
              else if (f > 0) x += dx * f, y += dy * f;
            }
            near = near || Math.sqrt((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y)) <= w;
          }
        }
        if (inside || near) {
          this._hit = this._areas[this._shown.a[j]];
          return true;
        }
      }
      return false;
    }
  });
  // The areas of a list as layers: one of its own for each style, named
  // by the style's key, and `name` for those drawn in the list's style.
  function areas(list, cls, colour, name) {
    var groups = {};
    list.forEach(function (a) {
      var s = a.style === undefined ? null : d.styles[a.style];
      var key = s ? s.key : name;
      var options = {className: s ? cls + ' ' + s.name : cls, color: s ? s.stroke : colour,
                     fillColor: s ? s.fill : colour, weight: 2, fillOpacity: 0.25};
      var g = groups[key] || (groups[key] = L.featureGroup());
      if (many) {
        // A group of one layer, as the map takes it once it has its view.
        if (!g._areas) g._areas = new Areas(options).addTo(g);
        g._areas.add(a);
        return;
      }
      L.polygon(a.rings.map(function (p) { return p.map(latlngs); }), options)
        .bindPopup(table(a.label || a.id, a.rows)).addTo(g);
    });
    return groups;
  }
  function lines(list, cls, colour, weight) {
    var g = L.featureGroup();
    list.forEach(function (l) {
      L.polyline(l, {className: cls, color: colour, weight: weight, interactive: false}).addTo(g);
    });
    return g;
  }
  var counties = lines(d.counties, 'county', '#a0a0a0', 0.7).addTo(map);
  var states = lines(d.states, 'state', '#505050', 1.5).addTo(map);
  var contours = areas(d.contours, 'contour', '#1040b0', 'Contours');
  var overlaps = areas(d.overlaps, 'overlap', '#c01010', 'Overlaps');
  if (!d.styles) contours['Contours'] = contours['Contours'] || L.featureGroup();
  [contours, overlaps].forEach(function (groups) {
    Object.keys(groups).forEach(function (k) { groups[k].addTo(map); });
  });
  var stations = L.featureGroup().addTo(map);
  // The legend's rows for what only some maps draw: [stroke, fill, text, round].
  var keys = [];
  // Markers grow as the map zooms in: small enough at a country's scale
  // to leave the contours seen, 6 px at a station's.
  function radius() { return Math.max(2, Math.min(6, map.getZoom() - 3)); }
  d.stations.forEach(function (s) {
    var m = L.circleMarker(s.at, {className: 'station', radius: 6, color: '#ffffff', weight: 1.5,
                                  fillColor: '#d02020', fillOpacity: 1});
    // The popup's table and the name are made when first shown.
    m.bindPopup(function () { return table(s.name || 'Station', s.rows); });
    if (s.name) {
      // Leaflet takes a string as HTML: the name goes in as text.
      var name = function () {
        var label = document.createElement('span');
        label.textContent = s.name;
        return label;
      };
      // Named beside the mark where the picture names it, else on hover.
      m.bindTooltip(s.label ? name() : name, {permanent: !!s.label, direction: 'right'});
    }
    m.addTo(stations);
  });
)JS";
const char* const PAGE_SCRIPT_LAYERS = R"JS(  var base = {};
  if (d.tiles) {
    base['Tiles'] = L.tileLayer(d.tiles, {maxZoom: 19, attribution: 'map tiles: ' + d.tiles}).addTo(map);
  }
  var overlays = Object.assign({}, contours, {'Stations': stations, 'State lines': states,
                                              'County lines': counties});
  if (d.raster) {
    // The raster under the contours, with its colour bar.
    var image = L.imageOverlay(d.raster.image, d.raster.bounds, {className: 'raster', interactive: false}).addTo(map);
    image.bringToBack();
    overlays['Coverage'] = image;
    var bar = L.control({position: 'bottomright'});
    bar.onAdd = function () {
      var box = document.createElement('div');
      box.className = 'colour-bar';
      box.style.cssText = 'background:#fff;padding:4px 8px;font-size:12px;border:1px solid #999;line-height:14px';
      var title = document.createElement('div');
      title.textContent = d.raster.label + ' (' + d.raster.unit + ')';
      box.appendChild(title);
      d.raster.bar.slice().reverse().forEach(function (step) {
        var row = document.createElement('div');
        var swatch = document.createElement('span');
        swatch.style.cssText = 'display:inline-block;width:18px;height:10px;margin-right:6px;background:' + step[1];
        row.appendChild(swatch);
        row.appendChild(document.createTextNode(step[0]));
        box.appendChild(row);
      });
      return box;
    };
    bar.addTo(map);
  }
  Object.assign(overlays, overlaps);
)JS";
const char* const PAGE_SCRIPT_END = R"JS(  L.control.layers(base, overlays, {collapsed: false}).addTo(map);
  L.control.scale({metric: true, imperial: true}).addTo(map);
  map.fitBounds([[d.extent[1], d.extent[0]], [d.extent[3], d.extent[2]]]);
  function sized() { stations.eachLayer(function (m) { m.setRadius(radius()); }); }
  map.on('zoomend', sized);
  sized();
  // The legend: a sample of each kind of thing drawn, in its colours.
  var legend = L.control({position: 'bottomright'});
  legend.onAdd = function () {
    var box = document.createElement('div');
    box.className = 'legend';
    box.style.cssText = 'background:#fff;padding:4px 8px;font-size:12px;border:1px solid #999;line-height:16px';
    function row(stroke, fill, text, round) {
      var r = document.createElement('div');
      var swatch = document.createElement('span');
      swatch.style.cssText = 'display:inline-block;width:16px;height:10px;margin-right:6px;vertical-align:middle;' +
        'border:2px solid ' + stroke + ';background:' + fill + (round ? ';border-radius:50%;width:8px;height:8px' : '');
      r.appendChild(swatch);
      r.appendChild(document.createTextNode(text));
      box.appendChild(r);
    }
    if (d.stations.length) row('#ffffff', '#d02020', 'station', true);
    var plain = function (a) { return a.style === undefined; };
    if (d.contours.some(plain)) row('#1040b0', 'rgba(16,64,176,0.25)', 'contour');
    // A style's fill as the map shows it, a quarter opaque.
    function tint(hex) {
      var n = parseInt(hex.slice(1), 16);
      return /^#[0-9a-fA-F]{6}$/.test(hex) ? 'rgba(' + (n >> 16) + ',' + ((n >> 8) & 255) + ',' + (n & 255) + ',0.25)' : hex;
    }
    (d.styles || []).forEach(function (s) { row(s.stroke, tint(s.fill), s.key); });
    if (d.overlaps.some(plain)) row('#c01010', 'rgba(192,16,16,0.25)', 'overlap');
    keys.forEach(function (k) { row.apply(null, k); });
    row('#505050', 'transparent', 'state line');
    row('#a0a0a0', 'transparent', 'county line');
    return box;
  };
  legend.addTo(map);
  map.attributionControl.setPrefix('Leaflet');
  map.attributionControl.addAttribution('State and county lines: U.S. Census Bureau');
})();
)JS";

// The places: a dot each, its name and population on hover; the ones the
// picture labels keep their names beside them.
const char* const PLACES_SCRIPT = R"JS(  var places = L.featureGroup().addTo(map);
  keys.push(['#ffffff', '#303030', 'place of 1,000 or more', true]);
  d.places.forEach(function (p) {
    var m = L.circleMarker(p.at, {className: 'place', radius: p.label ? 3 : 2, color: '#ffffff', weight: 0.8,
                                  fillColor: '#303030', fillOpacity: 1});
    var name = document.createElement('span');
    name.textContent = p.label ? p.name : p.text;
    m.bindTooltip(name, {permanent: !!p.label, direction: p.label || 'right', className: 'place-label'});
    if (p.label) {
      m.on('mouseover', function () { name.textContent = p.text; });
      m.on('mouseout', function () { name.textContent = p.name; });
    }
    m.addTo(places);
  });
)JS";
const char* const PLACES_OVERLAY_SCRIPT = R"JS(  overlays['Places'] = places;
  map.attributionControl.addAttribution('Places: GeoNames (CC BY 4.0)');
)JS";

}  // namespace

std::string html_notice(const MapDocument& doc) {
    double beyond = 0.0;
    const auto take = [&](const LonLat& p) {
        if (std::fabs(p.lat) > MERCATOR_LAT && std::fabs(p.lat) > std::fabs(beyond)) beyond = p.lat;
    };
    each_position(doc, take);
    if (doc.raster) {
        // The raster's rows that draw a cell, by their outer edges.
        const Raster& r = *doc.raster;
        for (int row = 0; row < r.height; ++row)
            for (int col = 0; col < r.width; ++col)
                if (raster_colour(r, r.values[size_t(row) * size_t(r.width) + size_t(col)])[3] != 0) {
                    take({r.west, r.north - r.cell_lat * row});
                    take({r.west, r.north - r.cell_lat * (row + 1)});
                    break;
                }
    }
    if (beyond == 0.0) return "";
    std::string s = "The map reaches ";
    s += number_text(std::fabs(beyond), 2);
    s += beyond > 0 ? "\u00B0N" : "\u00B0S";
    s += ", beyond the ";
    s += number_text(MERCATOR_LAT, 2);
    s += "\u00B0 where this page's projection (Web Mercator) ends: what lies beyond is drawn along that edge, "
         "not as it is. The SVG map draws it whole.";
    return s;
}

void write_html(const MapDocument& doc, const std::string& tiles, std::ostream& s) {
    const double lon0 = doc.centre.lon;
    // The box of a study's stations when there is one; only then the
    // frame's, which projects every vertex.
    const std::optional<Extent> around_stations = stations_extent(doc, lon0);
    const Extent e = around_stations ? *around_stations : page_extent(doc, lon0);
    s << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    s << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    s << "<title>" + xml_escaped(doc.title) + "</title>\n";
    // The page carries Leaflet, so it carries Leaflet's licence.
    s << "<!-- The script and style sheet below are Leaflet 1.9.4 (https://leafletjs.com), under this licence:\n\n";
    s << leaflet_license();
    s << "-->\n";
    s << "<style>\n";
    s << leaflet_css();
    s << "\n</style>\n<style>\n"
         "html,body{height:100%;margin:0;font-family:sans-serif}\n"
         // The caption takes the lines its text needs, the map the rest.
         "body{display:flex;flex-direction:column}\n"
         "#map{flex:1 1 0;min-height:0;background:#f7f5ee}\n"
         "#caption{flex:none;min-height:56px;padding:6px 12px;box-sizing:border-box;"
         "font-size:13px;border-top:1px solid #ccc;background:#fff}\n"
         "#caption b{font-size:15px}\n"
         "#notice{position:absolute;top:0;left:60px;right:60px;z-index:1000;padding:4px 8px;font-size:13px;"
         "text-align:center;background:#fff3cd;color:#6b4400;border:1px solid #e0c070}\n"
         "</style>\n";
    s << "<script>\n";
    s << leaflet_js();
    s << "\n</script>\n</head>\n<body>\n<div id=\"map\"></div>\n";
    s << "<div id=\"caption\"><b>" + xml_escaped(doc.title) + "</b><div></div></div>\n";
    if (const std::string notice = html_notice(doc); !notice.empty())
        s << "<div id=\"notice\">" << xml_escaped(notice) << "</div>\n";
    // The data, one object written member by member.
    s << "<script type=\"application/json\" id=\"map-data\">{\"title\":";
    put_json(s, doc.title);
    s << ",\"legend\":";
    put_json(s, doc.legend);
    s << ",\"extent\":";
    put_json(s, {e.west, e.south, e.east, e.north});
    s << ",\"tiles\":";
    put_json(s, tiles);
    const int zoom = deepest_zoom(e);
    s << ",\"zoom\":" << zoom;
    Heads heads;
    s << ",\"contours\":";
    write_areas(s, doc, doc.contours, lon0, zoom, heads);
    s << ",\"overlaps\":";
    write_areas(s, doc, doc.overlaps, lon0, zoom, heads);
    if (!doc.styles.empty()) {
        ordered_json styles = ordered_json::array();
        for (const AreaStyle& st : doc.styles)
            styles.push_back({{"name", st.name}, {"key", st.key}, {"stroke", st.stroke}, {"fill", st.fill}});
        s << ",\"styles\":";
        put_json(s, styles);
    }
    // The picture's frame, for the names it gives places and stations (a
    // station alone is named whenever it has a name).
    std::optional<Frame> f;
    if (doc.stations.size() > 1 || !doc.places.empty()) f.emplace(doc, PICTURE_WIDTH, PICTURE_HEIGHT);
    std::vector<bool> named(doc.stations.size(), !f && doc.stations.size() == 1 && !doc.stations[0].id.empty());
    if (f)
        for (const size_t i : labelled_stations(doc, *f)) named[i] = true;
    s << ",\"stations\":[";
    for (size_t i = 0; i < doc.stations.size(); ++i) {
        const StationMark& st = doc.stations[i];
        s << (i ? ",{\"name\":" : "{\"name\":");
        put_json(s, st.id);
        if (named[i]) s << ",\"label\":true";
        s << ",\"at\":";
        write_position(s, st.position, lon0);
        s << ",\"rows\":";
        put_json(s, heads.rows(st.properties));
        s << '}';
    }
    s << "],\"heads\":";
    put_json(s, heads.heads());
    if (!doc.places.empty()) {
        // Where each named place's name goes, as Leaflet's tooltips say it;
        // "" for a place shown only on hover.
        std::vector<std::string> side(doc.places.size());
        for (const PlaceLabel& l : labelled_places(doc, *f))
            side[l.place] = l.side == PlaceLabel::Side::right   ? "right"
                            : l.side == PlaceLabel::Side::left  ? "left"
                            : l.side == PlaceLabel::Side::above ? "top"
                                                                : "bottom";
        s << ",\"places\":[";
        for (size_t i = 0; i < doc.places.size(); ++i) {
            const PlaceMark& p = doc.places[i];
            s << (i ? ",{\"name\":" : "{\"name\":");
            put_json(s, p.name);
            s << ",\"text\":";
            put_json(s, place_text(p));
            s << ",\"label\":";
            put_json(s, side[i]);
            s << ",\"at\":";
            write_position(s, p.position, lon0);
            s << '}';
        }
        s << ']';
    }
    if (doc.raster) {
        const Raster& r = *doc.raster;
        ordered_json bar = ordered_json::array();
        for (double v : colour_bar_values(r)) bar.push_back({coordinate_text(v), raster_colour_text(r, v)});
        const double east = r.west + r.cell_lon * r.width, south = r.north - r.cell_lat * r.height;
        s << ",\"raster\":";
        put_json(s, {{"bounds", {{south, r.west}, {r.north, east}}},
                     {"image", "data:image/png;base64," + base64(raster_png(r, true))},
                     {"label", r.label},
                     {"unit", r.unit},
                     {"bar", bar}});
    }
    // The lines reach half the frame again on every side, so that the page
    // still shows them when it is wider than the frame or panned a little.
    // A box past +-180 takes every longitude (the lines are in -180..180).
    const double dlon = (e.east - e.west) / 2, dlat = (e.north - e.south) / 2;
    Extent reach{e.west - dlon, e.south - dlat, e.east + dlon, e.north + dlat};
    if (reach.west < -180.0 || reach.east > 180.0) reach.west = -180.0, reach.east = 180.0;
    const std::vector<BoundaryLine> lines = us_boundaries_within(reach);
    for (bool state : {true, false}) {
        s << (state ? ",\"states\":[" : ",\"counties\":[");
        bool first = true;
        for (const BoundaryLine& b : lines)
            if (b.state == state) {
                if (!first) s << ',';
                first = false;
                write_ring(s, b.points, lon0);
            }
        s << ']';
    }
    s << "}</script>\n";
    const bool places = !doc.places.empty();
    s << "<script>" + std::string(PAGE_SCRIPT) + (places ? PLACES_SCRIPT : "") + PAGE_SCRIPT_LAYERS +
             (places ? PLACES_OVERLAY_SCRIPT : "") + PAGE_SCRIPT_END + "</script>\n</body>\n</html>\n";
}

std::string html_text(const MapDocument& doc, const std::string& tiles) {
    std::ostringstream out;
    write_html(doc, tiles, out);
    return std::move(out).str();
}

}  // namespace rarovar::maps
