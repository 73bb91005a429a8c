#include <algorithm>
#include <exception>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "maps/frame.h"
#include "maps/map_files.h"
#include "maps/text.h"

namespace rarovar::maps {

namespace {

std::string point_text(const LonLat& p) { return coordinate_text(p.lon) + "," + coordinate_text(p.lat) + ",0"; }

void write_point(std::ostream& out, const LonLat& p) {
    out << coordinate_text(p.lon) << ',' << coordinate_text(p.lat) << ",0";
}

void write_ring(std::ostream& out, const Ring& ring, const std::string& indent) {
    out << indent << "<LinearRing><coordinates>\n";
    for (const LonLat& p : ring) {
        out << indent << ' ';
        write_point(out, p);
        out << '\n';
    }
    out << indent << "</coordinates></LinearRing>\n";
}

void write_polygon(std::ostream& out, const Polygon& polygon, const std::string& indent) {
    out << indent << "<Polygon>\n" << indent << " <tessellate>1</tessellate>\n";
    for (size_t i = 0; i < polygon.rings.size(); ++i) {
        const char* boundary = i == 0 ? "outerBoundaryIs" : "innerBoundaryIs";
        out << indent << " <" << boundary << ">\n";
        write_ring(out, polygon.rings[i], indent + "  ");
        out << indent << " </" << boundary << ">\n";
    }
    out << indent << "</Polygon>\n";
}

// The properties as an HTML table, which Google Earth shows in the
// balloon; the cells are escaped as HTML, then the whole as XML text.
std::string description(const Properties& properties) {
    if (properties.empty()) return "";
    std::string table = "<table>";
    for (const auto& [key, value] : properties)
        table += "<tr><th align=\"left\">" + xml_escaped(property_label(key)) + "</th><td>" +
                 xml_escaped(shown_text(key, value)) + "</td></tr>";
    table += "</table>";
    return "  <description>" + xml_escaped(table) + "</description>\n";
}

// In a folder of its kind a placemark is named by its station (or pair of
// stations), the folder saying what it is; on its own, by its label.
void write_area(std::ostream& out, const MapDocument& doc, const Area& a, std::string style, bool in_folder = false) {
    if (const AreaStyle* own = style_of(doc, a.style)) style = own->name;
    const std::string& name = in_folder ? (a.id.empty() ? a.label : a.id) : (a.label.empty() ? a.id : a.label);
    out << " <Placemark>\n  <name>" << xml_escaped(name) << "</name>\n";
    out << description(a.properties);
    out << "  <styleUrl>#" << xml_escaped(style) << "</styleUrl>\n";
    if (a.polygons.size() == 1) {
        write_polygon(out, a.polygons[0], "  ");
    } else {
        out << "  <MultiGeometry>\n";
        for (const Polygon& p : a.polygons) write_polygon(out, p, "   ");
        out << "  </MultiGeometry>\n";
    }
    out << " </Placemark>\n";
}

// The placemarks of `areas`, in order. Each is text of its own, so a batch
// of areas is written on every core at once, each thread a run of them
// into a piece of its own, and the pieces go out in order: the same bytes
// as one after the other.
void write_areas(std::ostream& out, const MapDocument& doc, const std::vector<const Area*>& areas, const char* cls,
                 bool in_folder) {
    constexpr size_t BATCH = 1 << 16;  // vertices, about 2 MB of text
    constexpr size_t LEAST = 8192;     // vertices a thread is worth
    const auto vertices = [](const Area& a) {
        size_t n = 0;
        for (const Polygon& p : a.polygons)
            for (const Ring& r : p.rings) n += r.size() + 1;
        return n;
    };
    size_t cores = 0;  // counted once there is work for two
    for (size_t from = 0; from < areas.size();) {
        // A batch: areas up to BATCH vertices (one area at least), and where
        // each of its threads' runs begins.
        size_t to = from, total = 0;
        std::vector<size_t> sizes;
        while (to < areas.size() && (to == from || total < BATCH)) {
            sizes.push_back(vertices(*areas[to]));
            total += sizes.back();
            ++to;
        }
        if (total < 2 * LEAST) {
            for (size_t i = from; i < to; ++i) write_area(out, doc, *areas[i], cls, in_folder);
            from = to;
            continue;
        }
        if (cores == 0) cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        const size_t threads = std::min(cores, total / LEAST);
        // Runs of about equal vertices.
        std::vector<size_t> starts = {from};
        size_t run = 0;
        for (size_t i = from; i < to; ++i) {
            run += sizes[i - from];
            if (run * threads >= total * starts.size() && starts.size() < threads && i + 1 < to)
                starts.push_back(i + 1);
        }
        starts.push_back(to);
        std::vector<std::string> pieces(starts.size() - 1);
        std::vector<std::exception_ptr> failed(pieces.size());
        const auto work = [&](size_t t) {
            try {
                std::ostringstream piece;
                for (size_t i = starts[t]; i < starts[t + 1]; ++i) write_area(piece, doc, *areas[i], cls, in_folder);
                pieces[t] = std::move(piece).str();
            } catch (...) {
                failed[t] = std::current_exception();
            }
        };
        {
            std::vector<std::jthread> pool;
            for (size_t t = 1; t < pieces.size(); ++t) {
                try {
                    pool.emplace_back(work, t);
                } catch (const std::system_error&) {
                    work(t);  // no thread to be had: here, in turn
                }
            }
            work(0);
        }
        for (const std::exception_ptr& e : failed)
            if (e) std::rethrow_exception(e);
        for (std::string& piece : pieces) {
            out << piece;
            std::string().swap(piece);
        }
        from = to;
    }
}

// "#rrggbb" as KML writes a colour, aabbggrr.
std::string kml_colour(const std::string& rgb, const char* alpha) {
    if (rgb.size() != 7) return std::string(alpha) + "000000";
    return alpha + rgb.substr(5, 2) + rgb.substr(3, 2) + rgb.substr(1, 2);
}

// A folder of the places: those the picture labels show their names, the
// others only their marks (their names in the balloon), so that the
// labels do not pile up where places crowd.
std::string places_folder(const MapDocument& doc) {
    const Frame f(doc, PICTURE_WIDTH, PICTURE_HEIGHT);
    const std::vector<PlaceLabel> named = labelled_places(doc, f);
    std::vector<bool> labelled(doc.places.size(), false);
    for (const PlaceLabel& l : named) labelled[l.place] = true;
    std::string s = " <Folder>\n  <name>Places of 1,000 or more</name>\n";
    const auto placemark = [&](size_t i) {
        const PlaceMark& place = doc.places[i];
        s += "  <Placemark>\n   <name>" + xml_escaped(place.name) + "</name>\n";
        s += "   <description>" + xml_escaped(place_text(place)) + "</description>\n";
        s += std::string("   <styleUrl>#") + (labelled[i] ? "place" : "place-unlabelled") + "</styleUrl>\n";
        s += "   <Point><coordinates>" + point_text(place.position) + "</coordinates></Point>\n";
        s += "  </Placemark>\n";
    };
    for (const PlaceLabel& l : named) placemark(l.place);
    for (size_t i = 0; i < doc.places.size(); ++i)
        if (!labelled[i]) placemark(i);
    return s + " </Folder>\n";
}

}  // namespace

void write_kml(const MapDocument& doc, std::ostream& out, const std::string& raster_href) {
    // The head, small, as text.
    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n";
    s += " <name>" + xml_escaped(doc.title) + "</name>\n";
    // KML colours are aabbggrr: an opaque outline and a light, mostly
    // transparent fill; overlaps in red over the blue contours.
    s += " <Style id=\"contour\">\n"
         "  <LineStyle><color>ffb04010</color><width>2</width></LineStyle>\n"
         "  <PolyStyle><color>40f0b060</color><fill>1</fill><outline>1</outline></PolyStyle>\n"
         " </Style>\n";
    s += " <Style id=\"overlap\">\n"
         "  <LineStyle><color>ff2020d0</color><width>2</width></LineStyle>\n"
         "  <PolyStyle><color>602020d0</color><fill>1</fill><outline>1</outline></PolyStyle>\n"
         " </Style>\n";
    s += " <Style id=\"station\">\n"
         "  <IconStyle><color>ff2020d0</color><scale>0.8</scale></IconStyle>\n"
         "  <LabelStyle><scale>0.9</scale></LabelStyle>\n"
         " </Style>\n";
    for (const AreaStyle& st : doc.styles)
        s += " <Style id=\"" + xml_escaped(st.name) + "\">\n  <LineStyle><color>" + kml_colour(st.stroke, "ff") +
             "</color><width>2</width></LineStyle>\n  <PolyStyle><color>" + kml_colour(st.fill, "40") +
             "</color><fill>1</fill><outline>1</outline></PolyStyle>\n </Style>\n";
    if (!doc.places.empty())
        s += " <Style id=\"place\">\n"
             "  <IconStyle><color>ff303030</color><scale>0.5</scale></IconStyle>\n"
             "  <LabelStyle><scale>0.8</scale></LabelStyle>\n"
             " </Style>\n"
             " <Style id=\"place-unlabelled\">\n"
             "  <IconStyle><color>ff303030</color><scale>0.35</scale></IconStyle>\n"
             "  <LabelStyle><scale>0</scale></LabelStyle>\n"
             " </Style>\n";
    if (doc.raster && !raster_href.empty()) {
        // Under the contours, as Google Earth draws overlays under vectors.
        const Raster& r = *doc.raster;
        s += " <GroundOverlay>\n  <name>" + xml_escaped(r.label.empty() ? "raster" : r.label) + "</name>\n";
        s += "  <description>" +
             xml_escaped(r.unit + " from " + coordinate_text(r.low) + " (blue) to " + coordinate_text(r.high) +
                         " (red)") +
             "</description>\n";
        s += "  <Icon><href>" + xml_escaped(raster_href) + "</href></Icon>\n";
        s += "  <LatLonBox><north>" + coordinate_text(r.north) + "</north><south>" +
             coordinate_text(r.north - r.cell_lat * r.height) + "</south><east>" +
             coordinate_text(r.west + r.cell_lon * r.width) + "</east><west>" + coordinate_text(r.west) +
             "</west></LatLonBox>\n";
        s += " </GroundOverlay>\n";
    }
    out << s;
    // A map of several kinds of area has a folder for each kind, which
    // Google Earth lists and turns on and off as one.
    const bool folders = !doc.styles.empty();
    if (folders && !doc.stations.empty()) out << " <Folder>\n  <name>Stations</name>\n";
    for (const StationMark& st : doc.stations) {
        out << " <Placemark>\n  <name>" << xml_escaped(st.id.empty() ? "Station" : st.id) << "</name>\n";
        out << description(st.properties);
        out << "  <styleUrl>#station</styleUrl>\n";
        out << "  <Point><coordinates>";
        write_point(out, st.position);
        out << "</coordinates></Point>\n";
        out << " </Placemark>\n";
    }
    if (folders && !doc.stations.empty()) out << " </Folder>\n";
    if (!folders) {
        for (const auto& [areas, cls] : {std::pair{&doc.contours, "contour"}, std::pair{&doc.overlaps, "overlap"}}) {
            std::vector<const Area*> drawn;
            for (const Area& a : *areas)
                if (!a.polygons.empty()) drawn.push_back(&a);
            write_areas(out, doc, drawn, cls, false);
        }
    } else {
        // The areas of one style (or of none, style empty) in a folder,
        // left out when it would be empty.
        const auto folder = [&](const std::string& name, const std::vector<Area>& areas, const std::string& style,
                                const char* cls) {
            std::vector<const Area*> in;
            for (const Area& a : areas)
                if (!a.polygons.empty() && (style_of(doc, a.style) ? a.style == style : style.empty()))
                    in.push_back(&a);
            if (in.empty()) return;
            out << " <Folder>\n  <name>" << xml_escaped(name) << "</name>\n";
            write_areas(out, doc, in, cls, true);
            out << " </Folder>\n";
        };
        for (const AreaStyle& st : doc.styles) folder(st.key, doc.contours, st.name, "contour");
        folder("Contours", doc.contours, "", "contour");
        for (const AreaStyle& st : doc.styles) folder(st.key, doc.overlaps, st.name, "overlap");
        folder("Overlaps", doc.overlaps, "", "overlap");
    }
    if (!doc.places.empty()) out << places_folder(doc);
    out << "</Document>\n</kml>\n";
}

std::string kml_text(const MapDocument& doc, const std::string& raster_href) {
    std::ostringstream out;
    write_kml(doc, out, raster_href);
    return std::move(out).str();
}

}  // namespace rarovar::maps
