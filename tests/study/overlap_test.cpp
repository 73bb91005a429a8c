// The geometry of a study: which directions overlap at which separation,
// the overlap's area and depth against circles in closed form, a pattern's
// null, and the pair index against every pair tried.
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <tuple>

#include "study/overlap.h"
#include "study/rules.h"
#include "study_fixture.h"
#include "tools/stationgen/generate.h"

namespace {

using rarovar::Curve;
using rarovar::study::PairRow;
using rarovar::study::run_study;
using rarovar::study::StudyOptions;
using rarovar::study::StudyResult;
using rarovar::study::StudyStation;

constexpr double LAT = 40.0, LON = -90.0;
constexpr int CLASS_A = 0, CLASS_B = 2;

// Two class A stations (6 kW, 100 m), the second `km` due north of the
// first and `offset` channels above it.
StudyResult two_class_a(double km, int offset, StudyOptions options = {}) {
    const auto [lat, lon] = north_of(LAT, LON, km);
    return run_study({station("P", LAT, LON, 250, 6, 100), station("Q", lat, lon, 250 + offset, 6, 100)}, options);
}

// The area common to two circles of radii a and b whose centres are d
// apart.
double lens_km2(double a, double b, double d) {
    if (d >= a + b) return 0.0;
    if (d <= std::fabs(a - b)) return std::numbers::pi * std::min(a, b) * std::min(a, b);
    const double alpha = std::acos((d * d + a * a - b * b) / (2 * d * a));
    const double beta = std::acos((d * d + b * b - a * a) / (2 * d * b));
    return a * a * (alpha - std::sin(2 * alpha) / 2) + b * b * (beta - std::sin(2 * beta) / 2);
}

TEST(StudySeparation, OverlapJustInsideTheSumOfTheDistancesAndNotJustOutside) {
    // The protected contour of one class A station (60 dBu, F(50,50)) and
    // the interfering contour of the other at 60 dBu minus the ratio.
    struct Case {
        int offset;
        double interfering_dbu;
    } cases[] = {{0, 40.0}, {1, 54.0}, {-1, 54.0}, {2, 100.0}, {3, 100.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        const double sum = engine_km(6, 100, 250, Curve::F50_50, 60) +
                           engine_km(6, 100, 250 + c.offset, Curve::F50_10, c.interfering_dbu);
        const StudyResult inside = two_class_a(sum - 0.2, c.offset);
        ASSERT_EQ(inside.rows.size(), 2u);  // both directions
        for (const PairRow& r : inside.rows) {
            EXPECT_EQ(r.protected_dbu, 60.0);
            EXPECT_EQ(r.interfering_dbu, c.interfering_dbu);
            EXPECT_EQ(std::abs(r.channel_offset), std::abs(c.offset));
            EXPECT_NEAR(r.deepest_km, 0.2, 0.01);
            EXPECT_GT(r.overlap_km2, 0.0);
        }
        EXPECT_EQ(inside.rows[0].channel_offset, c.offset);
        const StudyResult outside = two_class_a(sum + 0.2, c.offset);
        EXPECT_TRUE(outside.rows.empty());
        EXPECT_EQ(outside.overlaps, 0u);
    }
}

TEST(StudySeparation, FourChannelsApartIsNeverStudiedAndChannelsNarrowsTheOffsets) {
    EXPECT_EQ(two_class_a(1.0, 4).pairs_considered, 0u);
    StudyOptions co_only;
    co_only.channels = 0;
    EXPECT_EQ(two_class_a(10.0, 1, co_only).pairs_considered, 0u);
    EXPECT_EQ(two_class_a(10.0, 0, co_only).overlaps, 2u);
}

TEST(StudySeparation, EachDirectionHasItsOwnFields) {
    // A class B station is protected to 54 dBu and needs its neighbours'
    // 34 dBu co-channel contours; a class A is protected to 60 dBu from a
    // 40 dBu contour. Between the two sums only one direction overlaps.
    const double a_from_b = engine_km(6, 100, 250, Curve::F50_50, 60) + engine_km(50, 150, 250, Curve::F50_10, 40);
    const double b_from_a = engine_km(50, 150, 250, Curve::F50_50, 54) + engine_km(6, 100, 250, Curve::F50_10, 34);
    ASSERT_GT(b_from_a, a_from_b + 2.0);
    const auto [lat, lon] = north_of(LAT, LON, (a_from_b + b_from_a) / 2);
    const StudyResult r =
        run_study({station("A", LAT, LON, 250, 6, 100, CLASS_A), station("B", lat, lon, 250, 50, 150, CLASS_B)}, {});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.stations[r.rows[0].protected_station].id, "B");
    EXPECT_EQ(r.rows[0].protected_dbu, 54.0);
    EXPECT_EQ(r.rows[0].interfering_dbu, 34.0);
    EXPECT_NEAR(r.rows[0].deepest_km, (b_from_a - a_from_b) / 2, 0.01);
    EXPECT_EQ(r.pairs_considered, 1u);  // A's contour is out of B's reach
}

TEST(StudyGeometry, TwoCirclesGiveTheLensAreaAndDepthOfTheClosedForm) {
    const double a = engine_km(6, 100, 250, Curve::F50_50, 60);  // protected
    const double b = engine_km(6, 100, 250, Curve::F50_10, 40);  // interfering
    // A thin lens; a broad one whose interfering circle covers the
    // protected station (the depth is then the whole protected radius);
    // the protected circle wholly inside the interfering one, near its
    // edge and deep inside it.
    for (const double d : {a + b - 3.0, 80.0, b - a - 5.0, 10.0}) {
        SCOPED_TRACE("separation " + std::to_string(d));
        const StudyResult r = two_class_a(d, 0);
        ASSERT_EQ(r.rows.size(), 2u);
        const PairRow& row = r.rows[0];
        EXPECT_NEAR(row.distance_km, d, 1e-6);
        EXPECT_NEAR(row.overlap_km2, lens_km2(a, b, d), 0.005 * lens_km2(a, b, d));
        EXPECT_NEAR(row.deepest_km, std::min(a, a + b - d), 0.01);
    }
}

TEST(StudyGeometry, DepthOfTwoCirclesAtAnyBearingIsTheClosedForm) {
    // The deepest point lies between two vertices of the interfering
    // contour whenever the line between the stations misses a radial; it
    // matters most where that contour passes close to the protected
    // station, its vertices there a degree of its own circle apart.
    const double a = engine_km(6, 100, 250, Curve::F50_50, 60);
    const double b = engine_km(6, 100, 250, Curve::F50_10, 40);
    for (const double bearing : {0.37, 47.5, 93.21, 181.6, 268.74, 333.3}) {
        for (const double depth : {0.3, a - 0.05, a - 0.4, 12.0}) {
            SCOPED_TRACE("bearing " + std::to_string(bearing) + ", depth " + std::to_string(depth));
            double lat = 0.0, lon = 0.0;
            GeographicLib::Geodesic::WGS84().Direct(LAT, LON, bearing, (a + b - depth) * 1000.0, lat, lon);
            const StudyResult r =
                run_study({station("P", LAT, LON, 250, 6, 100), station("Q", lat, lon, 250, 6, 100)}, {});
            ASSERT_EQ(r.rows.size(), 2u);
            for (const PairRow& row : r.rows) EXPECT_NEAR(row.deepest_km, a + b - row.distance_km, 0.01);
        }
    }
    // Two class B stations a channel apart, the interfering contour of
    // each passing 70 m from the other.
    const StudyResult r = run_study({station("Q0", 40.0, -100.0, 250, 50, 150, CLASS_B),
                                     station("P0", 40.001986, -101.158185, 251, 50, 150, CLASS_B)},
                                    {});
    ASSERT_EQ(r.rows.size(), 2u);
    const double expected =
        engine_km(50, 150, 250, Curve::F50_50, 54) + engine_km(50, 150, 251, Curve::F50_10, 48) - r.rows[0].distance_km;
    EXPECT_NEAR(expected, 65.08, 0.005);
    for (const PairRow& row : r.rows) EXPECT_NEAR(row.deepest_km, expected, 0.01);
}

// Two contours round one site, found sector by sector, give what GEOS gives
// for the same two polygons: circles (the smaller one whole), contours
// that cross in many sectors, the same contour twice, and few radials,
// where a crossing lies far from any radial.
TEST(StudyGeometry, ContoursRoundOneSiteGiveWhatTheirIntersectionGives) {
    using rarovar::study::OverlapFinder;
    using rarovar::study::OverlapResult;
    const auto circle = [](double km) { return [km](double) { return km; }; };
    const struct {
        const char* name;
        int radials;
        std::function<double(double)> p, q;
    } cases[] = {
        {"circles", 360, circle(30.0), circle(50.0)},
        {"crossing", 360, [](double az) { return 40.0 + 15.0 * std::sin(3 * az); },
         [](double az) { return 40.0 + 15.0 * std::cos(2 * az); }},
        {"the same contour", 72, [](double az) { return 60.0 + 20.0 * std::sin(az); },
         [](double az) { return 60.0 + 20.0 * std::sin(az); }},
        {"few radials", 5, [](double az) { return 30.0 + 25.0 * std::sin(2 * az); }, circle(30.0)},
    };
    OverlapFinder finder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> azimuths, p_km, q_km;
        std::vector<rarovar::maps::LonLat> q_vertices;
        for (int i = 0; i < c.radials; ++i) {
            azimuths.push_back(360.0 * i / c.radials);
            const double az = azimuths.back() * std::numbers::pi / 180.0;
            p_km.push_back(c.p(az));
            q_km.push_back(c.q(az));
            rarovar::maps::LonLat v{};
            GeographicLib::Geodesic::WGS84().Direct(LAT, LON, azimuths.back(), q_km.back() * 1000.0, v.lat, v.lon);
            q_vertices.push_back(v);
        }
        const OverlapResult by_geos = finder.find(LAT, LON, azimuths, p_km, q_vertices, true);
        const OverlapResult by_sector = finder.find(LAT, LON, azimuths, p_km, q_vertices, true, &q_km);
        EXPECT_NEAR(by_sector.area_km2, by_geos.area_km2, 1e-6 * by_geos.area_km2);
        EXPECT_EQ(by_sector.deepest_km, by_geos.deepest_km);
        ASSERT_EQ(by_sector.polygons.size(), 1u);
        ASSERT_EQ(by_geos.polygons.size(), 1u);
        EXPECT_EQ(by_sector.polygons[0].rings.size(), 1u);  // no hole
        if (std::string(c.name) == "circles") {
            EXPECT_NEAR(by_sector.area_km2, std::numbers::pi * 900.0, 0.01 * 900.0);
        }
    }
}

