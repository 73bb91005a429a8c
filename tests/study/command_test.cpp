// rarovar study as a user runs it: the stations file (CSV or JSON lines),
// rows that cannot be read, the outputs, the exit status, the rules table
// of the README, and the same answer on any number of threads.
#include <nlohmann/json.hpp>
#include <regex>

#include "../support/under_limit.h"
#include "study/rules.h"
#include "study_fixture.h"
#include "tools/stationgen/generate.h"

namespace {

// Two co-channel class A stations 100 km apart (their contours overlap)
// and a third far away on an adjacent channel.
std::string three_stations() {
    // The 100 km must lie between two sums: near enough for each station's protected contour to
    // meet the other's interfering one, yet beyond the point where two 60 dBu contours of about 28
    // km would touch each other.
    const auto [lat, lon] = north_of(40.0, -90.0, 100.0);
    char q[128];
    // Nine decimals of a degree are about 0.1 mm on the ground, so the rounding cannot move the
    // 100.00 km and 0.0 degrees that the tests expect to read back.
    std::snprintf(q, sizeof q, "Q,%.9f,%.9f,250,6,100,A\n", lat, lon);
    return std::string("id,lat,lon,channel,erp_kw,haat_m,class\n") + "P,40,-90,250,6,100,A\n" + q +
           "FAR,30,-100,251,6,100,A\n";
}

// One stations file goes through the three output formats. Status 1 means that overlaps were
// found; it is a result, not an error, which is why standard error must stay empty.
TEST_F(StudyTest, OverlapsAreWrittenAsTextCsvAndJsonWithExitStatusOne) {
    const std::string f = write("stations.csv", three_stations());
    const Run text = run({f});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "");
    // The pattern pins the order of the leading columns but not their widths, and the rows below
    // leave the area and the depth open, since those come from the curves and not from the input.
    EXPECT_TRUE(std::regex_search(
        text.out, std::regex("^protected_id +interfering_id +protected_channel +interfering_channel +protected_class +"
                             "interfering_class +channel_offset")));
    // Q stands due north of P: the bearing is 0 one way and 180 the other.
    EXPECT_TRUE(
        std::regex_search(text.out, std::regex("\nP +Q +250 +250 +A +A +0 +60 +40 +100.00 +0.0 +[0-9.]+ +[0-9.]+\n")));
    EXPECT_TRUE(std::regex_search(text.out, std::regex("\nQ +P +250 +250 +A +A +0 +60 +40 +100.00 +180.0 ")));
    // A pair is counted once for each direction: P protected from Q and Q protected from P make 2
    // pairs and 2 overlaps out of one couple of stations.
    EXPECT_TRUE(text.out.ends_with("3 stations studied, 2 pairs considered, 2 overlaps\n")) << text.out;

    const Run csv = run({f, "--format", "csv"});
    EXPECT_EQ(csv.status, 1);
    // Header and first row are matched as one string, so this also fixes that P/Q is the first
    // row, with nothing between it and the header.
    EXPECT_TRUE(
        csv.out.starts_with("protected_id,interfering_id,protected_channel,interfering_channel,protected_class,"
                            "interfering_class,channel_offset,protected_dbu,interfering_dbu,distance_km,bearing_deg,"
                            "overlap_km2,deepest_km\nP,Q,250,250,A,A,0,60,40,100.00,0.0,"));
    EXPECT_NE(csv.out.find("\nQ,P,250,250,A,A,0,60,40,100.00,180.0,"), std::string::npos);

    const Run json = run({f, "--format", "json"});
    std::istringstream lines(json.out);
    std::string first;
    std::getline(lines, first);
    // The match must span the whole line, so a key added before, between or after these would fail
    // here. Each direction is one JSON object on a line of its own, with its numbers unquoted.
    EXPECT_TRUE(
        std::regex_match(first, std::regex(R"(\{"protected_id":"P","interfering_id":"Q","protected_channel":250,)"
                                           R"("interfering_channel":250,"protected_class":"A",)"
                                           R"("interfering_class":"A","channel_offset":0,)"
                                           R"("protected_dbu":60.0,"interfering_dbu":40.0,"distance_km":100.0,)"
                                           R"("bearing_deg":0.0,"overlap_km2":[0-9.]+,"deepest_km":[0-9.]+\})")))
        << first;
}

