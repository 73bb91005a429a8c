// HAAT on radials over terrain whose average along a radial is known in
// closed form: flat ground, planes rising north or east, and ground with a
// tile missing or void posts, where the points left out can be counted.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "terrain/haat.h"
#include "terrain/profile.h"
#include "terrain_files.h"

namespace {

using namespace rarovar::terrain;
using namespace terrain_files;

constexpr double DEG = 180.0 / M_PI;

// Where each service's rule reads the terrain, as the rules write it: FM 3
// to 16 km, TV 2 to 10 miles (3.2 to 16.1 km), 50 points each. The closed
// forms below are computed from these, never from the rule under test.
struct ServiceSpan {
    Service service;
    double from_km, to_km;
};
constexpr ServiceSpan SPANS[] = {{Service::FM, 3.0, 16.0}, {Service::TV, 3.2, 16.1}};
constexpr int POINTS = 50;

// The distances of a span's points, km, both ends included.
std::vector<double> distances(const ServiceSpan& span) {
    std::vector<double> d;
    for (int i = 0; i < POINTS; ++i) d.push_back(span.from_km + (span.to_km - span.from_km) * i / (POINTS - 1));
    return d;
}

class Haat : public TileDir {};

TEST_F(Haat, FlatGroundOnEveryRadialAndAcrossATileEdge) {
    // The site on the edge between two tiles: radials west read one, east
    // the other.
    const std::string d = subdir("flat");
    write_hgt(d, 38, -79, [](double, double) { return 187.0; });
    write_hgt(d, 38, -78, [](double, double) { return 187.0; });
    const auto t = Terrain::open(d);
    EXPECT_EQ(ground_elevation_m(*t, 38.5, -78.0), 187.0);
    for (Service service : {Service::FM, Service::TV}) {
        const StationHaat s = station_haat(*t, 38.5, -78.0, 500.0, HaatRule::for_service(service), Missing::Error, 12);
        ASSERT_EQ(s.radials.size(), 12u);
        for (size_t i = 0; i < s.radials.size(); ++i) {
            const RadialHaat& r = s.radials[i];
            EXPECT_EQ(r.azimuth_deg, 30.0 * double(i));
            EXPECT_EQ(r.average_terrain_m, 187.0);
            EXPECT_EQ(r.haat_m, 313.0);
            EXPECT_EQ(r.points_used, 50);
            EXPECT_TRUE(r.has_haat);
        }
        EXPECT_EQ(s.ground_elevation_m, 187.0);
        EXPECT_EQ(s.rcamsl_m, 500.0);
        EXPECT_EQ(s.haat_m, 313.0);
    }
    EXPECT_EQ(station_haat(*t, 38.5, -78.0, 500.0, HaatRule::for_service(Service::FM), Missing::Error).radials.size(),
              8u);
}

TEST_F(Haat, TiltedPlanesAgainstTheirClosedForm) {
    // Rising 1200 m a degree north, or 2400 m a degree east: whole metres
    // at every post, so the tiles hold the planes exactly. Due north or
    // south a radial runs d / M of latitude, due east or west d / (N cos)
    // of longitude; the radial's mean is the plane at its mean distance.
    const std::string north = subdir("north"), east = subdir("east");
    write_hgt(north, 38, -79, [](double lat, double) { return 100.0 + 1200.0 * (lat - 38.0); });
    write_hgt(east, 38, -79, [](double, double lon) { return 100.0 + 2400.0 * (lon + 79.0); });
    const auto tn = Terrain::open(north), te = Terrain::open(east);
    const double lat = 38.5, lon = -78.5, rcamsl = 2000.0;

    for (const ServiceSpan& span : SPANS) {
        const HaatRule rule = HaatRule::for_service(span.service);
        const double mean_km = (span.from_km + span.to_km) / 2;
        struct Case {
            const Terrain& terrain;
            double azimuth, average;
        } cases[] = {
            {*tn, 0.0, 100.0 + 1200.0 * (0.5 + mean_km / meridian_radius_km(lat + 0.04) * DEG)},
            {*tn, 180.0, 100.0 + 1200.0 * (0.5 - mean_km / meridian_radius_km(lat - 0.04) * DEG)},
            {*te, 90.0, 100.0 + 2400.0 * (0.5 + mean_km / (normal_radius_km(lat) * std::cos(lat / DEG)) * DEG)},
            {*te, 270.0, 100.0 + 2400.0 * (0.5 - mean_km / (normal_radius_km(lat) * std::cos(lat / DEG)) * DEG)},
        };
        for (const Case& c : cases) {
            const RadialHaat r = radial_haat(c.terrain, lat, lon, rcamsl, c.azimuth, rule, Missing::Error);
            EXPECT_NEAR(r.average_terrain_m, c.average, 0.1) << c.azimuth;
            EXPECT_NEAR(r.haat_m, rcamsl - c.average, 0.1) << c.azimuth;
            EXPECT_EQ(r.points_used, 50);
        }
    }
}

TEST_F(Haat, SiteWhereFourTilesMeet) {
    // The site on the corner of four tiles, one plane over all of them:
    // the north and south radials run down the edge between two tiles, the
    // east and west ones along the edge of the others. A radial due east
    // or west bends south of its parallel (north latitudes) by about
    // d^2 tan(lat) / (2 M N), which the plane's northward rise sees.
    const std::string d = subdir("four");
    auto plane = [](double lat, double lon) { return 100.0 + 1200.0 * (lat - 37.0) + 2400.0 * (lon + 79.0); };
    for (int la : {37, 38})
        for (int lo : {-79, -78}) write_hgt(d, la, lo, plane);
    const auto t = Terrain::open(d);
    const double lat = 38.0, lon = -78.0, rcamsl = 4000.0;
    const double M = meridian_radius_km(lat), N = normal_radius_km(lat);
    for (const ServiceSpan& span : SPANS) {
        double north = 0, south = 0, east = 0, west = 0;
        for (double km : distances(span)) {
            north += plane(lat + km / meridian_radius_km(lat + 0.04) * DEG, lon);
            south += plane(lat - km / meridian_radius_km(lat - 0.04) * DEG, lon);
            const double bend = km * km * std::tan(lat / DEG) / (2 * M * N) * DEG;
            const double dlon = km / (N * std::cos(lat / DEG)) * DEG;
            east += plane(lat - bend, lon + dlon);
            west += plane(lat - bend, lon - dlon);
        }
        const StationHaat s =
            station_haat(*t, lat, lon, rcamsl, HaatRule::for_service(span.service), Missing::Error, 4);
        EXPECT_EQ(s.ground_elevation_m, plane(lat, lon));
        const double expect[] = {north / POINTS, east / POINTS, south / POINTS, west / POINTS};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(s.radials[size_t(i)].average_terrain_m, expect[i], 0.1) << s.radials[size_t(i)].azimuth_deg;
            EXPECT_EQ(s.radials[size_t(i)].points_used, POINTS);
        }
    }
}

