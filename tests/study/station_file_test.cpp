// What a stations file may make the study read and write: pattern paths
// only inside the stations file's folder (or the one the user names),
// patterns turned as the file says, and no control character carried from
// a row into any output.
#include <unistd.h>

#include "study/station_file.h"
#include "study_fixture.h"

namespace {

// P, and Q 100 km due north of it, co-channel; Q's pattern and its
// rotation as given.
std::string pair_with_pattern(const std::string& pattern, const std::string& rotation = "") {
    const auto [lat, lon] = north_of(40.0, -90.0, 100.0);
    char q[160];
    std::snprintf(q, sizeof q, "Q,%.9f,%.9f,250,6,100,%s,%s\n", lat, lon, pattern.c_str(), rotation.c_str());
    return std::string("id,lat,lon,channel,erp_kw,haat_m,pattern,pattern_rotation\nP,40,-90,250,6,100,,\n") + q;
}

TEST_F(StudyTest, PatternPathsStayInsideTheStationsFolder) {
    const std::string pattern = "azimuth_deg,relative_field\n0,1\n180,1\n";
    write("outside.csv", pattern);
    write("st/p/good.csv", pattern);
    write("shared/lib.csv", pattern);
    ASSERT_EQ(symlink("../outside.csv", path("st/link.csv").c_str()), 0);
    ASSERT_EQ(symlink("p/good.csv", path("st/inner.csv").c_str()), 0);
    const struct {
        std::string name;
        std::vector<std::string> options;
        std::string fault;  // "" when Q is studied
    } cases[] = {
        {"p/good.csv", {}, ""},
        {"./p/../p/good.csv", {}, ""},
        {"inner.csv", {}, ""},  // a link that stays inside
        {path("outside.csv"), {}, "is an absolute path"},
        {"/etc/shadow", {}, "'/etc/shadow' is an absolute path; patterns are named relative to the folder '"},
        {"../outside.csv", {}, "'../outside.csv' leads out of the folder"},
        {"p/../../outside.csv", {}, "leads out of the folder"},
        {"link.csv", {}, "'link.csv' leads out of the folder"},
        {"lib.csv", {"--pattern-dir", path("shared")}, ""},
        {"p/good.csv", {"--pattern-dir", path("shared")}, "cannot be read"},
        {"../outside.csv", {"--pattern-dir", path("shared")}, "leads out of the folder '" + path("shared") + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {write("st/stations.csv", pair_with_pattern(c.name))};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Run r = run(args);
        if (c.fault.empty()) {
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(r.out.ends_with("2 stations studied, 2 pairs considered, 2 overlaps\n")) << r.out;
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find(": line 3: pattern: "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.fault), std::string::npos) << r.err;
        }
    }
    // A file in the folder that is no pattern is quoted by a short prefix.
    write("st/p/secret.csv", "root:*:20228:0:99999:7:::" + std::string(500, 'x') + "\n");
    const Run r = run({write("st/stations.csv", pair_with_pattern("p/secret.csv"))});
    EXPECT_NE(r.err.find("secret.csv:1: unknown column 'root:*:20228:0:99999:7::'... (525 bytes)"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("xxxx"), std::string::npos) << r.err;
}

TEST_F(StudyTest, PatternRotationTurnsAStationsPattern) {
    // Q's pattern has its null from 120 to 240 degrees: toward P, due
    // south, until it is turned half round.
    write("null.csv", "azimuth_deg,relative_field\n0,1\n90,1\n120,0\n240,0\n270,1\n");
    const struct {
        std::string rotation;
        int status;
        std::string out;
    } cases[] = {
        {"", 0, "2 stations studied, 2 pairs considered, 0 overlaps\n"},
        {"360", 0, "2 stations studied, 2 pairs considered, 0 overlaps\n"},
        {"180", 1, "2 stations studied, 2 pairs considered, 2 overlaps\n"},
        {"-180", 1, "2 stations studied, 2 pairs considered, 2 overlaps\n"},
    };
    for (const auto& c : cases) {
        const Run r = run({write("s.csv", pair_with_pattern("null.csv", c.rotation))});
        EXPECT_EQ(r.status, c.status) << c.rotation;
        EXPECT_TRUE(r.out.ends_with(c.out)) << c.rotation << "\n" << r.out;
    }
    const Run bad = run({write("s.csv", pair_with_pattern("null.csv", "400"))});
    EXPECT_NE(bad.err.find("line 3: pattern_rotation: '400' is not a rotation of -360 to 360 degrees"),
              std::string::npos)
        << bad.err;
    const Run none = run({write("s.csv", pair_with_pattern("", "90"))});
    EXPECT_NE(none.err.find("line 3: pattern_rotation: turns the station's pattern, and the row names none"),
              std::string::npos)
        << none.err;
}

TEST_F(StudyTest, AnIdOrPatternNameWithAControlCharacterLeavesItsStationOut) {
    const std::string f = write("s.csv",
                                "id,lat,lon,channel,erp_kw,haat_m,pattern\n"
                                "P,40,-90,250,6,100,\n"
                                "X\x1B]0;PWNED\a\x1B[2J,40.9,-90,250,6,100,\n"
                                "Y,40.9,-90,250,6,100,p\x9B.csv\n"
                                "Z,40.9,-90,250,6,100,p\xC2\x9B.csv\n");
    for (const char* format : {"text", "csv", "json"}) {
        const Run r = run({f, "--format", format});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("line 3: id: 'X\\x1B]0;PWNED\\x07\\x1B[2J' holds a control character (\\x1B) (left out)"),
                  std::string::npos)
            << r.err;
        // A byte of another encoding is not a control character: the
        // pattern is looked for, and not found.
        EXPECT_NE(r.err.find("line 4: pattern: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("line 5: pattern: 'p\\xC2\\x9B.csv' holds a control character (\\xC2\\x9B)"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find('\x1B'), std::string::npos);
        EXPECT_EQ(r.err.find('\x1B'), std::string::npos);
    }
}

// Each row is read on its own: a height from terrain belongs to the station
// of its row only, whatever the rows before it gave or refused.
TEST(StationFile, EachStationCarriesItsOwnAntennaHeight) {
    using rarovar::terrain::HeightAbove;
    const std::string text =
        "id,lat,lon,channel,erp_kw,haat_m,agl_m,rcamsl_ft,class\n"
        "A,40,-90,250,6,,30,,\n"
        "B,40,-91,250,6,100,,,\n"
        "C,40,-92,250,6,,,1000,Z\n"  // an antenna height, then a refusal
        "D,40,-93,250,6,,,1000,\n"
        "E,40,-94,250,6,120,,,B\n";
    const rarovar::study::StationFile f =
        rarovar::study::read_station_file(text, {.path = "s.csv", .terrain = true, .pattern_dir = ""});
    ASSERT_EQ(f.stations.size(), 4u);
    const auto& s = f.stations;
    EXPECT_EQ(s[0].id + s[1].id + s[2].id + s[3].id, "ABDE");
    ASSERT_TRUE(s[0].antenna);
    EXPECT_EQ(s[0].antenna->above, HeightAbove::Ground);
    EXPECT_EQ(s[0].antenna->m, 30.0);
    EXPECT_FALSE(s[1].antenna);
    EXPECT_EQ(s[1].haat_m, 100.0);
    ASSERT_TRUE(s[2].antenna);
    EXPECT_EQ(s[2].antenna->above, HeightAbove::SeaLevel);
    EXPECT_DOUBLE_EQ(s[2].antenna->m, 304.8);
    EXPECT_FALSE(s[3].antenna);
    EXPECT_EQ(s[3].haat_m, 120.0);
    ASSERT_EQ(f.left_out.size(), 1u);
    EXPECT_EQ(f.left_out[0].line, 4);
    EXPECT_TRUE(f.left_out[0].reason.starts_with("class: 'Z' is not an FM class")) << f.left_out[0].reason;

    // Without a terrain the same heights are refused, row by row.
    const rarovar::study::StationFile typed =
        rarovar::study::read_station_file(text, {.path = "s.csv", .terrain = false, .pattern_dir = ""});
    ASSERT_EQ(typed.stations.size(), 2u);
    ASSERT_EQ(typed.left_out.size(), 3u);
    EXPECT_EQ(typed.left_out[0].reason, "agl_m: a height above sea level or ground needs --terrain for the HAAT");
    EXPECT_EQ(typed.left_out[2].reason, "rcamsl_ft: a height above sea level or ground needs --terrain for the HAAT");
}

}  // namespace
