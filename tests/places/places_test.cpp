// The places inside an area (a geodesic circle of known radius, a ring
// with a hole, rings across the antimeridian and round a pole), the
// community lookup, the list's format, and the list built into the program.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <algorithm>
#include <set>
#include <string>

#include "places/places.h"

namespace {

namespace places = rarovar::places;
using rarovar::maps::LonLat;
using rarovar::maps::Polygon;
using rarovar::maps::Ring;

// GeographicLib takes latitude before longitude and metres rather than kilometres, while LonLat
// holds longitude first, so the order is swapped on the way in and on the way out. Azimuths run
// clockwise from north: 90 is east and -90 is west. The longitude comes back in [-180, 180].
LonLat direct(LonLat from, double azimuth_deg, double km) {
    double lat = 0, lon = 0;
    GeographicLib::Geodesic::WGS84().Direct(from.lat, from.lon, azimuth_deg, km * 1000.0, lat, lon);
    return {lon, lat};
}

// A closed ring of 360 points on the geodesic circle of `km` round `centre`,
// counter-clockwise; longitudes kept in [-180, 180] (so a ring across the
// antimeridian jumps there) unless `unwrapped`.
Ring circle(LonLat centre, double km, bool unwrapped = false) {
    Ring ring;
    for (int i = 0; i <= 360; ++i) {
        // The negated azimuth turns the ring counter-clockwise, and i % 360 gives the last point
        // the azimuth of the first, so the ring closes.
        LonLat p = direct(centre, -double(i % 360), km);
        // Whole turns are added or taken until a longitude lies within 180 degrees of the one
        // before it. A 100 km circle round 179.9 E, 17 S reaches about 0.94 degrees east, which
        // arrives as -179.16 and becomes 180.84 after a neighbour near 180. The first point has no
        // neighbour and stays as it is.
        if (unwrapped && !ring.empty()) {
            while (p.lon - ring.back().lon > 180) p.lon -= 360;
            while (p.lon - ring.back().lon < -180) p.lon += 360;
        }
        ring.push_back(p);
    }
    return ring;
}

// Writes one line in the tab-separated form that parse_places() reads: country, region,
// population, latitude, longitude, name. Latitude goes first here, the reverse of LonLat's order.
std::string line(const std::string& name, std::int64_t population, LonLat at) {
    // The longest position, -90.0000000 and -180.0000000 with three tabs, takes 26 characters and
    // a closing null, so it fits.
    char text[64];
    std::snprintf(text, sizeof text, "\t%.7f\t%.7f\t", at.lat, at.lon);
    return "US\tNM\t" + std::to_string(population) + text + name + "\n";
}

TEST(PlacesInside, ACircleOfKnownRadiusHoldsThePlacesWithinItWithDistanceAndBearing) {
    const LonLat centre{-106.6, 35.1};
    // name, population, bearing from the centre, distance (km); the circle is 50 km.
    struct Case {
        const char* name;
        std::int64_t population;
        double bearing, km;
        bool in;
    };
    // Edge In and Edge Out lie half a kilometre either side of the radius. The ring's one-degree
    // chords dip inside the true circle by 50 km times (1 - cos 0.5 degrees), about 2 m, so the
    // polygon decides both as the circle would.
    const Case cases[] = {{"Centre", 5000, 0, 0.0, true},    {"Near", 2000, 45, 10, true},
                          {"Edge In", 90000, 200, 49.5, true}, {"Due West", 3000, 270, 30, true},
                          {"Edge Out", 80000, 120, 50.5, false}, {"Far", 900000, 300, 120, false}};
    // The comment and the blank line must be skipped: the parsed list has to hold the six cases
    // and nothing else.
    std::string text = "# a fixture\n\n";
    for (const Case& c : cases) text += line(c.name, c.population, direct(centre, c.bearing, c.km));
    const std::vector<places::Place> list = places::parse_places(text);
    ASSERT_EQ(list.size(), std::size(cases));

    const auto found = places::inside(list, {Polygon{{circle(centre, 50)}}}, centre);
    // An ASSERT, since found[0] to found[3] are read below and must exist.
    ASSERT_EQ(found.size(), 4u);
    // Largest first.
    EXPECT_EQ(found[0].place->name, "Edge In");
    EXPECT_EQ(found[1].place->name, "Centre");
    EXPECT_EQ(found[2].place->name, "Due West");
    EXPECT_EQ(found[3].place->name, "Near");
    // The sum is 100000: the 80000 and 900000 of the two places outside must not enter it.
    EXPECT_EQ(places::population(found), 90000 + 5000 + 3000 + 2000);
    for (const auto& f : found) {
        // The results are ordered by population and the cases are not, so each result finds its
        // case by name; the names must stay unique.
        for (const Case& c : cases) {
            if (f.place->name != c.name) continue;
            // The fixture's positions are written to 1e-7 degrees (about 1 cm).
            EXPECT_NEAR(f.distance_km, c.km, 1e-4) << c.name;
            // There is no direction from the centre to itself, so Centre's bearing is held only to
            // the range below, from 0 up to but not including 360.
            if (c.km > 0) {
                EXPECT_NEAR(f.bearing_deg, c.bearing, 1e-4) << c.name;
            }
            EXPECT_GE(f.bearing_deg, 0.0);
            EXPECT_LT(f.bearing_deg, 360.0);
        }
    }
}

TEST(PlacesInside, HolesAntimeridianAndPoles) {
    struct Case {
        const char* what;
        std::vector<Polygon> area;
        LonLat at;
        bool in;
    };
    // About 11 km west of the antimeridian, so a 100 km circle round it runs from about 178.96 E
    // to 179.16 W.
    const LonLat fiji{179.9, -17.0};
    Ring hole = circle({-100, 40}, 20);
    // circle() gives counter-clockwise rings; reversed, the hole runs clockwise, against its outer
    // ring.
    std::reverse(hole.begin(), hole.end());
    const Polygon donut{{circle({-100, 40}, 50), hole}};
    // Cut at the antimeridian: the two halves of a box from 179 E to 179 W.
    const std::vector<Polygon> halves = {Polygon{{{{179, -18}, {180, -18}, {180, -16}, {179, -16}, {179, -18}}}},
                                         Polygon{{{{-180, -18}, {-179, -18}, {-179, -16}, {-180, -16}, {-180, -18}}}}};
    // The ring follows 80 N from -180 to 180, so its ends are one place on Earth though their
    // longitudes differ by 360. It goes round the pole without having it as a vertex: 85 N has to
    // count as inside and 75 N as outside.
    Ring polar;
    for (int lon = -180; lon <= 180; lon += 5) polar.push_back({double(lon), 80.0});
    // The donut covers 20 to 50 km and is tried at 35, 10 and 60 km. The points at 179.5 E and
    // 179.5 W lie about 43 and 64 km from the circle's centre, those at 178 more than 200 km.
    // Where the ring jumps, neighbouring vertices differ by nearly 360 degrees, which plain
    // arithmetic on longitudes would take for an edge right round the globe.
    const Case cases[] = {
        {"donut ring", {donut}, direct({-100, 40}, 90, 35), true},
        {"donut hole", {donut}, direct({-100, 40}, 90, 10), false},
        {"donut outside", {donut}, direct({-100, 40}, 90, 60), false},
        {"circle across 180, jumping, east side", {Polygon{{circle(fiji, 100)}}}, {179.5, -17.0}, true},
        {"circle across 180, jumping, west side", {Polygon{{circle(fiji, 100)}}}, {-179.5, -17.0}, true},
        {"circle across 180, jumping, outside", {Polygon{{circle(fiji, 100)}}}, {178.0, -17.0}, false},
        {"circle across 180, unwrapped, west side", {Polygon{{circle(fiji, 100, true)}}}, {-179.5, -17.0}, true},
        {"circle across 180, unwrapped, outside", {Polygon{{circle(fiji, 100, true)}}}, {-178.0, -17.0}, false},
        {"cut halves, east", halves, {179.5, -17.0}, true},
        {"cut halves, west", halves, {-179.5, -17.0}, true},
        {"cut halves, outside", halves, {-178.5, -17.0}, false},
        {"round the north pole, inside", {Polygon{{polar}}}, {30.0, 85.0}, true},
        {"round the north pole, outside", {Polygon{{polar}}}, {30.0, 75.0}, false},
        {"no polygons", {}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        // The list holds one place, which also serves as the centre, so distance and bearing play
        // no part and the size of the result, 1 or 0, is the whole answer.
        const std::vector<places::Place> list = places::parse_places(line("P", 1000, c.at));
        EXPECT_EQ(places::inside(list, c.area, c.at).size(), c.in ? 1u : 0u) << c.what;
    }
}

TEST(PlacesFormat, AMalformedLineIsRefusedByNumber) {
    const std::string good = "US\tNM\t1000\t35\t-106\tA\n";
    struct Case {
        const char* line;
        const char* message;
    };
    // Each case spoils one field of the good line, the first by leaving out the name. A number
    // must be read to its end: 35x is refused, not taken as 35. A latitude of 95 is a number, and
    // is refused for its range instead.
    const Case cases[] = {
        {"US\tNM\t1000\t35\t-106\n", "6 fields expected"},
        {"US\tNM\tmany\t35\t-106\tA\n", "the population 'many' is not a number"},
        {"US\tNM\t1000\t35x\t-106\tA\n", "the latitude '35x' is not a number"},
        {"US\tNM\t1000\t95\t-106\tA\n", "a latitude outside"},
        {"US\tNM\t1000\t35\t-186\tA\n", "a longitude outside"},
        {"US\tNM\t-5\t35\t-106\tA\n", "a negative population"},
        {"US\t\t1000\t35\t-106\tA\n", "an empty country, region or name"},
    };
    for (const Case& c : cases) {
        try {
            places::parse_places(good + c.line);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.line;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("line 2: "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Community, MatchedWithoutCaseOrAccentsElseAnErrorListingTheCandidates) {
    // The list has one name contained in another (Albuquerque), an accent, a period with an
    // apostrophe, and three Springfields, two of them in the same region.
    const std::vector<places::Place> list = places::parse_places(
        "US\tNM\t545852\t35.08\t-106.65\tAlbuquerque\n"
        "US\tNM\t6024\t35.16\t-106.64\tLos Ranchos de Albuquerque\n"
        "CA\tQC\t1600000\t45.51\t-73.59\tMontréal\n"
        "CA\tNL\t99182\t47.56\t-52.71\tSt. John's\n"
        "US\tIL\t116250\t39.80\t-89.64\tSpringfield\n"
        "US\tIL\t1200\t41.00\t-88.00\tSpringfield\n"
        "US\tMO\t159498\t37.22\t-93.30\tSpringfield\n"
        "MX\tNLE\t1135512\t25.67\t-100.32\tMonterrey\n");
    struct Found {
        const char* query;
        const char* name;
        const char* region;
    };
    // The whole name has to match, so Los Ranchos de Albuquerque does not make Albuquerque
    // ambiguous. Case and stray spaces are ignored on both sides of the comma, and a region may
    // have three letters.
    const Found found[] = {{"Albuquerque, NM", "Albuquerque", "NM"},  {"  albuquerque ,nm ", "Albuquerque", "NM"},
                           {"MONTREAL, qc", "Montréal", "QC"},        {"Montréal, QC", "Montréal", "QC"},
                           {"St Johns, NL", "St. John's", "NL"},      {"Springfield, MO", "Springfield", "MO"},
                           {"Monterrey, nle", "Monterrey", "NLE"}};
    for (const Found& f : found) {
        const places::Place& p = places::community(list, f.query);
        EXPECT_EQ(p.name, f.name) << f.query;
        EXPECT_EQ(p.region, f.region) << f.query;
    }

    struct Refused {
        const char* query;
        places::CommunityError::Kind kind;
        std::vector<std::string> first;  // the first candidates, in order
        const char* message;
    };
    using Kind = places::CommunityError::Kind;
    // A misspelt name is unknown, and its nearest names are offered with the asked region's first:
    // Springfeld, MO must lead with Missouri although Illinois has the same name twice. With the
    // right name and a wrong region, the place elsewhere is offered. A query without a name or
    // without a region is malformed, and no candidates are required of it.
    const Refused refused[] = {
        {"Springfield, IL", Kind::ambiguous, {"Springfield, IL", "Springfield, IL"}, "names 2 places"},
        {"Albuquerqe, NM", Kind::unknown, {"Albuquerque, NM"}, "Albuquerque, NM (population 545852)"},
        {"Springfeld, MO", Kind::unknown, {"Springfield, MO"}, "the nearest names"},
        {"Albuquerque, TX", Kind::unknown, {"Albuquerque, NM"}, "not a place of 1,000 or more"},
        {"Albuquerque", Kind::malformed, {}, "NAME, ST"},
        {", NM", Kind::malformed, {}, "NAME, ST"},
    };
    for (const Refused& r : refused) {
        try {
            places::community(list, r.query);
            ADD_FAILURE() << r.query;
        } catch (const places::CommunityError& e) {
            EXPECT_EQ(e.kind(), r.kind) << r.query;
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
            // An ASSERT, because the loop below indexes the candidates up to the size of r.first.
            ASSERT_GE(e.candidates().size(), r.first.size()) << r.query;
            EXPECT_LE(e.candidates().size(), 5u);
            for (size_t i = 0; i < r.first.size(); ++i)
                EXPECT_EQ(e.candidates()[i]->name + ", " + e.candidates()[i]->region, r.first[i]) << r.query;
        }
    }
    // The larger of the two Springfields is listed first.
    try {
        places::community(list, "springfield, il");
    } catch (const places::CommunityError& e) {
        EXPECT_EQ(e.candidates().at(0)->population, 116250);
    }
}

TEST(Community, FoldIgnoresCaseAccentsApostrophesPeriodsAndSpacing) {
    // Runs of spaces and tabs become one space and the ends are trimmed; æ and ß become two
    // letters each. A byte that is not valid UTF-8 becomes U+FFFD. In the last case the backquote
    // is dropped, but the bytes on either side of it must not then join into an é: each gives its
    // own U+FFFD.
    const std::pair<const char*, const char*> cases[] = {
        {"São  Tomé", "sao tome"},     {"Hagåtña", "hagatna"},   {"Kāneʻohe", "kaneohe"},
        {"St. John's", "st johns"},    {" A \t B ", "a b"},      {"Ærø Straße", "aero strasse"},
        {"Łódź", "lodz"},              {"Dzaoudzi", "dzaoudzi"}, {"\xff bad", "\uFFFD bad"}, {"\xc3`\xa9", "\uFFFD\uFFFD"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(places::fold(in), want) << in;
}

TEST(Vendored, TheBuiltInListParsesAndHoldsTheKnownCities) {
    const std::vector<places::Place>& list = places::vendored();
    // The assertions on the list stop at the first bad entry, which saves thousands of repeated
    // failures.
    ASSERT_GT(list.size(), 20000u);
    const std::set<std::string> countries = {"US", "PR", "GU", "VI", "AS", "MP", "CA", "MX"};
    for (const places::Place& p : list) {
        ASSERT_TRUE(countries.count(p.country)) << p.name << " " << p.country;
        ASSERT_GE(p.population, 1000) << p.name;
        ASSERT_FALSE(p.region.empty()) << p.name;
    }
    struct Known {
        const char* query;
        // Bounds rather than exact counts leave room for the list's figures to change.
        std::int64_t at_least, at_most;
        double lat, lon;
    };
    const Known known[] = {
        {"New York City, NY", 7000000, 10000000, 40.7, -74.0}, {"Los Angeles, CA", 3000000, 5000000, 34.05, -118.24},
        {"Toronto, ON", 2000000, 4000000, 43.7, -79.4},        {"Mexico City, CMX", 8000000, 15000000, 19.43, -99.13},
        {"San Juan, PR", 300000, 500000, 18.47, -66.11},       {"Montreal, QC", 1000000, 2500000, 45.5, -73.6},
        {"Anchorage, AK", 200000, 400000, 61.2, -149.9},
    };
    for (const Known& k : known) {
        // community() throws for an unknown or ambiguous name, so each query also shows that its
        // city is found, and is the only match in its region.
        const places::Place& p = places::community(list, k.query);
        EXPECT_GE(p.population, k.at_least) << k.query;
        EXPECT_LE(p.population, k.at_most) << k.query;
        // A tenth of a degree is about 11 km of latitude, enough for different choices of a city's
        // centre.
        EXPECT_NEAR(p.position.lat, k.lat, 0.1) << k.query;
        EXPECT_NEAR(p.position.lon, k.lon, 0.1) << k.query;
    }
}

}  // namespace
