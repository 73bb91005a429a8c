// rarovar haat and rarovar profile as the command line runs them, on tiles
// written by the tests: the three formats, the exit statuses, and nothing
// on standard output when the run stops.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "../support/run_command.h"
#include "terrain_files.h"

namespace {

using namespace terrain_files;

using RunResult = test_support::CommandRun;

// Runs the haat, profile and contour commands with argument lists and checks the exit status,
// standard output and standard error that come back. The fixture writes a flat tile, and tests
// that need a slope write their own in another directory, so expected heights follow from simple
// arithmetic. Status 0 goes with a full result, 1 with a result that lacks some terrain, and 2
// with a refusal that leaves standard output empty. Several tests run two commands on the same
// site and compare their results, which ties the contour's heights to those of haat.
RunResult command(std::vector<std::string> args) { return test_support::run_rarovar(std::move(args)); }

class TerrainCommands : public TileDir {
protected:
    // Overrides the base SetUp, which gtest then no longer calls by itself, so it is called here
    // before the directory is used.
    void SetUp() override {
        TileDir::SetUp();
        flat_ = subdir("flat");
        // One tile with its south-west corner at 38 N, 79 W, reaching to 39 N, 78 W. With the
        // ground at 187 m throughout, a radial's HAAT is simply RCAMSL minus 187.
        write_hgt(flat_, 38, -79, [](double, double) { return 187.0; });
    }
    std::string flat_;
};

TEST_F(TerrainCommands, HaatInEachFormat) {
    // Also covers degrees-minutes-seconds input: 38-30-00N is 38.5. An antenna 45 m above ground
    // at 187 m has an RCAMSL of 232 m, and four radials fall 90 degrees apart.
    const RunResult text = command(
        {"haat", "--lat", "38-30-00N", "--lon", "78-30-00W", "--agl", "45", "--terrain", flat_, "--radials", "4"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.out, "HAAT at 38.500000° N, 78.500000° W, FM: 50 points from 3 to 16 km on each radial, terrain " +
                            flat_ +
                            "\n"
                            "ground elevation 187.0 m, RCAMSL 232.0 m\n"
                            "azimuth_deg  average_terrain_m    haat_m  points_used\n"
                            "        0.0              187.0      45.0           50\n"
                            "       90.0              187.0      45.0           50\n"
                            "      180.0              187.0      45.0           50\n"
                            "      270.0              187.0      45.0           50\n"
                            "HAAT 45.0 m, the mean of 4 radials\n");

    // 300.25 - 187 is 113.25, which the CSV shows to one decimal as 113.2. The azimuth 202.25
    // keeps both its decimals, so a radial given by hand can still be recognised in the table.
    const RunResult csv = command({"haat", "--lat", "38.5", "--lon", "-78.5", "--rcamsl", "300.25", "--terrain", flat_,
                                   "--azimuths", "10,202.25", "--format", "csv", "--service", "tv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out,
              "azimuth_deg,average_terrain_m,haat_m,points_used\n10.0,187.0,113.2,50\n202.25,187.0,113.2,50\n");

    // Without --radials or --azimuths there are eight radials, 45 degrees apart, so index 3 is 135
    // degrees. JSON carries 113.25 unrounded, where the CSV above had 113.2.
    const RunResult json = command({"haat", "--lat", "38.5", "--lon", "-78.5", "--rcamsl", "300.25", "--terrain", flat_,
                                    "--format", "json", "--points", "7"});
    EXPECT_EQ(json.status, 0) << json.err;
    const auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["ground_elevation_m"], 187.0);
    EXPECT_EQ(j["rcamsl_m"], 300.25);
    EXPECT_EQ(j["haat_m"], 113.25);
    ASSERT_EQ(j["radials"].size(), 8u);
    EXPECT_EQ(j["radials"][3]["azimuth_deg"], 135.0);
    EXPECT_EQ(j["radials"][3]["points_used"], 7);
}

TEST_F(TerrainCommands, MissingTerrainStopsOrIsCounted) {
    // 0.05 degree south of a tile that is not there.
    const std::vector<std::string> site = {"haat", "--lat",     "38.95", "--lon",    "-78.5", "--rcamsl",
                                           "300",  "--terrain", flat_,   "--format", "csv"};
    // Without --missing skip, the first point past 39 N ends the run, so no partial table is
    // printed.
    const RunResult stop = command(site);
    EXPECT_EQ(stop.status, 2);
    EXPECT_EQ(stop.out, "");
    EXPECT_NE(stop.err.find(": N39W079.hgt not in " + flat_ + "\n"), std::string::npos) << stop.err;
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the command's name.
    EXPECT_EQ(stop.err.rfind("rarovar haat: no terrain at 39.", 0), 0u) << stop.err;

    std::vector<std::string> skip = site;
    // 0.05 degree is about 5.6 km. Fifty points from 3 to 16 km lie about 0.265 km apart, so the
    // first 10 on the north radial are still on the tile and 40 are left out. The east radial
    // stays on it and keeps its 50.
    skip.insert(skip.end(), {"--missing", "skip", "--azimuths", "0,90"});
    const RunResult left = command(skip);
    EXPECT_EQ(left.status, 1);
    EXPECT_EQ(left.out, "azimuth_deg,average_terrain_m,haat_m,points_used\n0.0,187.0,113.0,10\n90.0,187.0,113.0,50\n");
    EXPECT_NE(left.err.find("40 points with no terrain left out"), std::string::npos) << left.err;

    // A radial with no point on the terrain has no HAAT.
    const RunResult none = command({"haat", "--lat", "38.95", "--lon", "-78.5", "--rcamsl", "300", "--terrain", flat_,
                                    "--missing", "skip", "--azimuths", "0", "--from", "10", "--format", "json"});
    EXPECT_EQ(none.status, 1);
    const auto j = nlohmann::json::parse(none.out);
    EXPECT_TRUE(j["haat_m"].is_null());
    EXPECT_TRUE(j["radials"][0]["haat_m"].is_null());
    EXPECT_NE(none.err.find("no terrain on the radial at 0.0 degrees"), std::string::npos) << none.err;
}

TEST_F(TerrainCommands, BadInputWritesNothing) {
    std::ofstream(path("notes.txt")) << "not terrain\n";
    // A valid command as option and value pairs. Each case below changes or adds one option, so
    // the error can come only from that one.
    const std::vector<std::string> ok = {"--lat", "38.5", "--lon", "-78.5", "--rcamsl", "300", "--terrain", flat_};
    struct Case {
        std::string option, value, says;
    } cases[] = {
        {"--lat", "91",
         "--lat: '91' is not a latitude from -90 to 90 (decimal degrees such as 40.7484, or 40-44-54.4N)"},
        {"--lon", "-180.5",
         "--lon: '-180.5' is not a longitude from -180 to 180 (decimal degrees such as -73.9857, or 73-59-08.4W)"},
        {"--rcamsl", "150", "--rcamsl: 150 m is below the ground at the site (187.0 m)"},
        {"--radials", "0", "--radials: 0 is not 1 to 3600"},
        {"--azimuths", "0,90,360", "--azimuths: the radial at 0.0 degrees is given twice (360 is 0)"},
        {"--azimuths", "90,400", "--azimuths: 400 is not 0 to 360 degrees"},
        {"--points", "0", "--points: 0 is not a whole number"},
        {"--terrain", path("notes.txt"), "is not a raster GDAL can read"},
        {"--terrain", path("nowhere"), "does not exist"},
        {"--agl", "5", "give --rcamsl or --agl, not both"},
        {"--agl", "-5", "--agl: '-5' is not 0 to 10000 m"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"haat"};
        // Steps by two over the pairs and drops the one the case replaces, so the option is not
        // given twice. --agl is not among them and joins --rcamsl, which is how the "not both"
        // case arises; for -5 the range message is expected although both are present.
        for (size_t i = 0; i < ok.size(); i += 2)
            if (ok[i] != c.option) args.insert(args.end(), {ok[i], ok[i + 1]});
        args.insert(args.end(), {c.option, c.value});
        const RunResult r = command(args);
        EXPECT_EQ(r.status, 2) << c.option << " " << c.value;
        EXPECT_EQ(r.out, "") << c.option;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST_F(TerrainCommands, FeetInAndOutForEveryHeight) {
    // 45 m above ground over flat terrain at 187 m.
    const std::vector<std::string> site = {"--lat", "38.5", "--lon", "-78.5", "--terrain", flat_};
    // 45 m divided by 0.3048. The ground is 187 m, or 613.5 ft, and the two add up to 761.2 ft.
    std::vector<std::string> haat = {"haat", "--agl", "147.63779527559055", "--ft", "--radials", "2"};
    haat.insert(haat.end(), site.begin(), site.end());
    const RunResult text = command(haat);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("ground elevation 613.5 ft, RCAMSL 761.2 ft\n"
                            "azimuth_deg average_terrain_ft   haat_ft  points_used\n"
                            "        0.0              613.5     147.6           50\n"),
              std::string::npos)
        << text.out;
    EXPECT_TRUE(text.out.ends_with("HAAT 147.6 ft, the mean of 2 radials\n")) << text.out;
    haat.insert(haat.end(), {"--format", "json"});
    const auto j = nlohmann::json::parse(command(haat).out);
    // Converted back to metres within 1e-9, which the one decimal of the text table could not
    // meet: JSON has the unrounded value in feet.
    EXPECT_NEAR(j["ground_elevation_ft"].get<double>() * 0.3048, 187.0, 1e-9);
    EXPECT_NEAR(j["radials"][1]["haat_ft"].get<double>() * 0.3048, 45.0, 1e-9);

    // --rcamsl in feet: a contour the same as with metres but for how its
    // heights are written.
    std::vector<std::string> contour = {"contour", "--channel", "250", "--field", "60", "--erp", "6", "--radials", "4"};
    contour.insert(contour.end(), site.begin(), site.end());
    // The two runs differ only in the height and its unit: 761.15485564304462 ft is 232 m, 45 m
    // above the ground.
    std::vector<std::string> metres = contour, feet = contour;
    metres.insert(metres.end(), {"--rcamsl", "232", "--format", "csv"});
    feet.insert(feet.end(), {"--rcamsl", "761.15485564304462", "--ft", "--format", "csv"});
    const RunResult m = command(metres), f = command(feet);
    ASSERT_EQ(f.status, 0) << f.err;
    // Each line without its third field, the HAAT.
    const auto without_haat = [](const std::string& csv) {
        std::string out;
        std::istringstream lines(csv);
        for (std::string line; std::getline(lines, line);) {
            // a is the second comma and b the third. Cutting from a up to b turns
            // "0.0,6.0,147.637795,x" into "0.0,6.0,x". The header loses its third name the same
            // way, which is needed since that name carries the unit.
            const size_t a = line.find(',', line.find(',') + 1), b = line.find(',', a + 1);
            out += line.substr(0, a) + line.substr(b) + "\n";
        }
        return out;
    };
    EXPECT_EQ(without_haat(m.out), without_haat(f.out));
    EXPECT_TRUE(f.out.starts_with("azimuth_deg,erp_kw,haat_ft,distance_km,")) << f.out;
    EXPECT_NE(f.out.find("\n0.0,6.0,147.637795,"), std::string::npos) << f.out;

    // --ft changes the elevation alone; distance stays in km. A length equal to one step gives two
    // rows, the start and the end.
    const RunResult profile = command({"profile", "--lat", "38.5", "--lon", "-78.5", "--azimuth", "0", "--terrain",
                                       flat_, "--to", "0.1", "--step", "0.1", "--ft"});
    EXPECT_EQ(profile.out,
              "distance_km,lat,lon,elevation_ft\n0.000,38.500000,-78.500000,613.5\n"
              "0.100,38.500901,-78.500000,613.5\n");
    // 600 ft is about 183 m, below the ground at 187 m. The refusal quotes both heights in the
    // unit the user typed.
    const RunResult refused =
        command({"haat", "--lat", "38.5", "--lon", "-78.5", "--terrain", flat_, "--ft", "--rcamsl", "600"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "rarovar haat: --rcamsl: 600 ft is below the ground at the site (613.5 ft)\n");
}

TEST_F(TerrainCommands, ProfileTableAndChart) {
    const std::string d = subdir("north");
    // Rises northward from 100 m at 38 N to 1300 m at 39 N, so the site at 38.5 stands at 700 m.
    // One km south is about 0.009 degree, a drop of 10.8 m, hence 689.2 in the second row.
    write_hgt(d, 38, -79, [](double lat, double) { return 100.0 + 1200.0 * (lat - 38.0); });
    const RunResult csv = command(
        {"profile", "--lat", "38.5", "--lon", "-78.5", "--azimuth", "180", "--terrain", d, "--to", "2", "--step", "1"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out,
              "distance_km,lat,lon,elevation_m\n"
              "0.000,38.500000,-78.500000,700.0\n"
              "1.000,38.490991,-78.500000,689.2\n"
              "2.000,38.481983,-78.500000,678.4\n");

    const std::string svg = path("profile.svg");
    // With --svg naming a file, the table still goes to standard output in the chosen format. The
    // antenna label is the 700 m of ground plus --agl 50.
    const RunResult chart = command({"profile", "--lat", "38.5", "--lon", "-78.5", "--azimuth", "0", "--terrain", d,
                                     "--agl", "50", "--svg", svg, "--format", "json"});
    EXPECT_EQ(chart.status, 0) << chart.err;
    EXPECT_EQ(nlohmann::json::parse(chart.out)["points"].size(), 161u);  // 0 to 16 km every 0.1 km
    const std::string s = read(svg);
    EXPECT_NE(s.find("class=\"terrain\""), std::string::npos);
    EXPECT_NE(s.find("class=\"averaging\""), std::string::npos);
    EXPECT_NE(s.find("class=\"average\""), std::string::npos);
    EXPECT_NE(s.find("antenna 750.0 m AMSL"), std::string::npos);

    // The chart on standard output is all that goes there.
    const RunResult piped = command(
        {"profile", "--lat", "38.5", "--lon", "-78.5", "--azimuth", "0", "--terrain", d, "--svg", "-", "--to", "1"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out.rfind("<svg", 0), 0u);
    EXPECT_EQ(piped.out.find("distance_km,"), std::string::npos) << "the table follows the chart";
    // --svg names an existing directory, so the run is refused with status 2.
    const RunResult into_dir =
        command({"profile", "--lat", "38.5", "--lon", "-78.5", "--azimuth", "0", "--terrain", d, "--svg", d});
    EXPECT_EQ(into_dir.status, 2);
    EXPECT_EQ(into_dir.err, "rarovar profile: --svg: " + d + ": is a directory\n");

    // Stopped by a missing tile: no chart written.
    const std::string none = path("none.svg");
    // At 38.99 the tile ends about 1.1 km to the north, so the profile reaches missing terrain
    // partway along.
    const RunResult stop =
        command({"profile", "--lat", "38.99", "--lon", "-78.5", "--azimuth", "0", "--terrain", d, "--svg", none});
    EXPECT_EQ(stop.status, 2);
    EXPECT_EQ(stop.out, "");
    EXPECT_FALSE(std::filesystem::exists(none));
}

TEST_F(TerrainCommands, ContourOnFlatTerrainIsTheContourWithThatHaat) {
    const std::vector<std::string> station = {"contour", "--lat", "38.5",  "--lon", "-78.5",     "--channel", "250",
                                              "--field", "60",    "--erp", "6",     "--radials", "36"};
    std::vector<std::string> typed = station, site = station;
    // 113 m is 300 m RCAMSL less the 187 m of ground, so the typed HAAT and the one worked out
    // from terrain must lead to the same contour.
    typed.insert(typed.end(), {"--haat", "113", "--geojson", path("typed.geojson")});
    site.insert(site.end(), {"--terrain", flat_, "--rcamsl", "300", "--geojson", path("site.geojson")});
    const RunResult a = command(typed), b = command(site);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    // The same table below the title line, which names the terrain.
    EXPECT_EQ(a.out.substr(a.out.find('\n')), b.out.substr(b.out.find('\n')));
    // The station HAAT is taken over 8 radials although the contour itself is drawn with 36.
    EXPECT_NE(b.out.find("HAAT from terrain " + flat_ + " (RCAMSL 300 m; station HAAT 113 m on 8 radials)"),
              std::string::npos)
        << b.out;
    const auto ga = nlohmann::json::parse(read(path("typed.geojson")));
    const auto gb = nlohmann::json::parse(read(path("site.geojson")));
    // Compared exactly, with no tolerance: the HAAT from terrain has to be 113 itself, not a value
    // close to it.
    EXPECT_EQ(ga["features"][0]["geometry"], gb["features"][0]["geometry"]);
    EXPECT_EQ(gb["features"][0]["properties"]["station_haat_m"], 113.0);
    EXPECT_EQ(gb["features"][0]["properties"]["rcamsl_m"], 300.0);
    // The map carries the HAAT's origin, not the terrain's path.
    EXPECT_EQ(gb["features"][0]["properties"]["haat"], "from terrain, per radial, 113 m");
    // Searches the whole file, so the directory may not turn up in any other property either.
    EXPECT_EQ(read(path("site.geojson")).find(flat_), std::string::npos);
}

TEST_F(TerrainCommands, ContourRadialsEachGetTheirOwnHaat) {
    // Rising to the east: each radial's HAAT in the contour is the one
    // rarovar haat gives on that azimuth, and JSON carries the station's.
    const std::string d = subdir("east");
    // Rises eastward by 2400 m per degree from 100 m at 79 W, which puts the site at 78.5 W on
    // 1300 m.
    write_hgt(d, 38, -79, [](double, double lon) { return 100.0 + 2400.0 * (lon + 79.0); });
    const RunResult c = command({"contour", "--lat", "38.5", "--lon", "-78.5", "--channel", "250", "--field", "60",
                                 "--erp", "6", "--radials", "8", "--terrain", d, "--agl", "150", "--format", "csv"});
    ASSERT_EQ(c.status, 0) << c.err;
    // haat gets no --radials and so uses its eight at 45 degree steps, the same azimuths as the
    // contour's --radials 8. That lets row i be compared with radials[i] below.
    const RunResult h =
        command({"haat", "--lat", "38.5", "--lon", "-78.5", "--terrain", d, "--agl", "150", "--format", "json"});
    ASSERT_EQ(h.status, 0) << h.err;
    const auto haat = nlohmann::json::parse(h.out);
    std::istringstream rows(c.out);
    std::string line;
    std::getline(rows, line);  // header
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(std::getline(rows, line));
        // The HAAT is the third field, between the second comma and the third. The tolerance of
        // 1e-4 allows for the decimals the CSV drops from the JSON value.
        const size_t c1 = line.find(','), c2 = line.find(',', c1 + 1), c3 = line.find(',', c2 + 1);
        EXPECT_NEAR(std::stod(line.substr(c2 + 1, c3 - c2 - 1)), double(haat["radials"][i]["haat_m"]), 1e-4) << line;
    }
    EXPECT_LT(double(haat["radials"][2]["haat_m"]), 150.0);  // east, uphill
    EXPECT_GT(double(haat["radials"][6]["haat_m"]), 150.0);  // west, downhill

    // Only four contour radials this time, yet the station HAAT must equal the mean haat gave over
    // eight: the number of contour radials does not affect it.
    const RunResult j = command({"contour", "--lat", "38.5", "--lon", "-78.5", "--channel", "250", "--field", "60",
                                 "--erp", "6", "--radials", "4", "--terrain", d, "--agl", "150", "--format", "json"});
    ASSERT_EQ(j.status, 0) << j.err;
    // Only the first output line is parsed; it is a complete JSON object holding the station's
    // values.
    const auto first = nlohmann::json::parse(j.out.substr(0, j.out.find('\n')));
    EXPECT_NEAR(double(first["station_haat_m"]), double(haat["haat_m"]), 1e-9);
    EXPECT_EQ(first["rcamsl_m"], 1450.0);  // 1300 m of ground at the site
}

TEST_F(TerrainCommands, ContourStopsWhereTerrainIsMissing) {
    const std::string map = path("contour.geojson");
    // The site lies 0.05 degree south of the tile's edge, so northward radials run onto missing
    // terrain. The contour then stops with status 2 and writes neither a table nor the map.
    const RunResult r = command({"contour", "--lat", "38.95", "--lon", "-78.5", "--channel", "250", "--field", "60",
                                 "--erp", "6", "--terrain", flat_, "--rcamsl", "300", "--geojson", map});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("N39W079.hgt not in " + flat_), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(map));

    // Each case adds its options to a contour command with no height of its own, so the cases
    // cover two sources of HAAT at once, terrain without an antenna height, --agl without terrain,
    // and 100 m RCAMSL under ground at 187 m.
    struct Case {
        std::vector<std::string> extra;
        std::string says;
    } cases[] = {
        {{"--terrain", flat_, "--haat", "100"}, "give --terrain or --haat / --haat-file, not both"},
        {{"--terrain", flat_}, "give the antenna's height"},
        {{"--haat", "100", "--agl", "50"}, "--agl: needs --terrain"},
        {{"--terrain", flat_, "--rcamsl", "100"}, "below the ground at the site"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"contour", "--lat",   "38.5", "--lon", "-78.5", "--channel",
                                         "250",     "--field", "60",   "--erp", "6"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult e = command(args);
        EXPECT_EQ(e.status, 2) << c.says;
        EXPECT_EQ(e.out, "");
        EXPECT_NE(e.err.find(c.says), std::string::npos) << e.err;
    }
}

}  // namespace