TEST_F(Haat, MissingTileStopsOrIsLeftOut) {
    // The site 0.05 degree south of a tile that is not there: the north
    // radial's points beyond 39 N have no terrain.
    const std::string d = subdir("tiles");
    write_hgt(d, 38, -79, [](double, double) { return 300.0; });
    const auto t = Terrain::open(d);
    const double lat = 38.95, lon = -78.5;
    const HaatRule fm = HaatRule::for_service(Service::FM);
    try {
        radial_haat(*t, lat, lon, 400.0, 0.0, fm, Missing::Error);
        ADD_FAILURE() << "no error";
    } catch (const TerrainError& e) {
        EXPECT_NE(std::string(e.what()).find("N39W079.hgt not in " + d), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).rfind("no terrain at 39.", 0), 0u) << e.what();
    }
    int inside = 0;
    for (double km : distances(SPANS[0]))
        if (lat + km / meridian_radius_km(lat) * DEG < 39.0) ++inside;
    ASSERT_EQ(inside, 10);
    const RadialHaat r = radial_haat(*t, lat, lon, 400.0, 0.0, fm, Missing::Skip);
    EXPECT_EQ(r.points_used, inside);
    EXPECT_EQ(r.haat_m, 100.0);

    // A radial wholly off the terrain has no HAAT and stays out of the mean.
    const StationHaat s = station_haat(*t, lat, lon, 400.0, {Service::FM, 20.0, 30.0, 50}, Missing::Skip,
                                       std::vector<double>{0.0, 180.0});
    EXPECT_FALSE(s.radials[0].has_haat);
    EXPECT_EQ(s.radials[0].points_used, 0);
    EXPECT_TRUE(std::isnan(s.radials[0].haat_m));
    EXPECT_TRUE(s.radials[1].has_haat);
    EXPECT_EQ(s.haat_m, 100.0);
}