TEST_F(StudyTest, TheTextTablePadsNamesByTheirWidthOnScreenAndEscapesThem) {
    // 東京 is 6 bytes and 4 columns, Zürich 7 bytes and 6 columns; a tab is
    // shown as \t, two columns.
    const auto [lat, lon] = north_of(40.0, -90.0, 100.0);
    char q[128];
    // The \t in this literal is a real tab inside the id, while the two backslashes in the
    // expectations below stand for the escaped form that the table prints.
    std::snprintf(q, sizeof q, "Zürich\tFM,%.9f,%.9f,250,6,100\n", lat, lon);
    const Run r = run({write("s.csv", std::string("id,lat,lon,channel,erp_kw,haat_m\n東京,40,-90,250,6,100\n") + q)});
    std::istringstream lines(r.out);
    std::string header, first, second;
    std::getline(lines, header), std::getline(lines, first), std::getline(lines, second);
    // Numbers are aligned right under their header: protected_channel is 17 characters wide, so
    // 250 comes after 14 spaces.
    const std::string channel = std::string(14, ' ') + "250";
    // Each id column is as wide as its header, plus two spaces. Under protected_id (12) the 4
    // columns of 東京 need 10 more to make 14; under interfering_id (14) the 10 columns of the other
    // name need 6 to make 16. Padding counted in bytes would shift the channel.
    EXPECT_TRUE(first.starts_with("東京" + std::string(10, ' ') + "Zürich\\tFM" + std::string(6, ' ') + channel))
        << r.out;
    EXPECT_TRUE(second.starts_with("Zürich\\tFM" + std::string(4, ' ') + "東京" + std::string(12, ' ') + channel))
        << r.out;
    // CSV carries the tab as it was read.
    EXPECT_NE(run({path("s.csv"), "--format", "csv"}).out.find("\n東京,Zürich\tFM,250,"), std::string::npos);
}

// With no distance between the stations a bearing has no meaning, and each format has its own way
// to say so: a dash in the text table, an empty field in CSV, null in JSON. Printing 0.0 would
// read as due north.
TEST_F(StudyTest, TwoStationsAtOnePointHaveNoBearing) {
    const std::string f = write("s.csv", "id,lat,lon,channel,erp_kw,haat_m\nP,40,-90,250,6,100\nQ,40,-90,251,6,100\n");
    EXPECT_NE(run({f}).out.find(" 0.00            -  "), std::string::npos) << run({f}).out;
    // The 54 belongs to the offset of one channel: the interfering field is 6 dB below the
    // protected 60 dBu, where co-channel stations get 40.
    EXPECT_NE(run({f, "--format", "csv"}).out.find("\nP,Q,250,251,A,A,1,60,54,0.00,,"), std::string::npos);
    EXPECT_NE(run({f, "--format", "json"}).out.find(R"("distance_km":0.0,"bearing_deg":null,)"), std::string::npos);
}

