/*
 * Compares a community's position with a contour by measuring the geodesic from the station to it
 * and interpolating the contour's distance at that bearing. check_community fills a
 * CommunityCheck, which write_community prints as text, CSV or JSON and add_community puts on a
 * map. The text report and the map legend share their sentence through verdict. An empty
 * contour_km means no comparison could be made; inside and margin_km have a meaning only when it
 * is set, so the output code tests it first.
 */
#include "contour/community.h"

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <nlohmann/json.hpp>

#include "contour/coordinates.h"
#include "inputs/csv.h"
#include "inputs/numbers.h"

namespace rarovar::contour {

namespace {

constexpr auto fixed = inputs::fixed_text;

// scale is ten to the number of decimals kept: with 1000, 12.34567 becomes 12.346.
double rounded(double v, double scale) { return std::round(v * scale) / scale; }

std::string csv_field(std::string_view s) {
    std::string out;
    inputs::append_csv_field(out, s);
    return out;
}

// "Albuquerque, NM", or the point's coordinates.
std::string community_name(const CommunityCheck& k) {
    if (!k.name.empty()) return k.name + ", " + k.region;
    return latitude_text(k.position.lat) + ", " + longitude_text(k.position.lon);
}

// The words inside and outside carry the sign of margin_km, so its absolute value is printed: a
// contour at 35.2 km and a community at 30 km give "5.20 km inside".
std::string verdict(const Contour& principal, const CommunityCheck& k) {
    const std::string contour = "the " + contour_title(principal.request) + " (principal community)";
    if (!k.contour_km)
        return community_name(k) + ": not known whether inside " + contour +
               ": the radials either side of it have no distance";
    return community_name(k) + ": " + (k.inside ? "inside " : "outside ") + contour + ", " +
           fixed(std::fabs(k.margin_km), 2) + " km " + (k.inside ? "inside" : "outside") + " (contour " +
           fixed(*k.contour_km, 2) + " km, community " + fixed(k.distance_km, 2) + " km toward " +
           fixed(k.bearing_deg, 1) + "\u00B0)";
}

// The contour's distance toward `az`, between the radials either side.
std::optional<double> distance_toward(const Contour& c, double az) {
    const std::vector<Radial>& r = c.radials;
    if (r.empty()) return std::nullopt;
    // The radials are in increasing azimuth from 0; the one at or before
    // az, and the next (round past 360).
    size_t before = r.size() - 1;
    // If no radial lies at or before az, before stays at the last one, which is the neighbour
    // going back through north.
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i].azimuth_deg <= az) before = i;
    const size_t after = (before + 1) % r.size();
    const Radial &a = r[before], &b = r[after];
    // Both neighbours need an answer, even when az falls exactly on the first of them.
    if (!a.answer.answered || !b.answer.answered) return std::nullopt;
    double span = b.azimuth_deg - a.azimuth_deg, off = az - a.azimuth_deg;
    // Crossing north makes the differences negative. With radials at 350 and 0 and az at 355, span
    // is -350 and becomes 10, off is 5, and t is 0.5, halfway between the two distances.
    if (span <= 0.0) span += 360.0;
    if (off < 0.0) off += 360.0;
    // With a single radial both neighbours are the same one, and its distance serves for the whole
    // circle.
    if (before == after || span <= 0.0) return a.answer.value;
    const double t = off / span;
    return a.answer.value + t * (b.answer.value - a.answer.value);
}

}  // namespace

CommunityCheck check_community(const Contour& principal, std::string name, std::string region,
                               maps::LonLat position) {
    CommunityCheck k;
    k.name = std::move(name);
    k.region = std::move(region);
    k.position = position;
    double s12 = 0.0, azi1 = 0.0, azi2 = 0.0;
    // The station goes first, so azi1 is the bearing at the station, the same sense in which the
    // radials' azimuths run.
    GeographicLib::Geodesic::WGS84().Inverse(principal.request.lat_deg, principal.request.lon_deg, position.lat,
                                             position.lon, s12, azi1, azi2);
    k.distance_km = s12 / 1000.0;
    // Inverse gives azimuths from -180 to 180, while the radials count from 0 upward; -90 becomes
    // 270.
    k.bearing_deg = std::fmod(azi1 + 360.0, 360.0);
    if (k.bearing_deg >= 360.0) k.bearing_deg = 0.0;
    k.contour_km = distance_toward(principal, k.bearing_deg);
    if (k.contour_km) {
        k.margin_km = *k.contour_km - k.distance_km;
        // A community exactly on the contour counts as inside.
        k.inside = k.margin_km >= 0.0;
    }
    return k;
}