TEST(HaatRule, TheChannelChoosesTheService) {
    // FM is channels 200 to 300; the TV bands lie on both sides of it.
    const std::pair<int, Service> cases[] = {{2, Service::TV},    {69, Service::TV},   {199, Service::TV},
                                             {200, Service::FM},  {300, Service::FM},  {301, Service::TV}};
    for (const auto& [channel, service] : cases) {
        EXPECT_EQ(service_for_channel(channel), service) << channel;
        const HaatRule r = HaatRule::for_channel(channel);
        const ServiceSpan& span = SPANS[service == Service::FM ? 0 : 1];
        EXPECT_EQ(r.service, service) << channel;
        EXPECT_EQ(r.from_km, span.from_km) << channel;
        EXPECT_EQ(r.to_km, span.to_km) << channel;
        EXPECT_EQ(r.points, POINTS) << channel;
    }
}

TEST_F(Haat, AnAntennaAgainstTheGround) {
    // Ground at 300 m on one tile; the site north of it has no terrain.
    const std::string d = subdir("ground");
    write_hgt(d, 38, -79, [](double, double) { return 300.0; });
    const auto t = Terrain::open(d);
    struct Case {
        double lat, height_m;
        HeightAbove above;
        bool has_ground;
        double rcamsl_m;
        bool below;
    };
    const Case cases[] = {
        {38.5, 300.0, HeightAbove::SeaLevel, true, 300.0, false},  // at the ground is not below it
        {38.5, 299.9, HeightAbove::SeaLevel, true, 299.9, true},
        {38.5, 25.0, HeightAbove::Ground, true, 325.0, false},
        {39.5, 100.0, HeightAbove::SeaLevel, false, 100.0, false},  // no ground to be below
        {39.5, 25.0, HeightAbove::Ground, false, NAN, false},
    };
    for (const Case& c : cases) {
        const GroundCheck g = check_rcamsl(*t, c.lat, -78.5, c.height_m, c.above);
        EXPECT_EQ(g.ground_m.has_value(), c.has_ground) << c.lat << " " << c.height_m;
        if (c.has_ground) {
            EXPECT_EQ(*g.ground_m, 300.0);
        }
        if (std::isnan(c.rcamsl_m)) {
            EXPECT_TRUE(std::isnan(g.rcamsl_m));
        } else {
            EXPECT_EQ(g.rcamsl_m, c.rcamsl_m) << c.lat << " " << c.height_m;
        }
        EXPECT_EQ(g.below_ground, c.below) << c.lat << " " << c.height_m;
    }
}

TEST_F(Haat, VoidPostsAreCounted) {
    // Every post from 78.5 W east is void; the site 0.1 degree west of it.
    const std::string d = subdir("tiles");
    write_hgt(
        d, 38, -79, [](double, double) { return 120.0; }, [](double, double lon) { return lon > -78.5 - 1e-9; });
    const auto t = Terrain::open(d);
    const double lat = 38.5, lon = -78.6, post = 1.0 / 1200.0;
    const HaatRule fm = HaatRule::for_service(Service::FM);
    int clear = 0;
    for (double km : distances(SPANS[0]))
        if (lon + km / (normal_radius_km(lat) * std::cos(lat / DEG)) * DEG <= -78.5 - post) ++clear;
    ASSERT_EQ(clear, 22);
    const RadialHaat r = radial_haat(*t, lat, lon, 200.0, 90.0, fm, Missing::Skip);
    EXPECT_EQ(r.points_used, clear);
    EXPECT_EQ(r.haat_m, 80.0);
    EXPECT_THROW(radial_haat(*t, lat, lon, 200.0, 90.0, fm, Missing::Error), TerrainError);
    EXPECT_EQ(radial_haat(*t, lat, lon, 200.0, 270.0, fm, Missing::Error).points_used, 50);
}