TEST_F(StudyTest, NoOverlapIsExitStatusZeroAndAllListsThePairsWithinReach) {
    // At 1.1 degrees of latitude, about 122 km, Q is beyond the reach of P's contours in both
    // directions, so the pair is dropped before any geometry and is not even counted as
    // considered.
    const std::string f = write("stations.csv",
                                "id,lat,lon,channel,erp_kw,haat_m\nP,40,-90,250,6,100\n"
                                "Q,41.1,-90,250,6,100\n");
    const Run r = run({f});
    EXPECT_EQ(r.status, 0);
    // The whole output is compared: with no row to show, the text format prints the summary alone,
    // without the table's header.
    EXPECT_EQ(r.out, "2 stations studied, 0 pairs considered, 0 overlaps\n");
    // Q, 100 km north of P, turns a null toward it: their contours reach
    // far enough to meet, but do not.
    write("null.csv", "azimuth_deg,relative_field\n0,1\n90,1\n120,0\n240,0\n270,1\n");
    // From Q, P lies at 180 degrees, in the middle of the zero field from 120 to 240. The null
    // shrinks both of Q's contours on that side, so neither direction overlaps. P's empty pattern
    // field is accepted and leaves it without a pattern.
    const std::string g = write("near.csv",
                                "id,lat,lon,channel,erp_kw,haat_m,pattern\nP,40,-90,250,6,100,\n"
                                "Q,40.9,-90,250,6,100,null.csv\n");
    EXPECT_EQ(run({g}).status, 0);
    // The option adds rows, not overlaps: a pair within reach whose contours miss each other is
    // listed with area and depth 0.00, and the status stays 0 because it follows the overlaps and
    // not the rows.
    const Run all = run({g, "--all", "--format", "csv"});
    EXPECT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("\nP,Q,250,250,A,A,0,60,40,99.94,0.0,0.00,0.00\n"), std::string::npos) << all.out;
}

TEST_F(StudyTest, BadRowsAreNamedWithTheirLineAndLeftOutTheRestStudied) {
    write("patterns/good.csv", "azimuth_deg,relative_field\n0,1\n180,1\n");
    const std::string f = write("stations.csv",
                                "id,lat,lon,channel,erp_kw,haat_m,class,pattern\n"
                                "P,40,-90,250,6,100,A,\n"
                                "TV,40,-90,12,6,100,A,\n"
                                "X,40,-90,250,6,100,D,\n"
                                "P,40.1,-90,250,6,100,A,\n"
                                "N,north,-90,250,6,100,A,\n"
                                "E,40,-90,250,-6,100,A,\n"
                                "H,40,-90,250,6,,A,\n"
                                "S,40,-90,250,6,100\n"
                                "M,40,-90,250,6,100,A,patterns/missing.csv\n"
                                "Q,40.9,-90,250,6,100,a,patterns/good.csv\n");
    const Run r = run({f});
    // Rows left out outrank the result: the status is 2 although the remaining stations do
    // overlap, which alone would give 1.
    EXPECT_EQ(r.status, 2);
    const std::string at = "rarovar study: " + f + ": ";
    // The messages are searched for one by one, so their order is not tested. Of a repeated id the
    // later row is dropped, and the message points back to the line of the first. For haat_m and
    // pattern just the line and the column are pinned here.
    for (const char* line :
         {"line 3: channel: TV channel 12: a study follows the FM protection rules",
          "line 4: class: 'D' is not an FM class (A, B1, B, C3, C2, C1, C0, C)",
          "line 5: id: 'P' is already the station on line 2",
          "line 6: lat: 'north' is not a latitude from -90 to 90 (decimal degrees such as 40.7484, or 40-44-54.4N)",
          "line 7: erp_kw: the ERP must be greater than 0 kW",
          "line 8: haat_m: ", "line 9: row: 6 fields where the header has 8", "line 10: pattern: "})
        EXPECT_NE(r.err.find(at + line), std::string::npos) << line << "\n" << r.err;
    EXPECT_NE(r.err.find("missing.csv"), std::string::npos);
    EXPECT_NE(r.err.find("rarovar study: 8 rows left out\n"), std::string::npos) << r.err;
    // P and Q are studied all the same, and overlap.
    EXPECT_TRUE(r.out.ends_with("2 stations studied, 2 pairs considered, 2 overlaps\n")) << r.out;
}

