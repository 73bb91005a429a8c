// `rarovar contour` end to end: the two TV licensing exhibits, radials with
// no distance, the table formats, and the faults that end a run with status
// 2 and no output file.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/rarovar.h"
#include "temp_dir.h"

namespace {

// Two licensing exhibits: for each of 8 radials (0, 45, ... 315 degrees)
// the ERP toward it, the HAAT along it and the published distance to the
// F(50,90) contour, computed from the curves with no terrain correction.
struct ExhibitRadial {
    double erp_kw, haat_m, km;
};
// A radial may miss its published distance by the larger of the relative tolerance times that
// distance and the least tolerance in km.
struct Exhibit {
    int channel;
    double field_dbu;
    ExhibitRadial radial[8];
    double relative_tolerance, least_tolerance_km;
};
// High VHF, 10 kW on every radial, the 36 dBu contour (published to 1 m; met
// within 0.5 %).
const Exhibit CHANNEL_9 = {9,
                           36.0,
                           {{10, 312.3, 93.207},
                            {10, 286.0, 91.712},
                            {10, 269.4, 91.050},
                            {10, 222.9, 88.272},
                            {10, 220.1, 88.057},
                            {10, 235.1, 89.177},
                            {10, 285.8, 91.704},
                            {10, 297.3, 92.246}},
                           0.005,
                           0.0};
// UHF, a directional antenna, the 48.8 dBu contour (published to 0.1 km; met
// within 1 %, or 0.3 km where that is larger).
const Exhibit CHANNEL_15 = {15,
                            48.8,
                            {{0.160, 354.8, 35.3},
                             {0.092, 277.2, 29.7},
                             {0.069, 212.1, 25.2},
                             {0.639, 298.0, 40.9},
                             {1.90, 375.2, 50.7},
                             {0.639, 375.3, 44.4},
                             {0.069, 371.8, 30.9},
                             {0.092, 344.6, 31.8}},
                            0.01,
                            0.3};

// A result as the tables write it: the shortest text of its single-precision
// value.
std::string json_number(double v) {
    char buf[32];
    // The cast to float comes first, so to_chars writes the shortest digits that give back that
    // float, not those of the double.
    const auto r = std::to_chars(buf, buf + sizeof buf, float(v));
    std::string s(buf, r.ptr);
    // A whole number gets ".0", so 3 is written "3.0". Text that already has a point or an
    // exponent is left as it is.
    return s.find_first_of(".e") == std::string::npos ? s + ".0" : s;
}

// The fixture for the command's tests. Its helpers turn an Exhibit into a HAAT file, run the
// command on it and compare the distances, radial by radial, with the published figures or with
// the engine's own answers.
class Command : public TempDir {
protected:
    // The exhibit as a HAAT file with per-radial ERP, through the command;
    // the distances of the CSV table.
    std::vector<double> exhibit_distances(const Exhibit& e) {
        // The rows are 45 degrees apart and the run asks for 8 radials, so each radial falls on a
        // row and no value is interpolated. to_string writes six decimals, which keeps ERPs as
        // small as 0.069 kW exact.
        std::string csv = "azimuth_deg,haat_m,erp_kw\n";
        for (int i = 0; i < 8; ++i)
            csv += std::to_string(45 * i) + "," + std::to_string(e.radial[i].haat_m) + "," +
                   std::to_string(e.radial[i].erp_kw) + "\n";
        const Run r = run({"--lat", "40", "--lon", "-100", "--channel", std::to_string(e.channel), "--curve", "50,90",
                           "--field", std::to_string(e.field_dbu), "--haat-file", write("exhibit.csv", csv),
                           "--radials", "8", "--format", "json"});
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one, so the checks here are EXPECTs and the code after them must cope with a failed run.
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<double> km;
        std::istringstream lines(r.out);
        // The JSON table holds one object per line, in radial order. A null distance would throw
        // here, as it does not convert to a double.
        for (std::string line; std::getline(lines, line);) km.push_back(nlohmann::json::parse(line)["distance_km"]);
        EXPECT_EQ(km.size(), 8u);
        // The callers index 0 to 7 without a check. If the run gave fewer lines, the missing
        // distances become 0, and the comparisons fail instead of reading past the end.
        km.resize(8);
        return km;
    }

    void expect_published(const Exhibit& e) {
        const std::vector<double> km = exhibit_distances(e);
        for (int i = 0; i < 8; ++i) {
            const double published = e.radial[i].km;
            // For channel 15, the radial at 25.2 km has 1 % = 0.252 km, so 0.3 km applies; the one
            // at 50.7 km gets 0.507 km. For channel 9 the least tolerance is 0, so 0.5 % always
            // decides.
            const double tolerance = std::max(e.relative_tolerance * published, e.least_tolerance_km);
            EXPECT_NEAR(km[i], published, tolerance) << "channel " << e.channel << ", radial " << 45 * i;
        }
    }

