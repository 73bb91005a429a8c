// Several contour levels in one run: each level's own field and curve, the
// levels nesting radial by radial, one table and one map of them all, and
// one level written exactly as --field writes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/rarovar.h"
#include "temp_dir.h"

namespace {

// Shared inputs for the tests below. station() writes its two files into the test's directory and
// returns a command line without any level, and with() appends what each test adds to it.
class Levels : public TempDir {
protected:
    // A directional FM station whose HAAT changes round it, on 36 radials.
    std::vector<std::string> station() {
        std::string haat = "azimuth_deg,haat_m\n", pattern = "azimuth_deg,relative_field\n";
        // Eight rows, with HAAT rising from 120 m at 0 to 365 m at 315 degrees.
        for (int az = 0; az < 360; az += 45) {
            haat += std::to_string(az) + "," + std::to_string(120 + 35 * (az / 45)) + "\n";
            // 180 has to be tested first, because it is also a multiple of 90 and would otherwise
            // get 1. The remaining multiples of 90 get 1 and the diagonals 0.8.
            pattern += std::to_string(az) + "," + (az == 180 ? "0.35" : az % 90 ? "0.8" : "1") + "\n";
        }
        return {
            "--lat", "40.5",      "--lon", "-89.5",       "--channel",          "250",       "--erp",
            "50",    "--radials", "36",    "--haat-file", write("h.csv", haat), "--pattern", write("p.csv", pattern)};
    }
    // The arguments are taken by value, so a shared list such as FOUR is not changed, and calls
    // can be nested.
    static std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

// The levels for 70 and 54 name no curve and so depend on the --curve given in front.
const std::vector<std::string> FOUR = {"--curve",  "50,90",   "--level", "70",      "--level",
                                       "60/50,50", "--level", "54",      "--level", "40/50,10"};

TEST_F(Levels, FourLevelsNestOnEveryRadialEachOnItsOwnCurve) {
    const Run r = run(with(station(), with(FOUR, {"--format", "json"})));
    ASSERT_EQ(r.status, 0) << r.err;
    // The rows of each level, in the order the levels were given.
    std::vector<std::pair<double, std::string>> order;
    // Keyed by field and curve together, since either alone may occur in several levels. A map
    // sorts its keys, so the order of appearance is kept separately.
    std::map<std::pair<double, std::string>, std::vector<nlohmann::json>> rows;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // The output is one JSON object to a line, not a single document.
        const nlohmann::json j = nlohmann::json::parse(line);
        const std::pair<double, std::string> level{j["field_dbu"], j["curve"]};
        // Looking the level up creates an empty list the first time, so this test must come before
        // the row is added.
        if (rows[level].empty()) order.push_back(level);
        rows[level].push_back(j);
    }
    const std::vector<std::pair<double, std::string>> given = {
        {70, "F(50,90)"}, {60, "F(50,50)"}, {54, "F(50,90)"}, {40, "F(50,10)"}};
    ASSERT_EQ(order, given) << "a level without a curve takes --curve";
    const rarovar::Curve curves[] = {rarovar::Curve::F50_90, rarovar::Curve::F50_50, rarovar::Curve::F50_90,
                                     rarovar::Curve::F50_10};
    for (size_t i = 0; i < 36; ++i) {
        for (size_t k = 0; k < 4; ++k) {
            const nlohmann::json& row = rows[given[k]].at(i);
            ASSERT_EQ(row["azimuth_deg"], 10.0 * double(i));
            // The distance is worked out again from the ERP and HAAT in the row itself, so a level
            // computed on another level's curve would show up.
            const rarovar::Answer a =
                rarovar::distance_to({row["erp_kw"], row["haat_m"], 250}, curves[k], given[k].first);
            ASSERT_TRUE(a.answered) << row;
            // Compared as floats, so that digits beyond that precision do not matter.
            EXPECT_EQ(float(row["distance_km"].get<double>()), float(a.value)) << row;
            // Each level inside the next lower one, and not on it.
            if (k > 0) {
                // The levels are listed from the strongest field to the weakest, so the one before
                // has to be strictly nearer the station on the same radial.
                EXPECT_LT(rows[given[k - 1]][i]["distance_km"].get<double>(), row["distance_km"].get<double>())
                    << "azimuth " << row["azimuth_deg"];
            }
        }
    }
}

TEST_F(Levels, OneMapHasEveryLevelInItsOwnStyleWidestBeneath) {
    const Run r = run(with(station(), with(FOUR, {"--geojson", path("c.geojson"), "--svg", path("c.svg"), "--kml",
                                                  path("c.kml"), "--html", path("c.html"), "--name", "WXYZ"})));
    ASSERT_EQ(r.status, 0) << r.err;

    const nlohmann::json doc = nlohmann::json::parse(read(path("c.geojson")));
    // Levels on the same curve are gathered in the title: 70 and 54 share F(50,90) and stand
    // together, although 60 was given between them.
    EXPECT_EQ(doc["name"], "WXYZ 70, 54 dBu F(50,90); 60 dBu F(50,50); 40 dBu F(50,10) contours");
    std::vector<std::pair<double, std::string>> drawn;
    for (const nlohmann::json& f : doc["features"]) {
        const nlohmann::json& p = f["properties"];
        // The features are the contours and the station, and only contours carry a field and a
        // curve.
        if (p["kind"] == "contour") drawn.emplace_back(p["field_dbu"], p["curve"]);
        else EXPECT_FALSE(p.contains("field_dbu")) << "the station carries what every level shares";
    }
    // The reverse of the order given. Later features are painted over earlier ones, so the widest
    // has to come first or it would cover the rest.
    const std::vector<std::pair<double, std::string>> widest_first = {
        {40, "F(50,10)"}, {54, "F(50,90)"}, {60, "F(50,50)"}, {70, "F(50,90)"}};
    EXPECT_EQ(drawn, widest_first);

    // A class, a colour and a key of its own for each level.
    const std::string svg = read(path("c.svg"));
    const std::string kml = read(path("c.kml"));
    const std::string html = read(path("c.html"));
    std::vector<std::string> colours;
    for (int level = 1; level <= 4; ++level) {
        const std::string name = "level-" + std::to_string(level);
        EXPECT_NE(svg.find("<path class=\"contour " + name + "\""), std::string::npos) << name;
        // A rule that is not found has to stop the test, as the position is used to cut text out
        // just below.
        const size_t rule = svg.find("." + name + "{fill:");
        ASSERT_NE(rule, std::string::npos) << name;
        // Cuts the rule up to its closing brace and then drops the leading dot and class name.
        // With the name left in, the four strings would differ even if the colours were the same.
        colours.push_back(svg.substr(rule, svg.find('}', rule) - rule).substr(name.size() + 1));
        EXPECT_NE(kml.find("<Style id=\"" + name + "\">"), std::string::npos) << name;
        EXPECT_NE(kml.find("<styleUrl>#" + name + "</styleUrl>"), std::string::npos) << name;
        EXPECT_NE(html.find("\"name\":\"" + name + "\""), std::string::npos) << name;
    }
    // unique only finds equal neighbours, so the list is sorted first. It returns the end when
    // nothing was repeated.
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end()) << "four colours";
    for (const char* key : {">70 dBu F(50,90)</text>", ">60 dBu F(50,50)</text>", ">40 dBu F(50,10)</text>"})
        EXPECT_NE(svg.find(key), std::string::npos) << key;
    EXPECT_EQ(svg.find(">contour</text>"), std::string::npos) << "no key for a contour of no level";
}