// Stations sharing a site, their contours nesting and crossing, give what
// the same stations give a millimetre apart, where every overlap is a
// general intersection.
TEST(StudyGeometry, StationsSharingASiteGiveWhatTheyGiveAMillimetreApart) {
    std::vector<double> az, field;
    for (int k = 0; k < 36; ++k) {
        az.push_back(10.0 * k);
        field.push_back(std::max(0.3, 0.5 + 0.5 * std::cos(10.0 * k * std::numbers::pi / 180.0)));
    }
    StudyStation lobed = station("E", LAT, LON, 251, 25, 100);
    lobed.pattern = std::make_shared<const rarovar::contour::AzimuthTable>(az, field);
    const std::vector<StudyStation> one_site = {
        station("A", LAT, LON, 250, 6, 100),  station("B", LAT, LON, 250, 50, 150, CLASS_B),
        station("A2", LAT, LON, 251, 3, 200), station("C", LAT, LON, 252, 25, 100),
        station("A3", LAT, LON, 253, 6, 100), lobed,
    };
    std::vector<StudyStation> apart = one_site;
    for (size_t i = 0; i < apart.size(); ++i) apart[i].lat_deg += 1e-8 * double(i);
    StudyOptions all;
    all.all = true;
    const StudyResult r = run_study(one_site, all), oracle = run_study(apart, all);
    ASSERT_EQ(r.rows.size(), oracle.rows.size());
    EXPECT_EQ(r.overlaps, oracle.overlaps);
    EXPECT_GT(r.overlaps, 20u);
    for (size_t i = 0; i < r.rows.size(); ++i) {
        const PairRow &row = r.rows[i], &want = oracle.rows[i];
        SCOPED_TRACE(one_site[row.protected_station].id + " from " + one_site[row.interfering_station].id);
        EXPECT_EQ(row.interfering_station, want.interfering_station);
        EXPECT_NEAR(row.overlap_km2, want.overlap_km2, 1e-5 * want.overlap_km2);
        EXPECT_NEAR(row.deepest_km, want.deepest_km, 1e-4);
    }
}

