// The synthetic station files: the same seed gives the same stations, and
// every station stands over the states within its class's maxima.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "study/rules.h"
#include "tools/stationgen/generate.h"

namespace {

using rarovar::stationgen::generate;
using rarovar::stationgen::GenOptions;

TEST(Stationgen, SameSeedSameFileAndEveryStationWithinItsClass) {
    GenOptions o;
    o.count = 3000;
    o.seed = 42;
    o.directional = 0.25;
    const auto a = generate(o);
    EXPECT_EQ(rarovar::stationgen::stations_csv(a, "p"), rarovar::stationgen::stations_csv(generate(o), "p"));
    o.seed = 43;
    EXPECT_NE(rarovar::stationgen::stations_csv(a, "p"), rarovar::stationgen::stations_csv(generate(o), "p"));

    const std::map<std::string, std::pair<double, double>> maxima = {
        {"A", {6, 100}},   {"B1", {25, 100}},  {"B", {50, 150}},   {"C3", {25, 100}},
        {"C2", {50, 150}}, {"C1", {100, 299}}, {"C0", {100, 450}}, {"C", {100, 600}}};
    std::map<std::string, int> count;
    int directional = 0;
    for (const auto& s : a) {
        SCOPED_TRACE(s.id);
        ASSERT_TRUE(maxima.count(s.cls));
        ASSERT_TRUE(rarovar::study::class_index(s.cls));
        EXPECT_GT(s.erp_kw, 0.0);
        EXPECT_LE(s.erp_kw, maxima.at(s.cls).first);
        EXPECT_GE(s.haat_m, 30.0);
        EXPECT_LE(s.haat_m, maxima.at(s.cls).second);
        EXPECT_GE(s.channel, 221);
        EXPECT_LE(s.channel, 300);
        EXPECT_TRUE(s.lat_deg > 24.5 && s.lat_deg < 49.5 && s.lon_deg > -125.0 && s.lon_deg < -66.9);
        ++count[s.cls];
        directional += s.pattern >= 0;
    }
    EXPECT_EQ(count.size(), maxima.size());  // every class drawn
    EXPECT_NEAR(directional, 750, 100);
}

TEST(Stationgen, AllocationKeepsCoChannelNeighboursApart) {
    // Co-channel stations within a degree of each other (some 100 km) are
    // what an allocation avoids: far fewer with it than at random.
    GenOptions o;
    o.count = 2000;
    auto close_pairs = [](const std::vector<rarovar::stationgen::GenStation>& v) {
        int n = 0;
        for (size_t i = 0; i < v.size(); ++i)
            for (size_t j = i + 1; j < v.size(); ++j)
                if (v[i].channel == v[j].channel && std::fabs(v[i].lat_deg - v[j].lat_deg) < 1.0 &&
                    std::fabs(v[i].lon_deg - v[j].lon_deg) < 1.0)
                    ++n;
        return n;
    };
    const int allocated = close_pairs(generate(o));
    o.allocate = false;
    const int random = close_pairs(generate(o));
    EXPECT_LT(allocated * 4, random);
}

}  // namespace