// This calls the check directly, without a stations file. It compares the reach of a station's 60
// dBu contour with that of the class reference facilities, and its ERP with the maximum allowed at
// its HAAT.
TEST(StudyRules, AStationBeyondItsClassIsNamedWithTheClassItMatches) {
    using rarovar::study::facility_warning;
    // The result is dereferenced unchecked, so a name added to the table below must be one that
    // class_index knows.
    const auto cls = [](const char* name) { return *rarovar::study::class_index(name); };
    // Every reference facility is within its own class.
    for (const auto& c : rarovar::study::station_classes())
        EXPECT_EQ(facility_warning(cls(c.name.data()), c.max_erp_kw, c.reference_haat_m, 250), std::nullopt) << c.name;
    // The says text is searched for inside the warning, so a row may quote only the part it is
    // about. The 10 kW row shows that ERP alone can trigger a warning: at 30 m its contour of
    // 18.17 km is well within 28.29 km, but 10 kW is above 6.
    struct Case {
        const char* cls;
        double erp_kw, haat_m;
        const char* says;  // empty: no warning
    } cases[] = {
        {"A", 3.0, 60.0, ""},  // lower and weaker than the class may be
        {"A", 60.0, 100.0,
         "matches the reference facility of class B or C2 (52.17 km), not that of class A (28.29 km)"},
        {"C", 100.0, 1200.0, "reaches beyond the reference facility of every class (class C, 91.82 km)"},
        {"A", 10.0, 30.0,
         "above the class's maximum ERP at that HAAT, 6 kW; its 60 dBu F(50,50) contour (18.17 "
         "km) stays within class A's (28.29 km)"},
        // Taller than the reference: the ERP that keeps the same contour,
        // 2.765 kW at 150 m, and just above it.
        {"A", 2.76, 150.0, ""},
        {"A", 2.8, 150.0, "above the class's maximum ERP at that HAAT, 2.765 kW"},
        {"B1", 50.0, 100.0, "class B or C2"},
    };
    for (const Case& c : cases) {
        const auto w = facility_warning(cls(c.cls), c.erp_kw, c.haat_m, 250);
        // An empty says is recognised by its terminating zero and demands no warning at all. The
        // middle branch keeps an absent warning from being dereferenced in the last one; it
        // records the failure and lets the remaining cases run.
        if (*c.says == 0) EXPECT_EQ(w, std::nullopt) << c.cls << " " << c.erp_kw;
        else if (!w) ADD_FAILURE() << c.cls << " " << c.erp_kw << " kW at " << c.haat_m << " m: no warning";
        else EXPECT_NE(w->find(c.says), std::string::npos) << *w;
    }
}

TEST_F(StudyTest, WarningsNameTheLineAndLeaveTheStatusAsItIs) {
    // Power goes with the square of the field, so a greatest field of 0.9 gives 0.9 * 0.9 = 0.81,
    // the 81 % in the expected warning.
    write("weak.csv", "azimuth_deg,relative_field\n0,0.9\n180,0.5\n");
    // No two of these stations can interact: P and BIG are over 1,000 km apart, and Q's channel
    // 260 is nine or more away from the others. With no overlap, the status shows whether warnings
    // alone would change it.
    const std::string f = write("stations.csv",
                                "id,lat,lon,channel,erp_kw,haat_m,class,pattern\nP,40,-90,250,6,100,A,weak.csv\n"
                                "BIG,30,-100,251,60,100,A,\nQ,35,-100,260,6,100,A,weak.csv\n");
    const Run r = run({f});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "3 stations studied, 0 pairs considered, 0 overlaps\n");
    EXPECT_EQ(r.err,
              "rarovar study: " + f +
                  ": line 2: warning: pattern weak.csv: the greatest relative field is 0.9 (at 0 degrees), not 1: "
                  "taken as given, with the ERP as the ERP where the field would be 1, so the strongest azimuth gets "
                  "81 % of it; the pattern is not rescaled\n"
                  "rarovar study: " +
                  f +
                  ": line 3: warning: station BIG: class A: 60 kW at 100 m HAAT is above the class's maximum ERP at "
                  "that HAAT, 6 kW; its 60 dBu F(50,50) contour (46.28 km) matches the reference facility of class "
                  "B or C2 (52.17 km), not that of class A (28.29 km)\n");
}

