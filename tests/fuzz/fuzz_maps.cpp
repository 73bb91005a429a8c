// The map writers on any geometry and any names. The bytes make a
// document: a few stations, contours and overlaps of random rings, and
// names of any bytes (markup, quotes, control characters, broken UTF-8).
// Places of any names among them.
// Findings: a crash or undefined behaviour; a GeoJSON that does not parse,
// lacks a feature or moves a position by more than its rounding; a KML or
// SVG that is not well-formed XML or does not give the title back; a web
// page whose data do not parse or whose user text ends a script element.
#include <fuzzer/FuzzedDataProvider.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "maps/assets.h"
#include "maps/frame.h"
#include "maps/map_document.h"
#include "maps/map_files.h"

using namespace rarovar::maps;

// Each allocation's stack, which a report shows as where the memory was
// allocated and freed, is kept two frames deep: the writers allocate at
// every step, and unwinding and storing ASan's default of 30 frames was
// about a seventh of the target's time. What is checked is the same; a
// finding replayed with ASAN_OPTIONS=malloc_context_size=30 shows them in
// full.
extern "C" const char* __asan_default_options() { return "malloc_context_size=2"; }

namespace {

// One document in sixteen spreads over the far south, every longitude
// down to the pole (a frame across the antimeridian, or round the pole);
// the others lie within a few km of one centre in Kansas, as a small
// contour's do. Either way a frame holds at most a few boundary lines: a
// frame over the states draws thousands, which costs a hundred times the
// rest of the writers and left the fuzzer a few inputs a second. The far
// south is the 15 degrees round the pole: no two positions there are more
// than 30 degrees apart, so a frame (its corners at most 1.8 times that
// from its centre) stays south of 21 S, clear of the southernmost line
// (American Samoa, 14.5 S). A cap to 60 S let frames reach 30 N and draw
// every line of the country, and the fuzzer, finding them new, kept them.
bool wide = false;

LonLat position(FuzzedDataProvider& in) {
    if (wide) return {in.ConsumeFloatingPointInRange(-180.0, 180.0), in.ConsumeFloatingPointInRange(-90.0, -75.0)};
    return {-98.0 + in.ConsumeFloatingPointInRange(-0.05, 0.05), 39.0 + in.ConsumeFloatingPointInRange(-0.05, 0.05)};
}

// The documents are small: two polygons an area, rings of 3 to 8
// vertices (enough for the thinning to drop some) and four places reach
// every branch of the writers, while each more vertex and place is
// projected, thinned, written and read back by all of them; with three
// polygons, 12 vertices and six places the fuzzer ran about a fifth slower.
Area area(FuzzedDataProvider& in) {
    Area a;
    a.id = in.ConsumeRandomLengthString(24);
    a.label = in.ConsumeRandomLengthString(40);
    const int polygons = in.ConsumeIntegralInRange(0, 2);
    for (int p = 0; p < polygons; ++p) {
        Polygon polygon;
        const int rings = in.ConsumeIntegralInRange(1, 2);
        for (int r = 0; r < rings; ++r) {
            Ring ring;
            const int n = in.ConsumeIntegralInRange(3, 8);
            for (int i = 0; i < n; ++i) ring.push_back(position(in));
            ring.push_back(ring.front());
            polygon.rings.push_back(ring);
        }
        a.polygons.push_back(polygon);
    }
    if (in.ConsumeBool()) a.properties.emplace_back(in.ConsumeRandomLengthString(12), in.ConsumeRandomLengthString(24));
    if (in.ConsumeBool()) a.properties.emplace_back("value", in.ConsumeFloatingPoint<double>());
    return a;
}

bool ascii(const std::string& s) {
    for (char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    return true;
}

// What an XML reader gives back for an ASCII text the writers escaped:
// control characters other than tab and newline become '?', and a text of
// blanks and newlines alone is no text to tinyxml2.
std::string as_xml_reads(const std::string& s) {
    std::string out;
    for (char ch : s) {
        const unsigned char u = static_cast<unsigned char>(ch);
        out += (u < 0x20 && ch != '\t' && ch != '\n') || u == 0x7f ? '?' : ch;
    }
    if (out.find_first_not_of(" \t\n") == std::string::npos) out.clear();
    return out;
}

// Where `text` next begins in `page` from `from`, npos when nowhere. By
// memmem, one call a search: std::string::find stops at every first
// character, and the sanitizers' hooks on memchr and memcmp would look at
// every '<' of the page's 170 kB of script, and cost more than the writers.
size_t find_in(std::string_view page, std::string_view text, size_t from) {
    if (from >= page.size()) return std::string::npos;
    const void* at = memmem(page.data() + from, page.size() - from, text.data(), text.size());
    return at == nullptr ? std::string::npos : size_t(static_cast<const char*>(at) - page.data());
}

// A writer's output, kept from input to input: cleared, it keeps its
// storage, so the web page's 200 kB are not grown afresh (copied and their
// pages faulted in) for every input, as a string stream made per input
// would be. The writers write to it as to any stream.
class Output : public std::streambuf {
public:
    std::ostream& restart() {
        text_.clear();
        stream_.clear();
        return stream_;
    }
    const std::string& text() const { return text_; }

protected:
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) text_ += traits_type::to_char_type(ch);
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text_.append(s, size_t(n));
        return n;
    }

private:
    std::string text_;
    std::ostream stream_{this};
};