TEST_F(Haat, SameAnswersFromManyThreads) {
    const std::string d = subdir("tiles");
    for (int la : {37, 38})
        for (int lo : {-79, -78})
            write_hgt(d, la, lo, [](double lat, double lon) {
                return 50.0 + 700.0 * std::sin(lat * 9.0) * std::cos(lon * 7.0) + 700.0;
            });
    const HaatRule fm = HaatRule::for_service(Service::FM);
    const StationHaat alone = station_haat(*Terrain::open(d), 38.0, -78.0, 2000.0, fm, Missing::Error, 72);
    const auto shared = Terrain::open(d);
    std::vector<StationHaat> results(8);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < results.size(); ++k)
        threads.emplace_back(
            [&, k] { results[k] = station_haat(*shared, 38.0, -78.0, 2000.0, fm, Missing::Error, 72); });
    for (std::thread& th : threads) th.join();
    for (const StationHaat& s : results) {
        ASSERT_EQ(s.radials.size(), alone.radials.size());
        for (size_t i = 0; i < s.radials.size(); ++i) EXPECT_EQ(s.radials[i].haat_m, alone.radials[i].haat_m);
    }
}

TEST_F(Haat, BadArgumentsAreRefused) {
    const std::string d = subdir("tiles");
    write_hgt(d, 38, -79, [](double, double) { return 0.0; });
    const auto t = Terrain::open(d);
    const HaatRule fm = HaatRule::for_service(Service::FM);
    EXPECT_THROW(radial_haat(*t, 91.0, -78.5, 100.0, 0.0, fm, Missing::Skip), std::invalid_argument);
    EXPECT_THROW(radial_haat(*t, 38.5, -181.0, 100.0, 0.0, fm, Missing::Skip), std::invalid_argument);
    EXPECT_THROW(radial_haat(*t, 38.5, -78.5, 100.0, 0.0, {Service::FM, 3.0, 16.0, 0}, Missing::Skip),
                 std::invalid_argument);
    EXPECT_THROW(radial_haat(*t, 38.5, -78.5, 100.0, 0.0, {Service::FM, 16.0, 3.0, 50}, Missing::Skip),
                 std::invalid_argument);
    EXPECT_THROW(station_haat(*t, 38.5, -78.5, 100.0, fm, Missing::Skip, 0), std::invalid_argument);
    EXPECT_THROW(terrain_profile(*t, 38.5, -78.5, 0.0, 10.0, 0.0, Missing::Skip), std::invalid_argument);
}

TEST_F(Haat, ProfileAlongARadial) {
    const std::string d = subdir("north");
    write_hgt(d, 38, -79, [](double lat, double) { return 100.0 + 1200.0 * (lat - 38.0); });
    const auto t = Terrain::open(d);
    const std::vector<ProfilePoint> p = terrain_profile(*t, 38.5, -78.5, 0.0, 2.5, 1.0, Missing::Error);
    ASSERT_EQ(p.size(), 4u);    // 0, 1, 2 and the end at 2.5
    EXPECT_EQ(p[0].lat, 38.5);  // the site itself, exactly as given
    EXPECT_EQ(p[0].lon, -78.5);
    const double expect_km[] = {0.0, 1.0, 2.0, 2.5};
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].distance_km, expect_km[i]);
        EXPECT_NEAR(p[i].lon, -78.5, 1e-12);
        EXPECT_NEAR(p[i].lat, 38.5 + expect_km[i] / meridian_radius_km(38.5) * DEG, 1e-6);
        EXPECT_NEAR(*p[i].elevation_m, 100.0 + 1200.0 * (p[i].lat - 38.0), 1e-6);
    }
    EXPECT_THROW(terrain_profile(*t, 38.99, -78.5, 0.0, 5.0, 1.0, Missing::Error), TerrainError);
    const std::vector<ProfilePoint> off = terrain_profile(*t, 38.99, -78.5, 0.0, 5.0, 1.0, Missing::Skip);
    EXPECT_TRUE(off.front().elevation_m);
    EXPECT_FALSE(off.back().elevation_m);
}

}  // namespace