TEST_F(StudyTest, AHeaderWithoutAColumnTheStudyNeedsIsRefusedWhole) {
    // The first four headers each lack one needed column: id, channel, ERP and HAAT. The last has
    // them all but repeats channel, which leaves it unclear which one counts. No rows follow, so
    // the error can come from the header alone.
    for (const char* header : {"lat,lon,channel,erp_kw,haat_m", "id,lat,lon,erp_kw,haat_m", "id,lat,lon,channel,haat_m",
                               "id,lat,lon,channel,erp_kw", "id,lat,lon,channel,channel,erp_kw,haat_m"}) {
        SCOPED_TRACE(header);
        const Run r = run({write("s.csv", std::string(header) + "\n")});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("rarovar study: " + path("s.csv") + ": header: ")) << r.err;
    }
    EXPECT_EQ(run({path("none.csv")}).status, 2);
    EXPECT_EQ(run({dir_.string()}).err, "rarovar study: " + dir_.string() + ": is a directory\n");
    // Here the stations are good and the option is out of range: channel offsets are studied up to
    // 3, two radials cannot enclose an area, and no work is done by zero threads.
    EXPECT_EQ(run({write("s.csv", three_stations()), "--channels", "4"}).status, 2);
    EXPECT_EQ(run({write("s.csv", three_stations()), "--radials", "2"}).status, 2);
    EXPECT_EQ(run({write("s.csv", three_stations()), "--threads", "0"}).status, 2);
}

TEST_F(StudyTest, JsonLinesMhzDbkAndFeetGiveWhatTheCsvGives) {
    // The CSV names Q's channel by MHz too: both give the MHz columns.
    const auto [qlat, qlon] = north_of(40.0, -90.0, 100.0);
    char q_row[128];
    // The channel field is left empty and 97.9 MHz stands in for it. FM channels are 0.2 MHz apart
    // with channel 200 at 87.9, so 97.9 is channel 200 + 10.0 / 0.2 = 250, the same as P's.
    std::snprintf(q_row, sizeof q_row, "Q,%.9f,%.9f,,97.9,6,100,A\n", qlat, qlon);
    const std::string csv = write("s.csv", std::string("id,lat,lon,channel,mhz,erp_kw,haat_m,class\n") +
                                               "P,40,-90,250,,6,100,A\n" + q_row + "FAR,30,-100,251,,6,100,A\n");
    const auto [lat, lon] = north_of(40.0, -90.0, 100.0);
    char q[160];
    // The same station in other units: 10 * log10(6) = 7.7815 dBk is 6 kW, and 328.084 ft * 0.3048
    // is 100 m. The digits are many so that the converted values print as the CSV's do. The
    // longitude is a quoted string on purpose, to show that a number may come that way.
    std::snprintf(q, sizeof q,
                  R"({"id":"Q","lat":%.9f,"lon":"%.9f","mhz":97.9,"erp_dbk":7.781512504,"haat_ft":328.08398950131})",
                  lat, lon);
    // A key of its own with an object or an array is ignored as any other
    // column is; under a station's key it is refused.
    const std::string jsonl =
        write("s.jsonl", std::string(R"({"id":"P","lat":40,"lon":-90,"channel":250,)") +
                             R"("erp_kw":6,"haat_m":100,"class":"A","notes":{"by":["x"]}})" + "\n" + q + "\n\n" +
                             R"({"id":"FAR","lat":30,"lon":-100,"channel":251,"erp_kw":6,)" + R"("haat_m":100})" +
                             "\n" + "[1,2]\n" + R"({"id":"X","lat":[40],"lon":-90,"channel":250,"erp_kw":6,)" +
                             R"("haat_m":100})" + "\n");
    const Run a = run({csv, "--format", "csv"});
    const Run b = run({jsonl, "--format", "csv"});
    EXPECT_EQ(a.err, "");
    EXPECT_NE(a.out.find("interfering_channel,protected_mhz,interfering_mhz,protected_class,"), std::string::npos);
    EXPECT_NE(a.out.find("\nP,Q,250,250,97.9,97.9,A,A,0,"), std::string::npos) << a.out;
    // The good rows must give the same bytes from either format, even though the JSON lines also
    // hold two bad ones. Those change the status and standard error only.
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(b.status, 2);
    EXPECT_NE(b.err.find(": line 5: row: not a JSON object"), std::string::npos) << b.err;
    EXPECT_NE(b.err.find(": line 6: lat: an object or an array is not a value of lat"), std::string::npos) << b.err;
    EXPECT_NE(b.err.find("2 rows left out"), std::string::npos) << b.err;
    // On standard input, told from CSV by its first character.
    std::ifstream in(jsonl);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(run({"-", "--format", "csv"}, text.str()).out, a.out);
}