void write_community(std::ostream& out, const Contour& principal, const CommunityCheck& k, TableFormat format) {
    switch (format) {
    case TableFormat::Text: out << "\nCommunity " << verdict(principal, k) << "\n"; break;
    case TableFormat::Csv:
        out << "\ncommunity,region,latitude_deg,longitude_deg,field_dbu,curve,bearing_deg,distance_km,contour_km,"
               "inside,margin_km\n"
            << csv_field(k.name) << ',' << csv_field(k.region) << ',' << fixed(k.position.lat, 6) << ','
            << fixed(k.position.lon, 6) << ',' << number_text(principal.request.field_dbu, 2) << ','
            << csv_field(model_name(principal.request)) << ',' << fixed(k.bearing_deg, 1) << ','
            << fixed(k.distance_km, 3) << ',';
        // Without a contour distance the last three columns stay empty; the two commas keep the
        // row at eleven fields.
        if (k.contour_km) out << fixed(*k.contour_km, 3) << ',' << (k.inside ? "true" : "false") << ',' << fixed(k.margin_km, 3);
        else out << ",,";
        out << "\n";
        break;
    case TableFormat::Json: {
        nlohmann::ordered_json c;
        // A missing name or region is written as null, so that a reader need not take an empty
        // string for one.
        c["name"] = k.name.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(k.name);
        c["region"] = k.region.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(k.region);
        c["latitude_deg"] = k.position.lat;
        c["longitude_deg"] = k.position.lon;
        c["field_dbu"] = principal.request.field_dbu;
        c["curve"] = model_name(principal.request);
        c["bearing_deg"] = rounded(k.bearing_deg, 10.0);
        c["distance_km"] = rounded(k.distance_km, 1000.0);
        if (k.contour_km) {
            c["contour_km"] = rounded(*k.contour_km, 1000.0);
            c["inside"] = k.inside;
            c["margin_km"] = rounded(k.margin_km, 1000.0);
        } else {
            c["contour_km"] = nullptr;
            c["inside"] = nullptr;
            c["margin_km"] = nullptr;
        }
        nlohmann::ordered_json j;
        j["community"] = std::move(c);
        // A name may hold bytes that are not valid UTF-8. The replace handler puts U+FFFD in their
        // place, where the default would throw.
        out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        break;
    }
    }
}

void add_community(rarovar::maps::MapDocument& doc, const Contour& principal, const CommunityCheck& k, bool drawn) {
    // When drawn is true the document is taken to hold this contour already, and only the mark and
    // the legend line are added below.
    if (!drawn && !principal.rings.empty()) {
        maps::Area area;
        area.id = doc.contours.empty() ? "" : doc.contours.front().id;
        area.label = contour_title(principal.request) + " (principal community)";
        for (const Ring& ring : principal.rings) area.polygons.push_back({{ring}});
        area.properties.emplace_back("title", area.label);
        area.properties.emplace_back("field_dbu", principal.request.field_dbu);
        area.properties.emplace_back("curve", model_name(principal.request));
        doc.contours.push_back(std::move(area));
    }
    bool marked = false;
    // Positions are compared exactly and names are not looked at, so a place already marked at
    // this very point keeps its own label.
    for (const maps::PlaceMark& p : doc.places)
        marked = marked || (p.position.lon == k.position.lon && p.position.lat == k.position.lat);
    if (!marked) doc.places.push_back({k.name.empty() ? "community" : k.name, k.region, 0, k.position});
    doc.legend.push_back("Community " + verdict(principal, k));
}

}  // namespace rarovar::contour