TEST_F(Levels, OneLevelIsWrittenAsFieldWritesIt) {
    // Options and file names alternate, so the loops below go in steps of two.
    const std::vector<std::string> maps = {"--geojson", "c.geojson", "--svg",  "c.svg",
                                           "--kml",     "c.kml",     "--html", "c.html"};
    // Runs the same station with a given choice of level and puts the four maps under dir, so two
    // runs differ only in how the level is given.
    const auto runs = [&](const std::string& dir, const std::vector<std::string>& level) {
        std::vector<std::string> args = with(station(), level);
        for (size_t i = 0; i < maps.size(); i += 2) args.insert(args.end(), {maps[i], path(dir + maps[i + 1])});
        return run(args);
    };
    // Nothing reads x; writing it makes the directories a and b for the maps.
    write("a/x", ""), write("b/x", "");
    // With --mvm the 1 is in mV/m, which is 60 dBu.
    const Run field = runs("a/", {"--field", "1", "--mvm", "--curve", "50,10"});
    const Run level = runs("b/", {"--level", "1/50,10", "--mvm"});
    ASSERT_EQ(field.status, 0) << field.err;
    ASSERT_EQ(level.status, 0) << level.err;
    EXPECT_EQ(level.out, field.out);
    // Starts at 1 to pick the file names and skip the options.
    for (size_t i = 1; i < maps.size(); i += 2) EXPECT_EQ(read(path("b/" + maps[i])), read(path("a/" + maps[i])));

    // In CSV --level names each row's level; --field does not.
    const Run csv_field = run(with(station(), {"--field", "60", "--format", "csv"}));
    const Run csv_level = run(with(station(), {"--level", "60", "--format", "csv"}));
    std::istringstream a(csv_field.out), b(csv_level.out);
    // Reads both outputs in step. Each --level line must be the --field line with two columns in
    // front: names on the header, values on the rows. The curve is quoted because it contains a
    // comma.
    for (std::string x, y; std::getline(a, x) && std::getline(b, y);)
        EXPECT_EQ(y, (x.rfind("azimuth_deg,", 0) == 0 ? "field_dbu,curve," : "60.0,\"F(50,50)\",") + x);
}

