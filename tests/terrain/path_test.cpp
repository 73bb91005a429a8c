// rarovar path on tiles written by the test: the loss over the profile the
// terrain gives equals rarovar loss's over the same profile, either way of
// naming the receiver; the chart; the refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/run_command.h"
#include "terrain_files.h"

namespace {

using namespace terrain_files;
using test_support::run_rarovar;

// Runs the path command as a user would, on one flat tile at 187 m, and checks its exit status,
// output and messages. Each test gets its arguments from east(), which fixes the site, terrain and
// frequency and leaves the receiver and antenna height to the caller. Flat ground lets the first
// test write the same profile by hand and hand it to the loss command as an independent route to
// the same numbers. The others compare the chart written to a file with the one on standard
// output, and match refusals by their opening text.
class PathCommand : public TileDir {
protected:
    void SetUp() override {
        TileDir::SetUp();
        flat_ = subdir("flat");
        write_hgt(flat_, 38, -79, [](double, double) { return 187.0; });
    }
    std::vector<std::string> east(std::vector<std::string> more) const {
        std::vector<std::string> a = {"path", "--lat", "38.5", "--lon", "-78.9", "--terrain", flat_, "--freq", "98.1"};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    std::string flat_;
};

TEST_F(PathCommand, FlatPathIsLossOverTheSameProfile) {
    const auto run = run_rarovar(east({"--azimuth", "90", "--distance", "20", "--agl", "45", "--erp", "3", "--format",
                                       "json"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto j = nlohmann::json::parse(run.out);
    // 3-arc-second posts are 92.6 m apart north to south: 216 steps.
    EXPECT_EQ(j["points"], 217);
    EXPECT_NEAR(j["step_m"].get<double>(), 20000.0 / 216, 0.005);
    EXPECT_EQ(j["tx_height_m"], 45.0);
    // No --rx-height was given, so 9.1 is the path command's default; the loss run below is handed
    // the same number explicitly.
    EXPECT_EQ(j["rx_height_m"], 9.1);

    // The profile is the number of steps, the step in metres, then the elevations. 216 steps need
    // 217 elevations, hence the loop's <=, and to_string writes the step as 92.592593.
    std::string pfl = "216,";
    pfl += std::to_string(20000.0 / 216);
    for (int i = 0; i <= 216; ++i) pfl += ",187";
    const auto loss = run_rarovar({"loss", "--profile", write("flat.pfl", pfl), "--freq", "98.1", "--tx-height", "45",
                                   "--rx-height", "9.1", "--erp", "3", "--format", "json"});
    ASSERT_EQ(loss.status, 0) << loss.err;
    const auto l = nlohmann::json::parse(loss.out);
    // Compared exactly, not within a tolerance: both commands must report the same values for the
    // same profile.
    for (const char* key : {"loss_db", "free_space_db", "mode", "warnings", "field_dbu", "intermediate"})
        EXPECT_EQ(j[key], l[key]) << key;

    // The same receiver by its coordinates, and the antenna by its height
    // above sea level.
    const auto to = run_rarovar(east({"--to-lat", std::to_string(j["to_lat"].get<double>()), "--to-lon",
                                      std::to_string(j["to_lon"].get<double>()), "--rcamsl", "232", "--format", "json"}));
    ASSERT_EQ(to.status, 0) << to.err;
    const auto k = nlohmann::json::parse(to.out);
    // to_string keeps six decimals of a degree, which can move the receiver by about 5 cm, so
    // these are compared within a tolerance; 0.001 km is 1 m.
    EXPECT_NEAR(k["distance_km"].get<double>(), 20.0, 0.001);
    EXPECT_NEAR(k["azimuth_deg"].get<double>(), 90.0, 0.001);
    // 232 m above sea level less 187 m of ground is the 45 m that the first run gave as --agl.
    EXPECT_EQ(k["tx_height_m"], 45.0);
    EXPECT_NEAR(k["loss_db"].get<double>(), j["loss_db"].get<double>(), 0.001);
}

TEST_F(PathCommand, ChartHasTheTerrainTheLineOfSightAndTheFresnelZone) {
    const std::string svg = path("path.svg");
    const auto run = run_rarovar(east({"--azimuth", "90", "--distance", "5", "--agl", "45", "--svg", svg}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("basic transmission loss"), std::string::npos);
    const std::string chart = read(svg);
    // Looks only for the presence of each part, not for where it is drawn.
    for (const char* part : {"class=\"terrain\"", "class=\"line-of-sight\"", "class=\"fresnel\"", "4/3 earth"})
        EXPECT_NE(chart.find(part), std::string::npos) << part;
    // On standard output the chart is all there is.
    const auto out = run_rarovar(east({"--azimuth", "90", "--distance", "5", "--agl", "45", "--svg", "-"}));
    ASSERT_EQ(out.status, 0) << out.err;
    // Equality with the file also shows that the text report is not mixed into standard output.
    EXPECT_EQ(out.out, chart);
}

TEST_F(PathCommand, Refusals) {
    struct Case {
        std::vector<std::string> more;
        std::string err;
    };
    // The first two cases give the receiver both ways at once and not at all. The last runs 100 km
    // east, but from 78.9 W the tile has only 0.9 degree left, about 78 km at this latitude.
    const std::vector<Case> cases = {
        {{"--azimuth", "90", "--distance", "5", "--to-lat", "38.5", "--agl", "45"},
         "rarovar path: --to-lat: give the receiver by --to-lat and --to-lon, or by --azimuth and --distance\n"},
        {{"--agl", "45"}, "rarovar path: --azimuth: give the receiver by --to-lat and --to-lon, or by --azimuth and "
                          "--distance\n"},
        {{"--azimuth", "90", "--distance", "5"}, "rarovar path: --agl: give the antenna's height: --agl M or --rcamsl M\n"},
        {{"--azimuth", "90", "--distance", "5", "--agl", "45", "--rx-height", "0.1"},
         "rarovar path: --rx-height: receiver height 0.1 m is outside 0.5 to 3000 m\n"},
        {{"--azimuth", "90", "--distance", "5", "--agl", "45", "--time", "0"},
         "rarovar path: --time: time 0 % is not strictly between 0 and 100\n"},
        // Off the tile, past 78 W.
        {{"--azimuth", "90", "--distance", "100", "--agl", "45"}, "rarovar path: no terrain at 38.50 N 78.00 W"},
    };
    for (const Case& c : cases) {
        const auto run = run_rarovar(east(c.more));
        EXPECT_EQ(run.status, 2) << c.err;
        EXPECT_EQ(run.out, "");
        // rfind from position 0 is a starts-with test. The last case's text stops after the
        // coordinates, so what follows them is not checked.
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    }
}

}  // namespace
