// A study as the map writers are given it: the stations, their contours,
// the overlaps as closed counter-clockwise rings in longitude and latitude.
#include "study/study_map.h"
#include "study_fixture.h"

namespace {

using rarovar::study::run_study;
using rarovar::study::StudyOptions;

double signed_area(const rarovar::maps::Ring& r) {
    double a = 0.0;
    for (size_t i = 0; i + 1 < r.size(); ++i) a += r[i].lon * r[i + 1].lat - r[i + 1].lon * r[i].lat;
    return a / 2.0;
}

TEST(StudyMap, StationsContoursAndOverlapsAsClosedCounterClockwiseRings) {
    const auto [lat, lon] = north_of(40.0, -90.0, 100.0);
    StudyOptions options;
    options.keep_geometry = true;
    const auto result = run_study(
        {station("P", 40.0, -90.0, 250, 6, 100), station("Q", lat, lon, 250, 6, 100), station("F", 30, -100, 250, 6, 100)},
        options);
    ASSERT_EQ(result.rows.size(), 2u);

    const auto doc = rarovar::study::study_map(result, {.interfering = true});
    ASSERT_EQ(doc.stations.size(), 3u);
    EXPECT_EQ(doc.stations[1].id, "Q");
    EXPECT_EQ(doc.contours.size(), 3u + result.interfering_contours.size());
    EXPECT_EQ(doc.contours[0].label, "60 dBu F(50,50) protected contour");
    EXPECT_EQ(doc.contours.back().label, "40 dBu F(50,10) interfering contour");
    ASSERT_EQ(doc.overlaps.size(), 2u);
    EXPECT_EQ(doc.overlaps[0].id, "P/Q");
    for (const auto& area : doc.overlaps) {
        ASSERT_EQ(area.polygons.size(), 1u);
        const rarovar::maps::Ring& r = area.polygons[0].rings.at(0);
        ASSERT_GE(r.size(), 4u);
        EXPECT_EQ(r.front().lon, r.back().lon);
        EXPECT_EQ(r.front().lat, r.back().lat);
        EXPECT_GT(signed_area(r), 0.0);
        // Between the two stations, inside both contours.
        for (const auto& p : r) {
            EXPECT_GT(p.lat, 40.0);
            EXPECT_LT(p.lat, lat);
        }
    }
    // Without asking, no interfering contours and no overlap geometry.
    const auto plain = rarovar::study::study_map(run_study({station("P", 40.0, -90.0, 250, 6, 100),
                                                            station("Q", lat, lon, 250, 6, 100)}, {}));
    EXPECT_EQ(plain.contours.size(), 2u);
    EXPECT_TRUE(plain.overlaps.empty());
}

}  // namespace