TEST(StudyGeometry, NullTowardTheNeighbourRemovesTheOverlap) {
    // Q, 100 km north of P, with no field toward P (180 degrees) and the
    // full field 90 degrees away from it.
    auto pattern_q = [](double null_field) {
        std::vector<double> az, field;
        for (int k = 0; k < 36; ++k) {
            az.push_back(10.0 * k);
            field.push_back(std::fabs(10.0 * k - 180.0) <= 60.0 ? null_field : 1.0);
        }
        return std::make_shared<const rarovar::contour::AzimuthTable>(az, field);
    };
    const auto [lat, lon] = north_of(LAT, LON, 100.0);
    StudyStation q = station("Q", lat, lon, 250, 6, 100);
    const StudyStation p = station("P", LAT, LON, 250, 6, 100);
    ASSERT_EQ(run_study({p, q}, {}).overlaps, 2u);
    for (const double null_field : {0.0, 0.05}) {
        SCOPED_TRACE(null_field);
        q.pattern = pattern_q(null_field);
        const StudyResult r = run_study({p, q}, {});
        EXPECT_EQ(r.overlaps, 0u);
        EXPECT_TRUE(r.problems.empty());
    }
}

// A station's reach is bounded with its greatest HAAT, but near the top of
// the curves a lower HAAT reaches a little farther (about 9 m here): the
// bound must hold that, or a pair whose contours do meet is never studied.
TEST(StudyIndex, AReachFromALowerHaatIsWithinTheBound) {
    constexpr int RADIALS = 36, TOWARD_P = 18;  // radial 18 of Q points due south, at P
    constexpr double LOW_M = 1566.0, HIGH_M = 1600.0, ERP_KW = 29.2;
    const int cls = *rarovar::study::class_index("B1");
    const double field = rarovar::study::interfering_dbu(cls, 2);
    const double low_km = engine_km(ERP_KW, LOW_M, 203, Curve::F50_10, field);
    const double high_km = engine_km(ERP_KW, HIGH_M, 203, Curve::F50_10, field);
    ASSERT_GT(low_km - high_km, 0.005);  // the lower HAAT reaches farther
    const double rp = engine_km(6, 100, 201, Curve::F50_50, rarovar::study::protected_dbu(cls));

    // Q 4 m nearer than its radial toward P reaches.
    const auto [lat, lon] = north_of(LAT, LON, rp + low_km - 0.004);
    StudyStation q = station("Q", lat, lon, 203, ERP_KW, HIGH_M, cls);
    q.radial_haat_m.assign(RADIALS, HIGH_M);
    q.radial_haat_m[TOWARD_P] = LOW_M;
    StudyOptions options;
    options.radials = RADIALS;
    const StudyResult r = run_study({station("P", LAT, LON, 201, 6, 100, cls), q}, options);
    const PairRow* p_protected = nullptr;
    for (const PairRow& row : r.rows)
        if (row.protected_station == 0) p_protected = &row;
    ASSERT_NE(p_protected, nullptr);
    EXPECT_GT(p_protected->overlap_km2, 0.0);
    EXPECT_NEAR(p_protected->deepest_km, 0.004, 0.001);
}