TEST_F(StudyTest, OneThreadAndEightGiveTheSameOutput) {
    rarovar::stationgen::GenOptions g;
    g.count = 1200;
    g.seed = 11;
    g.allocate = false;  // channels at random: many overlaps
    g.directional = 0.3;
    const auto stations = rarovar::stationgen::generate(g);
    // The pattern files must exist under the same prefix "p" that stations_csv is given below.
    // Without them the directional stations would be left out as bad rows, and the check for an
    // empty standard error would fail.
    for (int k = 0; k < rarovar::stationgen::PATTERNS; ++k)
        write(rarovar::stationgen::pattern_file_name("p", k), rarovar::stationgen::pattern_csv(k));
    const std::string f = write("stations.csv", rarovar::stationgen::stations_csv(stations, "p"));
    // With --all the rows include pairs that do not overlap, so there are more of them whose order
    // could depend on which thread finished first.
    const Run one = run({f, "--threads", "1", "--all", "--format", "csv"});
    const Run eight = run({f, "--threads", "8", "--all", "--format", "csv"});
    EXPECT_EQ(one.err, "");
    // This guards against an empty comparison: two runs that found nothing would also be equal.
    EXPECT_GT(std::count(one.out.begin(), one.out.end(), '\n'), 100);
    // Equality of the whole text covers the order of the rows and the last digit of each number,
    // not just the set of pairs.
    EXPECT_EQ(one.out, eight.out);
    EXPECT_EQ(one.status, eight.status);
}

// Stations piled at one site give every pair within reach: the study says
// so, as the spread file above does not.
TEST_F(StudyTest, StationsPiledAtOneSiteAreNamedAsTheCostTheyAre) {
    std::string rows = "id,lat,lon,channel,erp_kw,haat_m\n";
    for (int i = 0; i < 120; ++i) {
        // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on a
        // literal added to a temporary string.
        rows += 'S';
        rows += std::to_string(i);
        rows += ",40,-90,";
        // Channels alternate between 250 and 251, so any two stations are at most one channel
        // apart and no pair is excluded by its offset.
        rows += std::to_string(250 + i % 2);
        rows += ",6,100\n";
    }
    const Run r = run({write("pile.csv", rows), "--format", "csv"});
    EXPECT_EQ(r.status, 1);
    // Each of the 120 stations is protected from the 119 others, 14280 rows, and one more line is
    // the header. No --all is given, so every one of them is a true overlap.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 + 120 * 119);
    EXPECT_EQ(r.err,
              "rarovar study: " + path("pile.csv") +
                  ": warning: 120 stations give 14280 directions within reach, 119 a station, where stations spread "
                  "over a map give a few (14280 of them between stations at one site): are stations "
                  "repeated?\n");
}

