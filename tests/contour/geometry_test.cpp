// Where the vertices lie, measured back with GeographicLib's inverse
// problem, and the map rings: closed, counter-clockwise, cut at the
// antimeridian, closed along a pole.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>

#include "contour/contour.h"
#include "contour/geodesy.h"
#include "terrain/haat.h"

namespace {

using rarovar::contour::LonLat;
using rarovar::contour::Ring;

// Longitude is x and latitude is y, so the sign gives the direction: positive for
// counter-clockwise. The square (0,0), (1,0), (1,1), (0,1), (0,0) sums to 2 and gives 1. The last
// vertex must repeat the first, or the closing edge is missed.
double area(const Ring& r) {  // closed ring, shoelace in degrees
    double a = 0.0;
    for (size_t i = 0; i + 1 < r.size(); ++i) a += r[i].lon * r[i + 1].lat - r[i + 1].lon * r[i].lat;
    return a / 2.0;
}

// Even-odd rule: counts the edges crossed by a ray running east from p, and an odd count means
// inside.
bool inside(const Ring& r, LonLat p) {
    bool in = false;
    for (size_t i = 0; i + 1 < r.size(); ++i) {
        const LonLat& a = r[i];
        const LonLat& b = r[i + 1];
        // Just one of the two latitude tests may hold, so a vertex shared by two edges is not
        // counted twice and a level edge is skipped, which also keeps the division from having a
        // zero divisor.
        if ((a.lat > p.lat) != (b.lat > p.lat) && p.lon < a.lon + (p.lat - a.lat) / (b.lat - a.lat) * (b.lon - a.lon))
            in = !in;
    }
    return in;
}

// A station with an omnidirectional antenna whose HAAT changes round the
// radials, so that the contour is not a circle.
rarovar::contour::Contour station(double lat, double lon, int radials = 72) {
    rarovar::contour::ContourRequest q;
    q.lat_deg = lat;
    q.lon_deg = lon;
    q.channel = 265;
    q.model = rarovar::propagation::curves(rarovar::Curve::F50_50);
    q.field_dbu = 60.0;
    q.erp_kw = 100.0;
    // Radials between these rows take interpolated heights, such as 225 m at 45 degrees, halfway
    // between 300 and 150.
    q.haat_file = rarovar::contour::parse_haat_file("0,300\n90,150\n180,450\n270,200\n", "h.csv");
    q.azimuths = rarovar::terrain::radial_azimuths(radials);
    return rarovar::contour::build_contour(q);
}

void expect_well_formed(const std::vector<Ring>& rings) {
    for (const Ring& r : rings) {
        // A closed triangle has four points. A failed ASSERT leaves only this function, and the
        // calling test goes on.
        ASSERT_GE(r.size(), 4u);
        EXPECT_EQ(r.front().lon, r.back().lon);
        EXPECT_EQ(r.front().lat, r.back().lat);
        EXPECT_GT(area(r), 0.0) << "counter-clockwise";
        // The limits themselves are allowed, since cut edges lie exactly on 180 or -180 and polar
        // edges on 90 or -90.
        for (const LonLat& p : r) {
            EXPECT_GE(p.lon, -180.0);
            EXPECT_LE(p.lon, 180.0);
            EXPECT_GE(p.lat, -90.0);
            EXPECT_LE(p.lat, 90.0);
        }
    }
}

TEST(ContourGeometry, EveryVertexLiesAtItsRadialsDistanceAndAzimuth) {
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    for (const auto& [lat, lon] :
         {std::pair{40.75, -73.99}, {-33.9, 151.2}, {0.0, 179.9}, {89.7, 30.0}, {-89.5, -120.0}}) {
        const rarovar::contour::Contour c = station(lat, lon);
        // The loop indexes both lists with one counter, so unequal sizes have to stop the test
        // here.
        ASSERT_EQ(c.vertices.size(), c.radials.size());
        for (size_t i = 0; i < c.vertices.size(); ++i) {
            const rarovar::contour::Vertex& v = c.vertices[i];
            EXPECT_EQ(v.azimuth_deg, c.radials[i].azimuth_deg);
            EXPECT_EQ(v.distance_km, c.radials[i].answer.value);
            double s12 = 0.0, azi1 = 0.0, azi2 = 0.0;
            // Inverse gives metres, and azi1 is the azimuth at the station, which is the one to
            // compare with the radial.
            g.Inverse(lat, lon, v.lat_deg, v.lon_deg, s12, azi1, azi2);
            EXPECT_NEAR(s12, v.distance_km * 1000.0, 1.0) << lat << " " << v.azimuth_deg;
            // Inverse reports azimuths from -180 to 180 while radials run from 0 up to 360. Radial
            // 270 comes back as -90, and the remainder turns that difference of -360 into 0.
            EXPECT_NEAR(std::remainder(azi1 - v.azimuth_deg, 360.0), 0.0, 0.001) << lat << " " << v.azimuth_deg;
        }
    }
}

TEST(ContourGeometry, AnOrdinaryContourIsOneClosedCounterClockwiseRingOfItsVertices) {
    const rarovar::contour::Contour c = station(40.75, -73.99);
    ASSERT_EQ(c.rings.size(), 1u);
    expect_well_formed(c.rings);
    const Ring& r = c.rings[0];
    ASSERT_EQ(r.size(), c.vertices.size() + 1);
    // The vertices in reverse order of azimuth.
    for (size_t i = 0; i < c.vertices.size(); ++i) {
        // Radials run clockwise, so reading them backwards makes the ring counter-clockwise: with
        // 72 vertices r[0] is vertex 71, at 355 degrees. Equality is exact because the coordinates
        // must pass through unchanged.
        EXPECT_EQ(r[i].lon, c.vertices[c.vertices.size() - 1 - i].lon_deg);
        EXPECT_EQ(r[i].lat, c.vertices[c.vertices.size() - 1 - i].lat_deg);
    }
    EXPECT_TRUE(inside(r, {-73.99, 40.75}));
}

TEST(ContourGeometry, AContourAcrossTheAntimeridianIsCutThere) {
    for (const auto& [lat, lon] : {std::pair{10.0, 179.9}, {-45.0, -179.5}, {88.9, 179.0}}) {
        const rarovar::contour::Contour c = station(lat, lon);
        ASSERT_EQ(c.rings.size(), 2u) << lon;
        expect_well_formed(c.rings);
        // One piece each side, touching the antimeridian, together as large as
        // the whole ring unrolled.
        double total = 0.0;
        for (const Ring& r : c.rings) {
            total += area(r);
            // The bounds start crossed over, so the first vertex sets both.
            double lo = 180.0, hi = -180.0;
            for (const LonLat& p : r) lo = std::min(lo, p.lon), hi = std::max(hi, p.lon);
            EXPECT_TRUE(hi == 180.0 || lo == -180.0) << lo << " " << hi;
            // A piece joined the wrong way round the globe would span nearly 360 degrees.
            EXPECT_LT(hi - lo, 180.0);
        }
        Ring unrolled;
        for (size_t i = c.vertices.size(); i-- > 0;) {
            double x = c.vertices[i].lon_deg;
            // Takes the equivalent longitude nearest the previous vertex: after 179.5, -179.5
            // becomes 180.5, and the ring runs on without a jump.
            if (!unrolled.empty()) x = unrolled.back().lon + std::remainder(x - unrolled.back().lon, 360.0);
            unrolled.push_back({x, c.vertices[i].lat_deg});
        }
        unrolled.push_back(unrolled.front());
        // Equal areas show that the cut neither lost a strip nor covered one twice.
        EXPECT_NEAR(total, area(unrolled), 1e-9 * area(unrolled));
    }
}

TEST(ContourGeometry, AContourRoundAPoleIsClosedAlongThePole) {
    for (double lat : {89.7, -89.7}) {
        const rarovar::contour::Contour c = station(lat, 30.0);
        ASSERT_EQ(c.rings.size(), 1u) << lat;
        expect_well_formed(c.rings);
        const Ring& r = c.rings[0];
        const double pole = lat > 0 ? 90.0 : -90.0;
        int at_pole = 0;
        // Adds 1 for each vertex exactly on the pole; an edge along it needs two.
        for (const LonLat& p : r) at_pole += p.lat == pole;
        EXPECT_GE(at_pole, 2);
        EXPECT_TRUE(inside(r, {30.0, lat}));
        EXPECT_TRUE(inside(r, {-150.0, lat > 0 ? 89.9 : -89.9})) << "the far side of the pole";
        // This point is more than 500 km from the station, so a ring closed along the wrong pole
        // would contain it.
        EXPECT_FALSE(inside(r, {30.0, lat > 0 ? 85.0 : -85.0}));
    }
}

TEST(ContourGeometry, SplittingARingWithTwoLobesAcrossTheMeridian) {
    // A C open to the east: two arms cross x = 0, joined west of it.
    const std::vector<LonLat> c = {{-1, -3}, {2, -3}, {2, -1}, {-0.5, -1}, {-0.5, 1}, {2, 1}, {2, 3}, {-1, 3}};
    std::vector<Ring> west, east;
    // The input does not repeat its first vertex, but the rings that come out are closed.
    rarovar::contour::split_ring(c, 0.0, west, east);
    ASSERT_EQ(east.size(), 2u);
    ASSERT_EQ(west.size(), 1u);
    expect_well_formed(east);
    expect_well_formed(west);
    // Each arm east of the cut is 2 by 2.
    EXPECT_DOUBLE_EQ(area(east[0]), 4.0);
    EXPECT_DOUBLE_EQ(area(east[1]), 4.0);
    // West of the cut lies a strip 1 by 6, less the notch of 0.5 by 2: 6 - 1 = 5.
    EXPECT_DOUBLE_EQ(area(west[0]), 5.0);
    EXPECT_TRUE(inside(west[0], {-0.75, 0.0}));
    EXPECT_FALSE(inside(west[0], {-0.25, 0.0})) << "the notch between the arms";
    EXPECT_FALSE(inside(east[0], {1.0, 0.0}));
    EXPECT_FALSE(inside(east[1], {1.0, 0.0}));
}

TEST(ContourGeometry, FewerThanThreeVerticesMakeNoRing) {
    rarovar::contour::Contour c = station(40.0, -74.0, 3);
    EXPECT_EQ(c.rings.size(), 1u);
    // Three vertices gave a ring above; with one taken away, two enclose nothing.
    c.vertices.pop_back();
    EXPECT_TRUE(rarovar::contour::map_rings(c.vertices).empty());
}

}  // namespace