// A JSON text read through once without building it, keeping what the
// checks look at: each member of the top object with its length (0 when
// it is not an array), and
// for each element of its "features" the first two numbers under
// geometry.coordinates with how deep in arrays they lie. A document of
// values costs the sanitizers' allocator an allocation each, and reading
// them cost more than writing the GeoJSON and the page.
class Outline final : public nlohmann::json_sax<nlohmann::json> {
public:
    struct Position {
        double lon = 0, lat = 0;
        size_t numbers = 0;  // 0, 1 or 2 of them read
        size_t depth = 0;    // arrays below "coordinates" round the first
        bool first = true;   // both at index 0 of every array round them, but the last (0, then 1)
    };
    std::map<std::string, size_t, std::less<>> lengths;
    std::vector<Position> positions;
    std::string error;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t v) override { return number(double(v)); }
    bool number_unsigned(number_unsigned_t v) override { return number(double(v)); }
    bool number_float(number_float_t v, const string_t&) override { return number(v); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(false); }
    bool key(string_t& k) override {
        path_.back().key = k;
        if (path_.size() == 1) lengths[k] = 0;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override {
        if (path_.size() == 2 && !path_[0].array) lengths[path_[0].key] = path_[1].count;
        return close();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error = e.what();
        return false;
    }

private:
    struct Level {
        bool array;
        size_t count = 0;  // of an array, its elements so far
        std::string key;   // of an object, its member now
    };
    std::vector<Level> path_;

    bool value() {
        if (!path_.empty() && path_.back().array) ++path_.back().count;
        return true;
    }
    bool open(bool array) {
        value();
        path_.push_back({array, 0, {}});
        return true;
    }
    bool close() {
        path_.pop_back();
        return true;
    }
    // A number of a feature's coordinates: {"features": [..., {"geometry":
    // {"coordinates": [...]}}]}, the arrays from path_[4] on the
    // coordinates' own.
    bool number(double v) {
        value();
        if (path_.size() < 5 || path_[0].array || path_[0].key != "features" || !path_[1].array || path_[2].array ||
            path_[2].key != "geometry" || path_[3].array || path_[3].key != "coordinates")
            return true;
        const size_t feature = path_[1].count - 1;
        if (positions.size() <= feature) positions.resize(feature + 1);
        Position& p = positions[feature];
        if (p.numbers == 2) return true;
        const size_t depth = path_.size() - 4;
        bool first = path_.back().array && path_.back().count == p.numbers + 1;
        for (size_t i = 4; i + 1 < path_.size(); ++i) first = first && path_[i].array && path_[i].count == 1;
        if (p.numbers == 0) {
            p.lon = v, p.depth = depth, p.first = first;
        } else {
            p.lat = v, p.first = p.first && first && p.depth == depth;
        }
        ++p.numbers;
        return true;
    }
};

// The outline of a JSON text; a finding when it does not parse.
Outline outline_of(std::string_view text, const char* what) {
    Outline o;
    if (!nlohmann::json::sax_parse(text, &o)) fail(what, o.error);
    return o;
}