// Under a limit on the address space the study says what ran out: the
// threads it could not start, or the memory itself.
TEST_F(StudyTest, WhatRanOutIsNamed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limits leave";
#else
    rarovar::stationgen::GenOptions g;
    g.count = 2000;
    g.seed = 5;
    g.allocate = false;
    const std::string f =
        write("stations.csv", rarovar::stationgen::stations_csv(rarovar::stationgen::generate(g), "p"));
    // Runs the study with the given megabytes of address space to spare and hands back its
    // standard error. The shift by 20 turns megabytes into bytes, so 200 becomes 209,715,200.
    // Running out must end in status 2 with a message, not in a crash.
    const auto under_limit = [&](rlim_t headroom_mb, std::vector<std::string> args) {
        const test_support::ChildRun r = test_support::under_limit(RLIMIT_AS, headroom_mb << 20, [&] {
            const Run run_ = run(args);
            return std::pair(run_.status, run_.err);
        });
        EXPECT_EQ(r.status, 2) << r.err;
        return r.err;
    };
    // Each thread reserves address space for its stack, commonly 8 MB on Linux, so 125 would need
    // about 1,000 MB where 200 are left. The message counts 125 and not the 1024 asked for, and
    // how many did start depends on the machine, hence the pattern.
    const std::string threads = under_limit(200, {f, "--threads", "1024"});
    EXPECT_TRUE(
        std::regex_search(threads, std::regex("^rarovar study: --threads 1024: only [0-9]+ of 125 threads could "
                                              "be started \\(Resource temporarily unavailable\\): give fewer\n$")))
        << threads;
    // One thread leaves memory as the thing to run out. A single double for each of 36000 radials
    // of 2000 stations is already 576 MB, against 4 MB to spare.
    const std::string memory = under_limit(4, {f, "--threads", "1", "--radials", "36000"});
    EXPECT_EQ(memory,
              "rarovar study: " + f + ": out of memory while building the contours and overlaps of 2000 stations\n");
#endif
}

TEST_F(StudyTest, TheReadmeRulesTableIsTheCodesTable) {
    std::ifstream in(std::string(SOURCE_DIR) + "/README.md");
    std::ostringstream s;
    s << in.rdbuf();
    const std::string readme = s.str();
    const std::string table = rarovar::study::rules_markdown();
    // If the README cannot be read the text is empty and this fails rather than passing unnoticed.
    // The failure prints the table as the code gives it, ready to be put into the README.
    EXPECT_NE(readme.find("\n" + table + "\n"), std::string::npos) << "README.md should hold\n" << table;
    EXPECT_EQ(run({"--rules"}).out, table);
}

}  // namespace

namespace {

TEST_F(StudyTest, StandardInputAndTheChannelsOption) {
    // P and Q co-channel 100 km apart; R one channel above P, 50 km east.
    const auto [lat, lon] = north_of(40.0, -90.0, 100.0);
    char q[96];
    std::snprintf(q, sizeof q, "Q,%.9f,%.9f,250,6,100\n", lat, lon);
    // The rows reach the study as text on standard input, under the name "-", so this test writes
    // no file.
    const std::string text =
        std::string("id,lat,lon,channel,erp_kw,haat_m\nP,40,-90,250,6,100\n") + q + "R,40,-89.41,251,6,100\n";
    const Run all = run({"-", "--format", "csv"}, text);
    EXPECT_EQ(all.status, 1);
    EXPECT_NE(all.out.find("\nP,R,250,251,A,A,1,60,54,"), std::string::npos) << all.out;
    // Co-channel only: the lines of P and Q, not those of R.
    std::string co_channel;
    // The expected output is made from the full run by dropping R's lines, whether R is the
    // interfering station (",R,") or the protected one ("R," at the start). Narrowing the channels
    // must therefore remove rows without altering those that stay.
    std::istringstream lines(all.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find(",R,") == std::string::npos && !line.starts_with("R,")) co_channel += line + "\n";
    // The header, P/Q and Q/P remain. Without this count, a filter that dropped too much could go
    // unnoticed.
    EXPECT_EQ(std::count(co_channel.begin(), co_channel.end(), '\n'), 3);
    for (const char* co : {"0", "±0", "+-0"})
        EXPECT_EQ(run({"-", "--format", "csv", "--channels", co}, text).out, co_channel) << co;
}

}  // namespace