TEST(StudyIndex, FindsEveryPairWithinReachAndNoOther) {
    // Omnidirectional stations: every contour is a circle whose radius
    // the engine gives, so the pairs within reach are known pair by pair.
    rarovar::stationgen::GenOptions g;
    g.count = 1500;
    g.seed = 7;
    g.allocate = false;  // channels at random: many neighbours within reach
    std::vector<StudyStation> stations;
    for (const auto& s : rarovar::stationgen::generate(g)) {
        StudyStation t =
            station(s.id, s.lat_deg, s.lon_deg, s.channel, s.erp_kw, s.haat_m, *rarovar::study::class_index(s.cls));
        stations.push_back(t);
    }
    StudyOptions all;
    all.all = true;
    const StudyResult r = run_study(stations, all);
    std::set<std::pair<size_t, size_t>> found;
    for (const PairRow& row : r.rows) found.emplace(row.protected_station, row.interfering_station);

    std::set<std::pair<size_t, size_t>> expected;
    size_t overlapping = 0;
    for (size_t i = 0; i < stations.size(); ++i) {
        const StudyStation& a = stations[i];
        const double pa = rarovar::study::protected_dbu(a.cls);
        const double ra = engine_km(a.erp_kw, a.haat_m, a.channel, Curve::F50_50, pa);
        for (size_t j = 0; j < stations.size(); ++j) {
            const StudyStation& b = stations[j];
            const int offset = b.channel - a.channel;
            if (i == j || std::abs(offset) > 3) continue;
            const double rb =
                engine_km(b.erp_kw, b.haat_m, b.channel, Curve::F50_10, rarovar::study::interfering_dbu(a.cls, offset));
            double m = 0.0;
            GeographicLib::Geodesic::WGS84().Inverse(a.lat_deg, a.lon_deg, b.lat_deg, b.lon_deg, m);
            if (m / 1000.0 < ra + rb) expected.emplace(i, j);
            // A lens a metre deep or more is one the polygons must show.
            if (m / 1000.0 < ra + rb - 0.001) ++overlapping;
        }
    }
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(r.pairs_considered, expected.size());
    EXPECT_EQ(r.overlaps, overlapping);
}

}  // namespace