TEST_F(Levels, ALevelWithTooFewDistancesIsLeftOutOfTheMapAlone) {
    // 100 kW at 1600 m reaches -10 dBu beyond the end of the search on two
    // of the three radials; 60 dBu is reached on all of them.
    write("far.csv", "0,1600,100\n120,100,1\n240,1600,100\n");
    // Three radials fall on 0, 120 and 240, exactly the rows of the file, so nothing is
    // interpolated. Only the 1 kW radial at 120 has a distance for -10 dBu, and one vertex makes
    // no ring.
    const Run r = run({"--lat", "45", "--lon", "7", "--channel", "265", "--haat-file", path("far.csv"), "--radials",
                       "3", "--level", "60", "--level", "-10", "--geojson", path("c.geojson")});
    // The status tells of the missing distances even though the map is still written.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("warning: -10 dBu F(50,50) contour: no distance on 2 radials"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("-10 dBu F(50,50) contour: fewer than 3 radials have a distance, left out of the map"),
              std::string::npos)
        << r.err;
    const nlohmann::json doc = nlohmann::json::parse(read(path("c.geojson")));
    // The 60 dBu contour and the station; the level left out leaves no empty feature behind.
    ASSERT_EQ(doc["features"].size(), 2u);
    EXPECT_EQ(doc["features"][0]["properties"]["field_dbu"], 60.0);
}

TEST_F(Levels, BadLevelsAreUsageErrors) {
    // Complete apart from a level, so the message can only come from the level options that each
    // case adds.
    const std::vector<std::string> base = {"--lat", "45",    "--lon", "7",      "--channel",
                                           "265",   "--erp", "6",     "--haat", "100"};
    // 60 and 60/50,50 are the same level because F(50,50) is the curve when none is named. Zero is
    // refused in mV/m because its logarithm, and so its value in dBu, does not exist.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--field", "60", "--level", "54"}, "--field: give --field or --level, not both"},
        {{"--level", "60", "--level", "60/50,50"}, "--level: '60/50,50' is the same level as one given before it"},
        {{"--level", "60/50,20"}, "--level: '50,20' is not a curve (50,50, 50,10 or 50,90)"},
        {{"--level", "60/"}, "--level: '60/': no curve after the /"},
        {{"--level", "sixty"}, "--level: not a finite number: 'sixty'"},
        {{"--level", "0", "--mvm"}, "--level: a field in mV/m must be greater than 0"},
    };
    for (const auto& [args, message] : cases) {
        const Run r = run(with(base, args));
        // Status 2 marks a command that was refused, unlike the 1 of a run that finished with
        // distances missing.
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_EQ(r.out, "");
        // The whole error output is compared, so each case must give this one line and nothing
        // more.
        EXPECT_EQ(r.err, std::string("rarovar contour: ") + message + "\n");
    }
}

}  // namespace