// The places inside each overlap: of a fixture of places written by the
// test, one inside P's protected contour on the side toward Q (inside the
// overlap P/Q), one inside it on the far side (in no overlap).
TEST_F(StudyTest, PlacesInsideEachOverlapInEveryFormat) {
    // The places are set from the engine's own radius of P's protected contour, about 28.29 km,
    // and not from fixed coordinates, so they keep their position relative to the contour.
    const rarovar::Answer rho = rarovar::distance_to({6.0, 100.0, 250}, rarovar::Curve::F50_50, 60.0);
    ASSERT_TRUE(rho.answered);
    const auto [n_lat, n_lon] = north_of(40.0, -90.0, 0.9 * rho.value);
    char list[256];
    // The fields are separated by tabs: country, state, population, latitude, longitude, name.
    // North Town is 0.9 of the radius north of P, about 25.5 km; South Town is half the radius
    // south, about 14 km, taking 111 km to a degree of latitude.
    std::snprintf(list, sizeof list, "US\tIL\t3000\t%.9f\t%.9f\tNorth Town\nUS\tIL\t7000\t%.9f\t-90\tSouth Town\n",
                  n_lat, n_lon, 40.0 - 0.5 * rho.value / 111.0);
    const std::string f = write("stations.csv", three_stations());
    const std::string p = write("places.txt", list);

    const Run json = run({f, "--places", "--places-file", p, "--format", "json"});
    EXPECT_EQ(json.status, 1) << json.err;
    std::istringstream lines(json.out);
    std::string line;
    std::vector<nlohmann::json> rows;
    while (std::getline(lines, line)) rows.push_back(nlohmann::json::parse(line));
    // Rows are indexed below, so a wrong count must end the test here.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["protected_id"], "P");
    // South Town's 7000 must not be counted: it is inside P's protected contour, but Q's
    // interfering contour does not reach it.
    EXPECT_EQ(rows[0]["population"], 3000);
    ASSERT_EQ(rows[0]["places"].size(), 1u);
    EXPECT_EQ(rows[0]["places"][0]["name"], "North Town");
    // Distance and bearing are taken from the protected station. Measured from Q, the town would
    // be about 74.5 km away at 180 degrees.
    EXPECT_NEAR(double(rows[0]["places"][0]["distance_km"]), 0.9 * rho.value, 0.01);
    EXPECT_NEAR(double(rows[0]["places"][0]["bearing_deg"]), 0.0, 0.1);
    // The direction matters for places too: North Town is far outside Q's own protected contour,
    // so the overlap Q/P holds nobody.
    EXPECT_EQ(rows[1]["population"], 0);
    EXPECT_TRUE(rows[1]["places"].empty());

    const Run text = run({f, "--places", "--places-file", p});
    EXPECT_NE(text.out.find("not census blocks):\nP / Q: 1 place, population 3000: North Town, IL (3000)\n"
                            "Q / P: 0 places, population 0\n"),
              std::string::npos)
        << text.out;
    const Run csv = run({f, "--places", "--places-file", p, "--format", "csv"});
    EXPECT_NE(csv.out.find(",deepest_km,places_population,places\nP,Q,"), std::string::npos) << csv.out;
    // The list of places is quoted because the comma between town and state would otherwise split
    // it into two fields.
    EXPECT_NE(csv.out.find(",3000,\"North Town, IL (3000)\"\n"), std::string::npos) << csv.out;

    EXPECT_EQ(run({f, "--places-file", p}).status, 2);  // without --places
}