    // The command gives, radial by radial, what the engine gives.
    void expect_engine(const Exhibit& e) {
        const std::vector<double> km = exhibit_distances(e);
        for (int i = 0; i < 8; ++i) {
            const rarovar::Answer a = rarovar::distance_to({e.radial[i].erp_kw, e.radial[i].haat_m, e.channel},
                                                           rarovar::Curve::F50_90, e.field_dbu);
            // The table holds single-precision values, so both sides are brought to float; the
            // comparison can then be exact, with no tolerance.
            EXPECT_EQ(float(km[i]), float(a.value)) << "channel " << e.channel << ", radial " << 45 * i;
        }
    }
};

TEST_F(Command, ExhibitsRadialByRadialAsTheEngineGivesThem) {
    expect_engine(CHANNEL_9);
    expect_engine(CHANNEL_15);
}

TEST_F(Command, Channel9ExhibitIsMetWithinHalfAPercent) { expect_published(CHANNEL_9); }
TEST_F(Command, Channel15ExhibitIsMetWithinOnePercentOrThreeTenthsOfAKm) { expect_published(CHANNEL_15); }

TEST_F(Command, ARadialWithNoDistanceIsInTheTableAndLeftOutOfTheContour) {
    // 100 kW at 1600 m toward 90 degrees reaches -10 dBu only beyond 500 km,
    // the end of the search; 1 kW elsewhere within the F(50,50) curves; 120
    // dBu is reached in free space.
    write("h.csv", "0,100,1\n90,1600,100\n180,100,1\n270,100,1\n");
    // The three columns of the file, which has no header, are azimuth, HAAT and ERP. As it gives
    // the ERP, the run has neither --erp nor --haat.
    const Run far =
        run({"--lat", "45", "--lon", "7", "--channel", "265", "--curve", "50,50", "--field", "-10", "--haat-file",
             path("h.csv"), "--radials", "4", "--format", "csv", "--geojson", path("c.geojson")});
    // Status 1 marks a run that did its work but lacks a distance on some radial: the table and
    // the map file are still written, unlike with status 2.
    EXPECT_EQ(far.status, 1);
    const rarovar::Answer one_kw = rarovar::distance_to({1.0, 100.0, 265}, rarovar::Curve::F50_50, -10.0);
    // The expected rows end in code 0 and an empty message, which fits only an answer taken from
    // the curves. If the engine answered otherwise, the rest of the test would compare against the
    // wrong text, so it stops here.
    ASSERT_EQ(one_kw.code, rarovar::Code::CURVES);
    const std::string answered =
        "1.0,100.0," + json_number(one_kw.value) + "," + json_number(rarovar::mi_from_km(one_kw.value)) + ",0,\n";
    // The radial without a distance keeps its row: both distance columns are empty, and the code
    // and message say why.
    EXPECT_EQ(far.out,
              "azimuth_deg,erp_kw,haat_m,distance_km,distance_mi,code,message\n"
              "0.0," +
                  answered +
                  "90.0,100.0,1600.0,,,2,distance exceeds the greatest value on the curves\n"
                  "180.0," +
                  answered + "270.0," + answered);
    EXPECT_EQ(far.err,
              "rarovar contour: warning: no distance on 1 radial (distance exceeds the greatest value on the "
              "curves), left out of the contour: 90\n");
    // Four radials less the one at 90 degrees leave three vertices, and a GeoJSON ring repeats its
    // first point at the end, which makes 4. The azimuth left out is recorded in the properties,
    // so the gap can be known from the map file alone.
    const nlohmann::json doc = nlohmann::json::parse(read(path("c.geojson")));
    EXPECT_EQ(doc["features"][0]["geometry"]["coordinates"][0].size(), 4u) << "3 vertices, closed";
    EXPECT_EQ(doc["features"][0]["properties"]["azimuths_left_out_deg"], nlohmann::json::array({90.0}));

    // Free space still gives a distance, so a code of 1 does not change the status from 0. The
    // text table explains the code in a line of its own.
    const Run near = run({"--lat", "45", "--lon", "7", "--channel", "265", "--curve", "50,50", "--field", "120",
                          "--erp", "1", "--haat", "100", "--radials", "3"});
    EXPECT_EQ(near.status, 0) << near.err;
    EXPECT_NE(near.out.find("     1  free-space equation used to find the requested value\n"), std::string::npos)
        << near.out;
}

TEST_F(Command, FewerThanThreeDistancesMakeNoMapFile) {
    // Two of the three radials have 100 kW at 1600 m, which gives no distance at -10 dBu, so one
    // vertex is left, too few for a polygon.
    write("h.csv", "0,1600,100\n120,100,1\n240,1600,100\n");
    const Run r = run({"--lat", "45", "--lon", "7", "--channel", "265", "--curve", "50,50", "--field", "-10",
                       "--haat-file", path("h.csv"), "--radials", "3", "--svg", path("c.svg")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no map file written"), std::string::npos) << r.err;
    // The folder holds the input file and nothing else: the SVG asked for is not created, not even
    // empty.
    EXPECT_EQ(names(), std::vector<std::string>{"h.csv"});
}

TEST_F(Command, AFileGivenAsDashIsReadFromStandardInput) {
    const std::string haat = "0,150\n120,250\n240,350\n", pattern = "0,1\n120,0.5\n240,0.8\n";
    const std::vector<std::string> station = {"--lat",   "45", "--lon", "7", "--channel", "265",
                                              "--field", "60", "--erp", "6", "--radials", "3"};
    // Each case gives the same data twice, once by file name and once as "-" with the text on
    // standard input. The third case reads the HAAT from its file while the pattern comes from
    // standard input, and uses the files that the first two cases wrote.
    const struct {
        std::vector<std::string> by_file, by_input;
        std::string input;
    } cases[] = {
        {{"--haat-file", write("h.csv", haat)}, {"--haat-file", "-"}, haat},
        {{"--haat", "100", "--pattern", write("p.csv", pattern)}, {"--haat", "100", "--pattern", "-"}, pattern},
        {{"--haat-file", path("h.csv"), "--pattern", path("p.csv")},
         {"--haat-file", path("h.csv"), "--pattern", "-"},
         pattern},
    };
    for (const auto& c : cases) {
        std::vector<std::string> file_args = station, input_args = station;
        file_args.insert(file_args.end(), c.by_file.begin(), c.by_file.end());
        input_args.insert(input_args.end(), c.by_input.begin(), c.by_input.end());
        const Run by_file = run(file_args), by_input = run(input_args, c.input);
        EXPECT_EQ(by_file.status, 0) << by_file.err;
        EXPECT_EQ(by_input.status, 0) << by_input.err;
        // The heading names the source; the radials are the same.
        const size_t rows = by_file.out.find('\n');
        // Both outputs are cut at their first newline, which drops the heading, and everything
        // after it must be equal to the byte.
        EXPECT_EQ(by_input.out.substr(by_input.out.find('\n')), by_file.out.substr(rows)) << by_input.out;
    }
    // Standard input can be read only once, so a second "-" is refused with status 2 and no table.
    // The message names the later option and says what to do instead.
    std::vector<std::string> both = station;
    both.insert(both.end(), {"--haat-file", "-", "--pattern", "-"});
    const Run r = run(both, haat);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "rarovar contour: --pattern: --haat-file already reads standard input (-); give the pattern as a file\n");
    // A bad row read from standard input is named as read from there.
    std::vector<std::string> bad = station;
    bad.insert(bad.end(), {"--haat-file", "-"});
    const Run named = run(bad, "0,150\n120,tall\n240,350\n");
    EXPECT_EQ(named.status, 2);
    // rfind with position 0 finds the text only at the very start, so this tests a prefix. The row
    // with "tall" is the second line, hence the 2.
    EXPECT_EQ(named.err.rfind("rarovar contour: standard input:2: ", 0), 0u) << named.err;
}

TEST_F(Command, TextAndJsonTables) {
    // The station is given in the alternative units. FM channels are 0.2 MHz apart with channel
    // 200 at 87.9 MHz, so 98.1 MHz is 200 + 10.2 / 0.2 = 251. 1 mV/m is 1000 uV/m, or 20
    // log10(1000) = 60 dBu, and 10 dBk is 10^(10/10) = 10 kW. A step of 120 degrees makes three
    // radials.
    const std::vector<std::string> station = {"--lat",   "45",     "--lon",   "7",      "--mhz", "98.1",
                                              "--curve", "50,10",  "--field", "1",      "--mvm", "--erp-dbk",
                                              "10",      "--haat", "150",     "--step", "120"};
    std::vector<std::string> args = station;
    const Run text = run(args);
    EXPECT_EQ(text.status, 0) << text.err;
    // 98.1 MHz is channel 251, 1 mV/m is 60 dBu, 10 dBk is 10 kW.
    const rarovar::Answer a = rarovar::distance_to({10.0, 150.0, 251}, rarovar::Curve::F50_10, 60.0);
    char row[128];
    // The row is built without its azimuth, because ERP, HAAT and distance are the same on all
    // three radials; the expected table puts each azimuth in front of the same text.
    std::snprintf(row, sizeof row, "    10.000     150.0%13.3f%13.3f     0\n", a.value, rarovar::mi_from_km(a.value));
    EXPECT_EQ(text.out,
              "60 dBu F(50,10) contour, channel 251, 10 kW ERP, HAAT 150 m\n"
              "azimuth_deg    erp_kw    haat_m  distance_km  distance_mi  code\n"
              "        0.0" +
                  std::string(row) + "      120.0" + row + "      240.0" + row);
    args.insert(args.end(), {"--format", "json"});
    const Run js = run(args);
    std::istringstream lines(js.out);
    std::string first;
    // The first object is enough here, as the radials differ only in azimuth. It fixes the order
    // of the keys and the number format: whole numbers keep their ".0", and the distances are
    // written in single precision.
    std::getline(lines, first);
    EXPECT_EQ(first, R"({"azimuth_deg":0.0,"erp_kw":10.0,"haat_m":150.0,"distance_km":)" + json_number(a.value) +
                         R"(,"distance_mi":)" + json_number(rarovar::mi_from_km(a.value)) +
                         R"(,"code":0,"message":""})");
}

TEST_F(Command, PatternRotationTurnsTheLobeClockwiseAndTheTitleSaysSo) {
    const std::string pattern = write("p.csv", "0,1\n90,0.5\n180,0.2\n270,0.5\n");
    // No --curve is given, and the title expected below shows F(50,50), so that is the default.
    const Run r = run({"--lat", "45", "--lon", "7", "--channel", "265", "--field", "60", "--erp", "10", "--haat", "100",
                       "--radials", "4", "--pattern", pattern, "--pattern-rotation", "90"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("60 dBu F(50,50) contour, channel 265, 10 kW ERP with " + pattern +
                                  " turned 90 degrees clockwise, HAAT 100 m\n"))
        << r.out;
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::string> erp;
    // The title and the column headings are skipped. In the rows the azimuth takes the first 11
    // characters and the ERP the next 10, which is what substr(11, 10) cuts out.
    std::getline(lines, line), std::getline(lines, line);
    while (std::getline(lines, line)) erp.push_back(line.substr(11, 10));
    // Turned clockwise by 90, the pattern is read at the azimuth less 90, and the power goes with
    // the square of the relative field. Azimuth 0 reads 270: 0.5 squared x 10 kW = 2.5; azimuth 90
    // reads 0: 10; azimuth 180 reads 90: 2.5; azimuth 270 reads 180: 0.2 squared x 10 = 0.4. A
    // turn the other way would swap the 10 and the 0.4.
    EXPECT_EQ(erp, (std::vector<std::string>{"     2.500", "    10.000", "     2.500", "     0.400"}));
}

TEST_F(Command, APatternThatNeverReachesOneIsWarnedOfAndUsedAsItIs) {
    // The pattern file must stay the last argument, since the second run below replaces it through
    // back().
    const std::vector<std::string> args = {
        "--lat",     "40", "--lon",    "-90", "--channel", "250",
        "--field",   "60", "--erp",    "6",   "--haat",    "100",
        "--radials", "4",  "--format", "csv", "--pattern", write("p.csv", "0,0.9\n90,0.5\n180,0.3\n270,0.5\n")};
    const Run r = run(args);
    EXPECT_EQ(r.status, 0);
    // The power share is the square of the field: 0.9 x 0.9 = 0.81, so 81 %. The warning goes to
    // standard error and the status stays 0, which leaves the CSV on standard output fit to be
    // read by a program.
    EXPECT_EQ(r.err, "rarovar contour: warning: " + path("p.csv") +
                         ": the greatest relative field is 0.9 (at 0 degrees), not 1: taken as given, with the ERP as "
                         "the ERP where the field would be 1, so the strongest azimuth gets 81 % of it; the pattern "
                         "is not rescaled\n");
    EXPECT_NE(r.out.find("\n0.0,4.86,100.0,"), std::string::npos) << r.out;  // 6 kW x 0.81, not 6 kW
    // A pattern written to three decimals that rounds to 1 is 1.
    std::vector<std::string> full = args;
    // 0.9996 rounds to 1.000 at three decimals, so it counts as full field and no warning is
    // given.
    full.back() = write("q.csv", "0,0.9996\n90,0.5\n");
    EXPECT_EQ(run(full).err, "");
}

TEST_F(Command, BadInputFilesEndTheRunWithNoOutputFile) {
    write("good.csv", "0,100\n180,120\n");
    // This file stands where the run is told to write its GeoJSON. A failing run must leave it as
    // it was, neither emptied nor replaced.
    write("old.geojson", "the old file\n");
    struct Case {
        const char* haat;     // text of the HAAT file, or null for good.csv
        const char* pattern;  // text of the pattern file, or null for none
        const char* message;
    };
    // In each case exactly one of the two texts is set, and it is the faulty one. The row with an
    // ERP of 1e300 is reported although --erp is also given, so a fault in the file's rows comes
    // before the clash between an ERP column and --erp.
    const Case cases[] = {
        {"0,100\n45,x\n", nullptr, "bad.csv:2: 'x' is not a number in column 'haat_m'\n"},
        {"0,100\n400,100\n", nullptr, "bad.csv:2: azimuth 400 is outside 0 to 360\n"},
        {"0,100\n", nullptr, "bad.csv:1: 1 row, at least 2 are needed\n"},
        {"0,100\n0,100\n", nullptr, "bad.csv:2: azimuth 0 repeats the one on line 1\n"},
        // Values the engine cannot take, which would overflow between rows.
        {"0,-1e308\n180,1e308\n", nullptr, "bad.csv:1: HAAT -1e+308 m is outside -12000 to 12000 m\n"},
        {"0,100,1\n180,100,1e300\n", nullptr, "bad.csv:2: ERP 1e+300 kW is outside 1e-09 to 1e+09 kW\n"},
        {nullptr, "0,1\n90,1.5\n", "bad.csv:2: relative field 1.5 is outside 0 to 1\n"},
        {nullptr, "azimuth_deg\n0\n", "bad.csv:1: missing column 'relative_field'\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--lat",     "45",
                                         "--lon",     "7",
                                         "--channel", "265",
                                         "--curve",   "50,50",
                                         "--field",   "60",
                                         "--erp",     "6",
                                         "--geojson", path("old.geojson"),
                                         "--kml",     path("new.kml"),
                                         "--svg",     path("new.svg")};
        // The faulty text goes into bad.csv whichever kind it is. When it is a pattern, the HAAT
        // comes from good.csv, so that the pattern is the only fault in the run.
        const std::string bad = write("bad.csv", c.haat ? c.haat : c.pattern);
        args.insert(args.end(), {"--haat-file", c.haat ? bad : path("good.csv")});
        if (c.pattern) args.insert(args.end(), {"--pattern", bad});
        const Run r = run(args);
        EXPECT_EQ(r.status, 2) << c.message;
        // Each message starts with the file name, so path() turns it into the full text expected,
        // with the test's folder in front of bad.csv.
        EXPECT_EQ(r.err, "rarovar contour: " + path(c.message));
        EXPECT_EQ(r.out, "");
        // The exact list shows that neither new.kml nor new.svg was made and that no temporary
        // file was left behind.
        EXPECT_EQ(names(), (std::vector<std::string>{"bad.csv", "good.csv", "old.geojson"}));
        EXPECT_EQ(read(path("old.geojson")), "the old file\n");
    }
}

TEST_F(Command, UsageErrorsAreOneLineAndStatus2) {
    write("h.csv", "0,100,1\n180,120,2\n");
    const std::vector<std::string> base = {"--lat", "45",      "--lon", "7",       "--channel",
                                           "265",   "--curve", "50,50", "--field", "60"};
    struct Case {
        std::vector<std::string> args;  // after base, with --erp 6 --haat 100 unless replaced
        const char* message;
    };
    // In these arguments "H" and "S" stand for files in the test's folder and are replaced before
    // the run: H is h.csv, which exists and has an ERP column, and S is s.svg, which is not
    // created. The last case gives S as its pattern, yet the rotation of 400 is what is reported,
    // so options are checked before that file is missed.
    const Case cases[] = {
        {{"--erp", "6", "--haat", "1e400"}, "--haat: out of range: '1e400'"},
        {{"--erp", "six", "--haat", "100"}, "--erp: not a finite number: 'six'"},
        {{"--erp", "0", "--haat", "100"}, "--erp: the ERP must be greater than 0 kW"},
        {{"--erp", "6", "--erp-dbk", "7", "--haat", "100"}, "--erp: give --erp or --erp-dbk, not both"},
        {{"--haat", "100"}, "--erp: give the ERP with --erp KW or --erp-dbk DBK, or an erp_kw column in the HAAT file"},
        {{"--erp", "6"}, "--haat: give the HAAT on every radial with --haat M, or a file of them with --haat-file F"},
        {{"--erp", "6", "--haat", "100", "--haat-file", "H"}, "--haat: give --haat or --haat-file, not both"},
        {{"--erp", "6", "--haat-file", "H"}, "--erp, --erp-dbk and --pattern cannot be given with it"},
        {{"--erp", "6", "--haat", "100", "--radials", "2"}, "--radials: 2 is not a whole number 3 to 36000"},
        {{"--erp", "6", "--haat", "100", "--radials", "8.5"}, "--radials: 8.5 is not a whole number"},
        {{"--erp", "6", "--haat", "100", "--step", "0"}, "--step: 0 is not 0.01 to 120 degrees"},
        {{"--erp", "6", "--haat", "100", "--format", "xml"}, "--format: xml not in {text,csv,json}"},
        {{"--erp", "6", "--haat", "100", "--frobnicate"}, "frobnicate"},
        {{"--haat-file", "H", "--svg", "H"}, "--svg: "},
        {{"--haat-file", "H", "--svg", "H"}, "h.csv is also an input file"},
        {{"--erp", "6", "--haat", "100", "--svg", "S", "--kml", "S"}, "s.svg is also the file of --kml"},
        {{"--erp", "6", "--haat", "100", "--svg", "/"}, "/: not a file name"},
        {{"--erp", "6", "--haat", "100", "--pattern-rotation", "90"},
         "--pattern-rotation: turns the pattern of --pattern; give --pattern too"},
        {{"--erp", "6", "--haat", "100", "--pattern", "S", "--pattern-rotation", "400"},
         "--pattern-rotation: '400' is not a rotation of -360 to 360 degrees"},
    };
    for (const Case& c : cases) {
        // Each case brings its own ERP and HAAT options after the base, or leaves one out where
        // its absence is the fault.
        std::vector<std::string> args = base;
        for (const std::string& a : c.args) args.push_back(a == "H" ? path("h.csv") : a == "S" ? path("s.svg") : a);
        if (std::find(c.args.begin(), c.args.end(), "H") != c.args.end() &&
            std::find(c.args.begin(), c.args.end(), "--haat-file") == c.args.end())
            args.insert(args.end(), {"--haat-file", path("h.csv")});
        const Run r = run(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "");
        // Exactly one newline means one message and no usage text after it, so a script can take
        // standard error as a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("rarovar contour: ", 0), 0u) << r.err;
        // The message is looked for anywhere in the line, as some faults name a file by its full
        // path, which changes with the test's folder.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The station's own options.
    struct Station {
        const char* option;
        const char* value;
        const char* message;
    };
    const Station station[] = {
        {"--lat", "91",
         "--lat: '91' is not a latitude from -90 to 90 (decimal degrees such as 40.7484, or 40-44-54.4N)"},
        {"--lon", "73-59-08.4N",
         "--lon: '73-59-08.4N' is not a longitude from -180 to 180 (decimal degrees such as -73.9857, or 73-59-08.4W)"},
        {"--channel", "100", "--channel: '100' is not a TV channel 2 to 83 or an FM channel 200 to 300"},
        {"--curve", "50,20", "--curve: '50,20' is not a curve (50,50, 50,10 or 50,90)"},
        {"--field", "inf", "--field: not a finite number: 'inf'"},
    };
    for (const Station& s : station) {
        std::vector<std::string> args = base;
        // The value after the named option is overwritten in place, since giving the option a
        // second time would be another fault. Each option in the table has to be present in base;
        // for one that is not, find would return the end and the index would run past the vector.
        args[size_t(std::find(args.begin(), args.end(), s.option) - args.begin()) + 1] = s.value;
        args.insert(args.end(), {"--erp", "6", "--haat", "100"});
        const Run r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind(std::string("rarovar contour: ") + s.message, 0), 0u) << r.err;
    }
    const Run help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Example:"), std::string::npos);
}

TEST_F(Command, AnUnwritableOutputLeavesNoFile) {
    // The folder "missing" does not exist, so the SVG cannot be created. The outputs stand or fall
    // together: the GeoJSON, which could be written, must not remain, and the table is not printed
    // either.
    const Run r = run({"--lat", "45", "--lon", "7", "--channel", "265", "--curve", "50,50", "--field", "60", "--erp",
                       "6", "--haat", "100", "--geojson", path("c.geojson"), "--svg", path("missing/c.svg")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(path("missing/c.svg") + ": cannot be written"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(names().empty()) << "the GeoJSON staged before is removed";
}

}  // namespace

// The places inside a contour: a station with one HAAT and ERP on every
// radial has a contour that is nearly a circle; places written by the test
// at 0.8 and 1.2 times its radius fall inside and outside it.
TEST_F(Command, PlacesInsideTheContourInEveryFormat) {
    const rarovar::Answer a = rarovar::distance_to({10.0, 150.0, 251}, rarovar::Curve::F50_50, 60.0);
    ASSERT_TRUE(a.answered);
    // A degree of latitude is about 111 km, which is close enough to place a town at a fraction of
    // the radius; the distance check below allows 1 % for it.
    const double r_deg = a.value / 111.0;  // along a meridian from latitude 40
    char list[512];
    // The columns, separated by tabs, are country, region, population, latitude, longitude and
    // name. Far City has by far the greatest population, so counting it by mistake could not go
    // unnoticed, and San José lies at the station itself.
    std::snprintf(list, sizeof list,
                  "# a fixture\n"
                  "US\tNM\t5000\t%.6f\t-100\tNorthtown\n"
                  "US\tNM\t20000\t%.6f\t-100\tSouthtown\n"
                  "US\tNM\t900000\t%.6f\t-100\tFar City\n"
                  "US\tNM\t1500\t40\t-100\tSan José\n",
                  40.0 + 0.8 * r_deg, 40.0 - 0.5 * r_deg, 40.0 + 1.2 * r_deg);
    const std::string file = write("places.txt", list);
    std::vector<std::string> args = {"--lat",  "40",  "--lon",   "-100", "--channel", "251", "--curve",         "50,50",
                                     "--field", "60", "--erp",   "10",   "--haat",    "150", "--places", "--places-file", file};

    args.insert(args.end(), {"--format", "json"});
    const Run js = run(args);
    ASSERT_EQ(js.status, 0) << js.err;
    std::istringstream lines(js.out);
    std::string line, last;
    while (std::getline(lines, line)) last = line;
    // The places come as one more JSON object after those of the radials, so the last line is the
    // one to parse.
    const nlohmann::json j = nlohmann::json::parse(last);
    EXPECT_EQ(j["field_dbu"], 60.0);
    // 5000 + 20000 + 1500 = 26500. Far City's 900000 is left out, as it lies at 1.2 times the
    // radius.
    EXPECT_EQ(j["population"], 26500);
    ASSERT_EQ(j["places"].size(), 3u);
    EXPECT_EQ(j["places"][0]["name"], "Southtown");  // largest first
    EXPECT_EQ(j["places"][0]["region"], "NM");
    EXPECT_EQ(j["places"][0]["population"], 20000);
    EXPECT_NEAR(double(j["places"][0]["distance_km"]), 0.5 * a.value, 0.01 * a.value);
    EXPECT_NEAR(double(j["places"][0]["bearing_deg"]), 180.0, 0.1);
    EXPECT_NEAR(double(j["places"][1]["bearing_deg"]), 0.0, 0.1);
    EXPECT_EQ(j["places"][2]["name"], "San José");
    // Only the distance is checked here, as a place at the station's own point has no meaningful
    // bearing.
    EXPECT_EQ(j["places"][2]["distance_km"], 0.0);
    EXPECT_NE(std::string(j["counts"]).find("not census blocks"), std::string::npos);

    // The last two arguments, the option and its value, are taken off again, which brings back the
    // default text format. The later steps change the output in the same way, so whatever was
    // appended last must be what is removed.
    args.resize(args.size() - 2);
    const Run text = run(args);
    EXPECT_NE(text.out.find("Places inside the 60 dBu F(50,50) contour: 3, population 26500 (places of 1,000"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("Far City"), std::string::npos);

    args.insert(args.end(), {"--format", "csv"});
    const Run csv = run(args);
    // The places form a second CSV table with a header of its own. The curve's name holds a comma
    // and is therefore written in quotes.
    EXPECT_NE(csv.out.find("\nfield_dbu,curve,name,region,country,population,distance_km,bearing_deg\n"
                           "60,\"F(50,50)\",Southtown,NM,US,20000,"),
              std::string::npos)
        << csv.out;
    // The total has a row of its own, with the population filled in and the region, country,
    // distance and bearing left empty.
    EXPECT_NE(csv.out.find(",,,26500,,\n"), std::string::npos);

    // On the map: the places inside, and the count in the legend.
    args.resize(args.size() - 2);
    args.insert(args.end(), {"--geojson", path("c.geojson")});
    ASSERT_EQ(run(args).status, 0);
    const std::string geojson = read(path("c.geojson"));
    EXPECT_NE(geojson.find("Southtown"), std::string::npos);
    EXPECT_EQ(geojson.find("Far City"), std::string::npos);

    // A list that does not parse stops the run.
    args.resize(args.size() - 2);
    // With the map option gone, the last argument is again the value of --places-file, and back()
    // puts the faulty list in its place. "many" stands where a population must be a number.
    args.back() = write("bad.txt", "US\tNM\tmany\t40\t-100\tX\n");
    const Run bad = run(args);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--places-file"), std::string::npos);
}

// The community against the 70 dBu F(50,50) contour, whatever level the
// table is for: one HAAT and ERP on every radial make it a circle, and a
// point half a kilometre inside or outside it is said to be so, by that
// much, in every format.
TEST_F(Command, ACommunityJustInsideOrJustOutsideThePrincipalContour) {
    // The radius is worked out for 70 dBu on F(50,50), while the station below asks for 40 dBu on
    // F(50,10). A verdict taken from the contour asked for would put both points well inside.
    const rarovar::Answer a = rarovar::distance_to({10.0, 150.0, 251}, rarovar::Curve::F50_50, 70.0);
    ASSERT_TRUE(a.answered);
    const std::vector<std::string> station = {"--lat",   "40",    "--lon", "-100", "--channel", "251", "--curve",
                                              "50,10",   "--field", "40",  "--erp", "10",       "--haat", "150"};
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    for (const double off : {-0.5, 0.5}) {
        double lat = 0.0, lon = 0.0;
        // Direct goes from the station toward 90 degrees by a distance in metres, hence the factor
        // 1000, and returns the end point in lat and lon. The -0.5 puts the point half a kilometre
        // short of the contour, the 0.5 as much beyond it.
        g.Direct(40.0, -100.0, 90.0, (a.value + off) * 1000.0, lat, lon);
        char at[64];
        // Nine decimals of a degree are about 0.1 mm, so rounding the coordinates does not disturb
        // the margin checked below.
        std::snprintf(at, sizeof at, "%.9f,%.9f", lat, lon);
        std::vector<std::string> args = station;
        args.insert(args.end(), {"--community-at", at, "--format", "json"});
        const Run js = run(args);
        ASSERT_EQ(js.status, 0) << js.err;
        // The output ends in a newline, so the search starts at the character before it and finds
        // the end of the line above; one further on, the last line begins.
        const std::string last = js.out.substr(js.out.rfind('\n', js.out.size() - 2) + 1);
        const nlohmann::json c = nlohmann::json::parse(last)["community"];
        EXPECT_EQ(c["field_dbu"], 70.0);
        EXPECT_EQ(c["curve"], "F(50,50)");
        EXPECT_EQ(c["inside"], off < 0) << off;
        // The margin is positive inside and negative outside, the opposite sign to off: a point at
        // -0.5 has a margin of 0.5 km.
        EXPECT_NEAR(double(c["margin_km"]), -off, 0.01);
        EXPECT_NEAR(double(c["bearing_deg"]), 90.0, 0.1);

        args.resize(args.size() - 2);
        const Run text = run(args);
        // In the text the margin has no sign; the word after it gives the side.
        EXPECT_NE(text.out.find(off < 0 ? ": inside the 70 dBu F(50,50) contour (principal community), 0.50 km inside"
                                        : ": outside the 70 dBu F(50,50) contour (principal community), 0.50 km outside"),
                  std::string::npos)
            << text.out;
        args.insert(args.end(), {"--format", "csv", "--geojson", path("c.geojson")});
        EXPECT_EQ(run(args).status, 0);
        EXPECT_NE(read(path("c.geojson")).find("principal community"), std::string::npos);
    }
}

// The principal-community contour is drawn once: when a level asked for is
// that contour (70 dBu on F(50,50)) it is the one the community is judged
// against, and no second copy of it goes on the map; any other level leaves
// the principal contour drawn beside it. The verdict is given either way.
TEST_F(Command, ALevelThatIsThePrincipalContourIsDrawnOnce) {
    // The principal contour adds one to the levels asked for, unless one of them matches it in
    // both level and curve. 70 and 54 make 2, as 70 is already drawn; 70 on F(50,10) is another
    // contour, so 1 + 1 = 2; 60 and 54 make 2 + 1 = 3.
    const struct {
        std::vector<std::string> levels;
        size_t contours;
    } cases[] = {
        {{"--field", "70"}, 1},
        {{"--level", "70", "--level", "54"}, 2},
        {{"--level", "70/50,10"}, 2},
        {{"--level", "60", "--level", "54"}, 3},
    };
    for (const auto& c : cases) {
        // The community is 0.05 degrees north of the station, about 5.5 km, which is well inside
        // the 70 dBu contour, so the verdict is the same in all four cases.
        std::vector<std::string> args = {"--lat", "40",  "--lon",  "-100", "--channel",      "251",
                                         "--erp", "10",  "--haat", "150",  "--community-at", "40.05,-100",
                                         "--geojson", path("c.geojson")};
        args.insert(args.end(), c.levels.begin(), c.levels.end());
        const Run r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(": inside the 70 dBu F(50,50) contour (principal community)"), std::string::npos)
            << r.out;
        const std::string geojson = read(path("c.geojson"));
        size_t contours = 0;
        // The contours are counted by their "kind" property in the raw text, so the places, the
        // station or other features on the map do not add to the count.
        for (size_t at = geojson.find("\"kind\":\"contour\""); at != std::string::npos;
             at = geojson.find("\"kind\":\"contour\"", at + 1))
            ++contours;
        EXPECT_EQ(contours, c.contours) << c.levels[1];
    }
}

// A community by name, from a list written by the test: found whatever the
// case and accents; two places of one name in a region, or a name the list
// does not hold, stop the run with the candidates; a TV channel is refused.
TEST_F(Command, ACommunityByNameAmbiguousUnknownOrOnTv) {
    const std::string list = write("places.txt",
                                   "US\tNM\t5000\t40.01\t-100\tSan José\n"
                                   "US\tNM\t3000\t40.5\t-100\tTwin\n"
                                   "US\tNM\t2000\t40.6\t-100\tTwin\n");
    // --community comes last and without its value; the name is pushed after it, and each later
    // run swaps it through back().
    const std::vector<std::string> station = {"--lat",   "40",      "--lon", "-100", "--channel", "251",
                                              "--field", "60",      "--erp", "10",   "--haat",    "150",
                                              "--places-file", list, "--community"};
    std::vector<std::string> args = station;
    args.push_back("san jose, nm");
    const Run ok = run(args);
    EXPECT_EQ(ok.status, 0) << ok.err;
    // The name was typed in lower case and without the accent, yet the output shows it as the list
    // spells it.
    EXPECT_NE(ok.out.find("\nCommunity San José, NM: inside the 70 dBu"), std::string::npos) << ok.out;

    args.back() = "Twin, NM";
    const Run twin = run(args);
    EXPECT_EQ(twin.status, 2);
    // Both places share name and region, so the population is what tells them apart in the
    // message. The command does not choose the larger one on its own.
    EXPECT_NE(twin.err.find("Twin, NM (population 3000)"), std::string::npos) << twin.err;
    EXPECT_NE(twin.err.find("Twin, NM (population 2000)"), std::string::npos) << twin.err;
    EXPECT_EQ(twin.out, "");

    args.back() = "Sam Jose, NM";
    const Run unknown = run(args);
    EXPECT_EQ(unknown.status, 2);
    // "Sam Jose" is one letter away from a name in the list, and the message offers that place as
    // a candidate; it is not taken as the answer.
    EXPECT_NE(unknown.err.find("San José, NM (population 5000)"), std::string::npos) << unknown.err;

    // The community is given by coordinates, so the refusal comes from the TV channel and not from
    // a name that could not be found.
    const Run tv = run({"--lat", "40", "--lon", "-100", "--channel", "9", "--field", "36", "--erp", "10", "--haat",
                        "150", "--community-at", "40.1,-100"});
    EXPECT_EQ(tv.status, 2);
    EXPECT_NE(tv.err.find("is TV"), std::string::npos) << tv.err;
}