bool near(double written, double given) { return std::fabs(written - given) <= 5.1e-7; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    wide = in.ConsumeIntegralInRange(0, 15) == 0;
    MapDocument doc;
    doc.title = in.ConsumeRandomLengthString(60);
    doc.centre = position(in);
    const int stations = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < stations; ++i)
        doc.stations.push_back({in.ConsumeRandomLengthString(24),
                                position(in),
                                {{"channel", std::int64_t(in.ConsumeIntegral<int16_t>())}}});
    const int contours = in.ConsumeIntegralInRange(0, 3), overlaps = in.ConsumeIntegralInRange(0, 2);
    for (int i = 0; i < contours; ++i) doc.contours.push_back(area(in));
    for (int i = 0; i < overlaps; ++i) doc.overlaps.push_back(area(in));
    doc.legend.push_back(in.ConsumeRandomLengthString(40));
    // Places last, so that the inputs found before places came keep their meaning.
    const int places = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < places; ++i)
        doc.places.push_back({in.ConsumeRandomLengthString(24), in.ConsumeRandomLengthString(4),
                              in.ConsumeIntegralInRange<std::int64_t>(0, 100000000), position(in)});

    // As a run writes them, mostly: the writers' frames share one
    // projection of the document, each position's kept for the picture or
    // not; else each frame projects it afresh. Last, so that the inputs found before keep
    // their meaning (an input that has run out makes its frames afresh).
    const int sharing = in.ConsumeIntegralInRange(0, 3);
    std::optional<SharedProjection> shared;
    if (sharing > 0) shared.emplace(doc, sharing > 1 ? 1 : 0);

    // The writers' outputs, one each, kept for the next input.
    static Output geojson_out, kml_out, svg_out, html_out;

    // GeoJSON.
    write_geojson(doc, geojson_out.restart());
    const std::string& geojson = geojson_out.text();
    const Outline g = outline_of(geojson, "the GeoJSON does not parse");
    const auto length = [](const Outline& o, std::string_view key) {
        const auto at = o.lengths.find(key);
        return at == o.lengths.end() ? 0 : at->second;
    };
    size_t areas = 0;
    for (const std::vector<Area>* list : {&doc.contours, &doc.overlaps})
        for (const Area& a : *list) areas += !a.polygons.empty();
    if (length(g, "features") != areas + doc.stations.size() + doc.places.size()) fail("a GeoJSON feature is missing");
    // Each feature's first position: a Polygon's at [0][0], a
    // MultiPolygon's at [0][0][0], a Point's the coordinates themselves.
    const auto first_position = [&](size_t k, size_t depth, const LonLat& given, const char* moved) {
        const Outline::Position p = k < g.positions.size() ? g.positions[k] : Outline::Position{};
        if (p.numbers != 2 || !p.first || p.depth != depth) fail("a GeoJSON geometry is not of its type", moved);
        if (!near(p.lon, given.lon) || !near(p.lat, given.lat))
            fail(moved, std::to_string(p.lon) + ", " + std::to_string(p.lat));
    };
    size_t k = 0;
    for (const std::vector<Area>* list : {&doc.contours, &doc.overlaps})
        for (const Area& a : *list)
            if (!a.polygons.empty())
                first_position(k++, a.polygons.size() == 1 ? 3 : 4, a.polygons[0].rings[0][0],
                               "a GeoJSON position moved");
    for (const StationMark& s : doc.stations) first_position(k++, 1, s.position, "a station moved");

    // KML and SVG: well-formed, and the title read back as written. The
    // documents are kept from input to input: parsing clears them and keeps
    // their pools of nodes, which are not made afresh for every input.
    static tinyxml2::XMLDocument kml, svg;
    write_kml(doc, kml_out.restart());
    if (kml.Parse(kml_out.text().data(), kml_out.text().size()) != tinyxml2::XML_SUCCESS)
        fail("the KML is not well-formed", kml.ErrorStr());
    const char* kml_name = kml.RootElement()->FirstChildElement("Document")->FirstChildElement("name")->GetText();
    if (ascii(doc.title) && as_xml_reads(doc.title) != (kml_name ? kml_name : ""))
        fail("the KML name differs", doc.title);
    write_svg(doc, svg_out.restart());
    if (svg.Parse(svg_out.text().data(), svg_out.text().size()) != tinyxml2::XML_SUCCESS)
        fail("the SVG is not well-formed", svg.ErrorStr());
    const char* svg_title = svg.RootElement()->FirstChildElement("title")->GetText();
    if (ascii(doc.title) && as_xml_reads(doc.title) != (svg_title ? svg_title : ""))
        fail("the SVG title differs", doc.title);

    // The web page: four scripts (Leaflet, the data, the popups, the page's own), and
    // the data parse with every station in them. Leaflet's script, most of
    // the page, is the first script's body, copied whole: it is compared
    // with Leaflet's own (in which no script ends), and only the rest of the
    // page is searched.
    write_html(doc, "", html_out.restart());
    const std::string& html = html_out.text();
    const std::string_view leaflet = leaflet_js();
    static const bool leaflet_ends_no_script = find_in(leaflet, "</script", 0) == std::string::npos;
    if (!leaflet_ends_no_script) fail("Leaflet's script ends a script element");
    const size_t leaflet_at = find_in(html, "<script>\n", 0) + 9;
    if (leaflet_at < 9 || std::string_view(html).substr(leaflet_at, leaflet.size()) != leaflet)
        fail("the page's first script is not Leaflet's");
    // The parts before and after it, each with 7 bytes of it, so that an
    // end of script across either of its ends is found too.
    const size_t rest = leaflet_at + leaflet.size();
    const std::string_view page(html);
    size_t ends = 0;
    for (const std::string_view part : {page.substr(0, leaflet_at + 7), page.substr(rest - 7)})
        for (size_t at = 0; (at = find_in(part, "</script", at)) != std::string::npos; ++at) ++ends;
    if (ends != 4) fail("the page's scripts are broken", std::to_string(ends) + " script ends");
    const size_t begin = html.find('>', find_in(html, "id=\"map-data\"", rest)) + 1;
    const Outline d = outline_of(std::string_view(html).substr(begin, find_in(html, "</script>", begin) - begin),
                                 "the page's data do not parse");
    if (length(d, "stations") != doc.stations.size()) fail("a station is missing from the page");
    if (doc.places.empty() ? d.lengths.count("places") != 0 : length(d, "places") != doc.places.size())
        fail("a place is missing from the page, or places are there that were not given");
    return 0;
}
