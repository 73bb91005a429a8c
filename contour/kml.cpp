/*
 * Builds the text of a KML document for one contour by appending to a single string, front to
 * back. The station's Placemark comes first; the contour's follows only when there are rings to
 * draw. Positions pass through one helper that fixes their order and decimals, and caption text is
 * escaped before it joins the markup.
 */
#include <string>

#include "contour/coordinates.h"
#include "contour/map_files.h"

namespace rarovar::contour {

namespace {

// KML puts longitude before latitude, the reverse of the station's description text; the third
// value is an altitude of 0.
std::string point_text(double lon, double lat) {
    return number_text(coordinate(lon), 7) + "," + number_text(coordinate(lat), 7) + ",0";
}

// Positions are written as they come and no closing one is added. KML wants a LinearRing's last
// position to repeat its first, so the ring must arrive closed.
std::string polygon(const Ring& ring, const std::string& indent) {
    std::string s = indent + "<Polygon>\n" + indent + " <tessellate>1</tessellate>\n" + indent +
                    " <outerBoundaryIs><LinearRing><coordinates>\n";
    for (const Position& p : ring) s += indent + "  " + point_text(p.lon, p.lat) + "\n";
    s += indent + " </coordinates></LinearRing></outerBoundaryIs>\n" + indent + "</Polygon>\n";
    return s;
}

}  // namespace

std::string xml_escaped(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // The cast matters where char is signed: the bytes of a UTF-8 character such as the degree
        // sign are negative there and would each become '?'.
        default:
            // Control characters are not allowed in XML 1.0 text.
            out += (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n') ? '?' : ch;
        }
    }
    return out;
}

std::string kml_text(const Contour& c) {
    const ContourRequest& q = c.request;
    // Both texts stay unescaped until they are appended, since a second escaping would alter the
    // entities made by the first.
    const std::string title = contour_title(q);
    const std::string inputs = inputs_text(q);
    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n";
    s += " <name>" + xml_escaped(title + ", channel " + std::to_string(q.channel)) + "</name>\n";
    // KML colours are aabbggrr: an opaque dark blue outline and a light,
    // mostly transparent fill.
    s += " <Style id=\"contour\">\n"
         "  <LineStyle><color>ffb04010</color><width>2</width></LineStyle>\n"
         "  <PolyStyle><color>40f0b060</color><fill>1</fill><outline>1</outline></PolyStyle>\n"
         " </Style>\n";
    s += " <Placemark>\n  <name>Station</name>\n";
    s += "  <description>" +
         xml_escaped(inputs + "; " + latitude_text(q.lat_deg) + ", " + longitude_text(q.lon_deg)) +
         "</description>\n";
    s += "  <Point><coordinates>" + point_text(q.lon_deg, q.lat_deg) + "</coordinates></Point>\n";
    s += " </Placemark>\n";
    if (!c.rings.empty()) {
        s += " <Placemark>\n  <name>" + xml_escaped(title) + "</name>\n";
        s += "  <description>" +
             xml_escaped(inputs + "; " + std::to_string(c.vertices.size()) + " of " +
                         std::to_string(c.radials.size()) + " radials on the contour") +
             "</description>\n";
        s += "  <styleUrl>#contour</styleUrl>\n";
        // A Placemark holds one geometry, so several rings, as from a contour cut at the
        // antimeridian, need a MultiGeometry round them.
        if (c.rings.size() == 1) {
            s += polygon(c.rings[0], "  ");
        } else {
            s += "  <MultiGeometry>\n";
            for (const Ring& r : c.rings) s += polygon(r, "   ");
            s += "  </MultiGeometry>\n";
        }
        s += " </Placemark>\n";
    }
    s += "</Document>\n</kml>\n";
    return s;
}

}  // namespace rarovar::contour
