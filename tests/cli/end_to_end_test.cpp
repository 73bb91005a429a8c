// The program as installed, run on command lines: what it prints on each
// stream and its exit status, for each command, option, unit, format and
// refusal, and the golden batch files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one run left behind. An output that was redirected away from the default file comes back as
// an empty `out`, and `status` is -1 when the shell did not exit normally, a value that no
// expected status uses.
struct Ran {
    std::string out;
    std::string err;
    int status;
};

// Returns the whole file as bytes. A file that cannot be opened gives "", the same as an empty
// one, which rarovar() relies on when standard output went elsewhere and no `out` file was made. A
// golden file with a wrong name therefore shows up as a comparison with "".
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Wraps the text in single quotes, inside which the shell takes every character literally. A
// single quote cannot appear there, so each one closes the quoting, adds an escaped quote and
// opens it again: a'b becomes 'a'\''b'. Arguments such as F(50,90) need this, because bare
// parentheses are shell syntax.
std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs rarovar with the arguments (split at blanks) and the given input.
// `output` is the shell's redirection of standard output, a file by default.
Ran rarovar(const std::string& args, const std::string& input = "", const std::string& output = "") {
    // mkdtemp overwrites the X's in place, so the template has to be a writable array and not a
    // string literal. Each run gets a directory of its own, so runs at the same time do not share
    // files.
    char dir_template[] = "/tmp/rarovar_e2e_XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it as standard input.
    std::ofstream(dir + "/in", std::ios::binary) << input;
    // The program runs inside the new directory, so a relative path in RAROVAR_BIN or in the
    // arguments would be looked up there and not where the test was started. Pass absolute paths.
    std::string command = "cd " + dir + " && " + shell_quoted(RAROVAR_BIN);
    std::istringstream words(args);
    // Splitting at blanks means no argument can contain one, not even a path. Empty `args` adds
    // nothing, so the program is started with no arguments at all.
    for (std::string w; words >> w;) {
        command += ' ';
        command += shell_quoted(w);
    }
    // A caller's `output` replaces the redirection to the `out` file altogether, and that file is
    // then not created. Standard error is always captured.
    command += " <" + dir + "/in " + (output.empty() ? ">" + dir + "/out" : output) + " 2>" + dir + "/err";
    const int raw = std::system(command.c_str());
    // The members are filled from left to right, and both files have to be read here, before the
    // directory is removed below. std::system returns a wait status, not an exit code, so it has
    // to be unpacked: an exit with 2 is not the number 2 in `raw`.
    Ran r{slurp(dir + "/out"), slurp(dir + "/err"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
    std::system(("rm -rf " + dir).c_str());
    return r;
}

// The station that most cases share. It ends in a blank so that options can be appended directly;
// without that blank, "265" and "--distance" would join into one argument.
const std::string STATION = "--erp 6 --haat 100 --channel 265 ";

// One question and its complete expected result. Status 0 can go with a message on standard error,
// when an answer came with a nonzero code; status 1 means the question was understood but has no
// answer, and then `out` is empty or, in JSON, holds a null result.
struct Answered {
    const char* what;
    std::string args;
    std::string out;
    std::string err;  // "" for none
    int status;
};

// Many rows put one question in different units and expect one answer. For example, 7.7815 dBk is
// 10^0.77815 = 6 kW, 328.084 ft is 100 m, 17.39838 mi is 28 km, and 100.9 MHz is channel 265. On
// the way out, 28.289968 km / 1.609344 gives 17.58 mi, and 60.198 dBu is 10^(60.198/20) = 1023
// uV/m, printed as 1.023 mV/m.
TEST(EndToEnd, Answers) {
    // Text answers are rounded for display while JSON carries more digits: 60.20 against 60.198143
    // for the same question. The JSON strings are compared byte for byte, so key order and number
    // spelling (6.0 for the power, 265 for the channel) are part of what is fixed here.
    const Answered cases[] = {
        {"first screen", "field " + STATION + "--distance 28", "60.20\n", "", 0},
        {"published distance", "distance " + STATION + "--field 60", "28.29\n", "", 0},
        {"frequency for channel", "distance --erp 6 --haat 100 --mhz 100.9 --field 60", "28.29\n", "", 0},
        {"first FM frequency", "field --erp 6 --haat 100 --mhz 87.9 --distance 28", "60.20\n", "", 0},
        {"ERP in dBk", "field --erp-dbk 7.781512503836 --haat 100 --channel 265 --distance 28", "60.20\n", "", 0},
        {"numbers as typed", "field --erp 6e0 --haat 1.0e2 --channel 265.0 --distance +28.", "60.20\n", "", 0},
        {"explicit defaults", "field " + STATION + "--distance 28 --curve 50,50 --km --dbu", "60.20\n", "", 0},
        {"miles in", "field " + STATION + "--distance 17.39838 --mi", "60.20\n", "", 0},
        {"miles out", "distance " + STATION + "--field 60 --mi", "17.58\n", "", 0},
        {"mV/m out", "field " + STATION + "--distance 28 --mvm", "1.023\n", "", 0},
        {"feet in", "field --erp 6 --haat 328.0839895 --ft --channel 265 --distance 28", "60.20\n", "", 0},
        {"feet in, JSON in feet", "distance --erp 6 --haat 328.0839895 --ft --channel 265 --field 60 --format json",
         R"({"command":"distance","inputs":{"erp_kw":6.0,"haat_ft":328.083989,"channel":265,"curve":"50,50","field":60.0,"field_unit":"dBu"},"result":28.289968,"unit":"km","code":0,"message":""})"
         "\n",
         "", 0},
        {"mV/m in", "distance " + STATION + "--field 1.0231 --mvm", "28.00\n", "", 0},
        {"tiny mV/m", "field --erp 1e-6 --haat 100 --channel 265 --distance 290 --mvm", "1.955e-07\n", "", 0},
        {"digits", "field " + STATION + "--distance 28 --digits 4", "60.1981\n", "", 0},
        {"mV/m rounded, no exponent", "field " + STATION + "--distance 2 --mvm --digits 0", "180\n", "", 0},
        {"mV/m, trailing zeros dropped", "field " + STATION + "--distance 28 --mvm --digits 0", "1\n", "", 0},
        {"mV/m, small", "field --erp 0.001 --haat 100 --channel 265 --distance 120 --mvm", "0.000157\n", "", 0},
        {"no digits", "distance " + STATION + "--field 60 --digits 0", "28\n", "", 0},
        {"F(50,10)", "field " + STATION + "--distance 100 --curve 50,10", "36.63\n", "", 0},
        {"F(50,90)", "field " + STATION + "--distance 100 --curve 50,90", "18.85\n", "", 0},
        {"F(50,90) as written on charts", "field " + STATION + "--distance 100 --curve F(50,90)", "18.85\n", "", 0},
        {"high power TV", "distance --erp 1000 --haat 300 --channel 15 --curve 50/90 --field 41", "117.47\n", "", 0},
        {"free space", "field " + STATION + "--distance 1", "114.70\n",
         "rarovar: code 1: free-space equation used to find the requested value\n", 0},
        {"height raised", "field --erp 6 --haat 10 --channel 265 --distance 28", "50.02\n",
         "rarovar: code 7: HAAT less than 30 m, set to 30 m\n", 0},
        {"height lowered", "field --erp 6 --haat 2000 --channel 265 --distance 28", "84.07\n",
         "rarovar: code 8: HAAT exceeds 1600 m, set to 1600 m\n", 0},
        // Past the metres a HAAT is read to, not past its feet: the range is
        // that of the unit, whichever side of the value --ft is.
        {"feet after the height", "field --erp 6 --haat 39000 --ft --channel 265 --distance 28", "84.07\n",
         "rarovar: code 8: HAAT exceeds 1600 m, set to 1600 m\n", 0},
        {"field beyond the curves", "field " + STATION + "--distance 350", "-12.34\n",
         "rarovar: code 2: distance exceeds the greatest value on the curves\n", 0},
        {"distance beyond the curves", "distance " + STATION + "--field -60", "",
         "rarovar: code 2: distance exceeds the greatest value on the curves (no answer)\n", 1},
        {"JSON field", "field " + STATION + "--distance 28 --format json",
         R"({"command":"field","inputs":{"erp_kw":6.0,"haat_m":100.0,"channel":265,"curve":"50,50","distance":28.0,"distance_unit":"km"},"result":60.198143,"unit":"dBu","code":0,"message":""})"
         "\n",
         "", 0},
        {"JSON distance in miles", "distance " + STATION + "--field 60 --format json --mi",
         R"({"command":"distance","inputs":{"erp_kw":6.0,"haat_m":100.0,"channel":265,"curve":"50,50","field":60.0,"field_unit":"dBu"},"result":17.5785714,"unit":"mi","code":0,"message":""})"
         "\n",
         "", 0},
        {"JSON with no answer", "distance " + STATION + "--field 1e-9 --format json --mvm",
         R"({"command":"distance","inputs":{"erp_kw":6.0,"haat_m":100.0,"channel":265,"curve":"50,50","field":1e-09,"field_unit":"mV/m"},"result":null,"unit":"km","code":2,"message":"distance exceeds the greatest value on the curves"})"
         "\n",
         "rarovar: code 2: distance exceeds the greatest value on the curves (no answer)\n", 1},
    };
    // Both streams are compared whole, so an unexpected warning fails a row even when its answer
    // is right. `what` only labels the failure.
    for (const Answered& c : cases) {
        const Ran r = rarovar(c.args);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }
}

// A command line that must be turned away before any answer is printed. `named` is a part of the
// message, often just the option at fault, so most wording can change without touching these rows;
// where a longer text is given, that text is fixed.
struct Refused {
    std::string args;
    std::string named;  // what the one line on standard error must name
};

// Ranges are held in one unit and reported in the one the user chose. The 500 km limit is 500 /
// 1.609344 = 310.686 mi, so 400 passes as km but is refused as miles (643.7 km). For fields, 1e+47
// mV/m is 1e50 uV/m, or 20 x 50 = 1000 dBu, which is why 1001 dBu and 1e60 mV/m (1260 dBu) are
// both refused.
TEST(EndToEnd, UsageErrorsAreOneLineAndStatusTwo) {
    // Complete but for the distance. It is used bare as the case where that option is missing, and
    // otherwise gets "--distance 28" plus one fault, so that the fault under test is the only one.
    const std::string F = "field " + STATION;
    const Refused cases[] = {
        {"field --haat 100 --channel 265 --distance 28", "--erp"},
        {"field --erp 6 --channel 265 --distance 28", "--haat"},
        {"field --erp 6 --haat 100 --distance 28", "--channel"},
        {F, "--distance"},
        {"distance " + STATION, "--field"},
        {F + "--distance 28 --foo", "--foo"},
        {F + "--distance 28 --erp-dbk 7", "--erp"},
        {F + "--distance 28 --mhz 98.1", "--channel"},
        {"field --erp 6x --haat 100 --channel 265 --distance 28", "--erp: not a finite number: '6x'"},
        {"field --erp nan --haat 100 --channel 265 --distance 28", "--erp"},
        {"field --erp inf --haat 100 --channel 265 --distance 28", "--erp"},
        {"field --erp 0 --haat 100 --channel 265 --distance 28", "--erp"},
        {"field --erp -6 --haat 100 --channel 265 --distance 28", "--erp"},
        {"field --erp 2e9 --haat 100 --channel 265 --distance 28", "--erp"},
        {"field --erp-dbk 95 --haat 100 --channel 265 --distance 28", "--erp-dbk"},
        {"field --erp 6 --haat 1e999 --channel 265 --distance 28", "--haat"},
        {"field --erp 6 --haat 100 --channel 100 --distance 28", "--channel"},
        {"field --erp 6 --haat 100 --channel 265.5 --distance 28", "--channel"},
        {"field --erp 6 --haat 100 --mhz 98.0 --distance 28", "--mhz"},
        {"field --erp 6 --haat 100 --channel 265 --distance 1000", "--distance: outside 1e-06 to 500 km"},
        {"field --erp 6 --haat 100 --mhz 900 --distance 28", "--mhz"},
        {F + "--distance 0", "--distance"},
        {F + "--distance -3", "--distance"},
        {F + "--distance 1001", "--distance"},
        {F + "--distance 700 --mi", "--distance"},
        {"distance " + STATION + "--field 1001", "--field"},
        {"distance " + STATION + "--field 0 --mvm", "--field"},
        {F + "--distance 28 --curve 50,20", "--curve"},
        {F + "--distance 28 --km --mi", "--mi: give --km or --mi, not both"},
        // The flag that came second is named.
        {F + "--distance 28 --mi --km", "--km: give --mi or --km, not both"},
        {F + "--distance 28 --mvm --dbu", "--dbu: give --mvm or --dbu, not both"},
        {F + "--distance 700 --mi", "--distance: outside 6.21371e-07 to 310.686 mi"},
        // 400 km is in range, 400 mi is not, with --mi after the value too.
        {F + "--distance 400 --mi", "--distance: outside 6.21371e-07 to 310.686 mi"},
        {"field --erp 6 --haat 39000 --channel 265 --distance 28", "--haat: '39000' is not -12000 to 12000 m"},
        {"distance " + STATION + "--field 1e60 --mvm", "--field: outside 1e-53 to 1e+47 mV/m"},
        {"field --haat 100 --channel 265 --distance 28 --erp", "--erp: no value given (--erp KW)"},
        {F + "--distance 28 --distance 30", "--distance: given more than once"},
        {"feild " + STATION + "--distance 28", "unknown command 'feild'; did you mean field?"},
        {"help contuor", "unknown command 'contuor'; did you mean contour?"},
        {F + "--distnace 28", "did you mean --distance?"},
        {"--verison", "unknown option '--verison'; did you mean --version?"},
        {F + "--distance 28 --format xml", "--format"},
        {F + "--distance 28 --digits 12", "--digits"},
        {"frobnicate --erp 6", "frobnicate"},
        {"--frobnicate", "--frobnicate"},
        {"help frobnicate", "frobnicate"},
        {"batch --format json", "--format"},
        {"batch /nonexistent/stations.csv", "/nonexistent/stations.csv"},
    };
    for (const Refused& c : cases) {
        const Ran r = rarovar(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        // The full message is shown on failure, since `named` alone would not tell which other
        // error was reported instead.
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << "\n" << r.err;
        // rfind with position 0 can match only at the start, so this is a prefix test. The count
        // requires exactly one line end: a usage text printed after the error, or a message
        // without its newline, would fail.
        EXPECT_TRUE(r.err.rfind("rarovar", 0) == 0 && std::count(r.err.begin(), r.err.end(), '\n') == 1)
            << c.args << "\n"
            << r.err;
    }
}

// A suggestion only for a slip: two edits at most, and fewer than half the
// name's letters. Each pair of rows sits either side of one bound.
TEST(EndToEnd, DidYouMeanOnlyForASlip) {
    // "fxxld" is two edits from "field", and 2 is less than half of 5, so it is suggested. "hxxt"
    // is two edits from "haat", exactly half of 4, so it is not, while "haxt" with one edit is.
    // "dxxxance" is three edits from "distance" and fails the other bound, although 3 is less than
    // half of 8.
    const struct {
        std::string args;
        std::string suggested;  // "" for none
    } cases[] = {
        {"dxxtance", "distance"},   {"dxxxance", ""},
        {"fxxld", "field"},         {"hxxt", ""},
        {"haxt", "haat"},           {"field --dxxtance 3", "--distance"},
        {"field --dixxxnce 3", ""},
    };
    for (const auto& c : cases) {
        const Ran r = rarovar(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        // The suggestion is matched together with the text around it, up to the question mark and
        // line end. Offering --distance where the command `distance` is expected, or adding a
        // second name, would therefore fail.
        if (c.suggested.empty()) EXPECT_EQ(r.err.find("did you mean"), std::string::npos) << c.args << "\n" << r.err;
        else
            EXPECT_NE(r.err.find("; did you mean " + c.suggested + "?\n"), std::string::npos) << c.args << "\n"
                                                                                              << r.err;
    }
}

// Help that was asked for is a normal answer: it goes to standard output with status 0 and leaves
// standard error empty, unlike the usage errors above. Each row looks for one fragment, and the
// longer fragments also fix the column layout of the option list.
TEST(EndToEnd, HelpAndVersion) {
    const struct {
        std::string args;
        std::string shows;
    } cases[] = {
        {"--help", "Examples:"},
        {"-h", "batch"},
        {"help", "distance"},
        {"help field", "--distance"},
        {"field --help", "--distance"},
        {"distance --help", "--field"},
        {"batch --help", "erp_dbk"},
        {"help distance", "prints 28.29"},
        {"--version", "rarovar 1.1.0\n"},
        {"--help", "contour"},
        {"help contour", "--haat-file"},
        {"contour --help", "rarovar contour --lat"},
        // The program's help, not the help of `help`.
        {"help", "Usage: rarovar [OPTIONS] SUBCOMMAND\n"},
        {"help contour", "Usage: rarovar contour [OPTIONS]\n"},
        {"field --help", "Usage: rarovar field [OPTIONS]\n"},
        {"help batch", "Usage: rarovar batch [OPTIONS] [file]\n"},
        {"--help-all", "\ncontour\n  the distance to a field on each radial"},
        {"batch --help", "  printf 'erp_kw,haat_m,channel,distance_km\\n6,100,265,28\\n' | rarovar batch\n"},
        {"field --help", "  --km or --mi                distances in km (default) or statute miles, in and out\n"},
        {"distance --help", "  --dbu or --mvm              fields in dBu (default) or mV/m, in and out\n"},
    };
    for (const auto& c : cases) {
        const Ran r = rarovar(c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_NE(r.out.find(c.shows), std::string::npos) << c.args << "\n" << r.out;
        // Checked for every row, not just for commands with paired flags: the help describes such
        // pairs in its own words, as in "--km or --mi".
        EXPECT_EQ(r.out.find("Excludes"), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_EQ(r.err, "") << c.args;
    }
}

// Compares complete batch outputs with stored files. Between them the rows cover input by path, by
// "-" and by standard input with no file named, and both output formats, so a change in either
// format means updating the golden files as well.
TEST(EndToEnd, GoldenBatches) {
    // The macro has to expand to a string literal for "/" to be joined to it. The path should be
    // absolute and free of blanks, because rarovar() changes directory and splits its arguments at
    // blanks.
    const std::string G = GOLDEN_DIR "/";
    // Status 2 is expected in each row because these inputs hold failing rows; the output is still
    // written in full and compared.
    const struct {
        std::string args;
        std::string input;  // standard input
        std::string expected;
        int status;
    } cases[] = {
        {"batch " + G + "batch_field.csv", "", "batch_field.out.csv",2},
        {"batch - --format jsonl", slurp(G + "batch_field.csv"), "batch_field.out.jsonl",2},
        {"batch --mi --mvm", slurp(G + "batch_distance.csv"), "batch_distance.out.csv",2},
        {"batch --format jsonl --mi " + G + "batch_distance.csv", "", "batch_distance.out.jsonl",2},
    };
    // A batch that fails rows says so once on standard error.
    const std::string field_failures =
        "rarovar batch: 8 of 14 rows failed; first: line 8: haat_m: not a finite number: 'abc'\n";
    // The first failure here is one the engine reported, yet the status is 2 and not 1: the status
    // does not simply follow the failure that is quoted.
    const std::string distance_failures =
        "rarovar batch: 3 of 5 rows failed; first: line 4: distance exceeds the greatest value on the curves\n";
    for (const auto& c : cases) {
        const Ran r = rarovar(c.args, c.input);
        EXPECT_EQ(r.out, slurp(G + c.expected)) << c.args;
        // The choice rests on the golden file's name, so a new case must have "field" in that name
        // only if it reads the field input. The directory is not part of `expected` and cannot
        // affect the match.
        EXPECT_EQ(r.err, c.expected.find("field") != std::string::npos ? field_failures : distance_failures) << c.args;
        EXPECT_EQ(r.status, c.status) << c.args;
    }
}

// Rows that carry a code but also a result count as answered, so the clamped height (code 7)
// leaves the status at 0. Faults in the header stop the batch before anything is written, hence
// the empty `out`; faults in rows do not, and the remaining rows still come out.
TEST(EndToEnd, BatchStatusAndHeaders) {
    const struct {
        const char* what;
        std::string input;
        std::string out;
        int status;
        // A fragment to look for, not the whole text. An empty string is found in any text, so
        // those rows make no demand on standard error.
        std::string err;
    } cases[] = {
        {"every row answered", "erp_kw,haat_m,channel,distance_km\n6,100,265,28\n6,10,265,28\n",
         "erp_kw,haat_m,channel,distance_km,result,unit,code,message\n6,100,265,28,60.20,dBu,0,\n"
         "6,10,265,28,50.02,dBu,7,\"HAAT less than 30 m, set to 30 m\"\n",
         0, ""},
        // A row the engine cannot answer is 1, as for one question; a row
        // that cannot be read is an input fault, 2, whatever else failed.
        {"a row the engine cannot answer", "erp_kw,haat_m,channel,field_dbu\n6,100,265,60\n6,100,265,-40\n",
         "erp_kw,haat_m,channel,field_dbu,result,unit,code,message\n6,100,265,60,28.29,km,0,\n"
         "6,100,265,-40,,km,2,distance exceeds the greatest value on the curves\n",
         1, "1 of 2 rows failed"},
        {"a row that cannot be read", "erp_kw,haat_m,channel,field_dbu\n6,100,265,-40\n6,abc,265,60\n",
         "erp_kw,haat_m,channel,field_dbu,result,unit,code,message\n"
         "6,100,265,-40,,km,2,distance exceeds the greatest value on the curves\n"
         "6,abc,265,60,,,,line 3: haat_m: not a finite number: 'abc'\n",
         2, "2 of 2 rows failed"},
        {"header only", "erp_kw,haat_m,channel,field_dbu\r\n",
         "erp_kw,haat_m,channel,field_dbu,result,unit,code,message\n", 0, ""},
        {"no header", "\n\n", "", 2, "no header row"},
        {"no power", "haat_m,channel,distance_km\n", "", 2, "erp_kw"},
        {"two powers", "erp_kw,erp_dbk,haat_m,channel,distance_km\n", "", 2, "erp_dbk"},
        {"field and distance", "erp_kw,haat_m,channel,distance_km,field_dbu\n",
         "erp_kw,haat_m,channel,distance_km,field_dbu,result,unit,code,message\n", 0, ""},
        {"two distances", "erp_kw,haat_m,channel,distance_km,distance_mi\n", "", 2, "distance_mi"},
        {"no question", "erp_kw,haat_m,channel\n", "", 2, "distance_km"},
        {"a column twice", "erp_kw,haat_m,channel,distance_km,x,x\n", "", 2, "'x'"},
        {"a result column", "erp_kw,haat_m,channel,distance_km,result\n", "", 2, "result"},
    };
    // With no file named, the batch reads standard input.
    for (const auto& c : cases) {
        const Ran r = rarovar("batch", c.input);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << "\n" << r.err;
    }
}

// Standard output that cannot be written: the device is full, or the
// descriptor is closed. Each command, the help and the form say so and
// exit with status 2.
TEST(EndToEnd, FailedWritesToStandardOutputAreReported) {
    // On Linux, /dev/full accepts being opened and then fails each write with "No space left on
    // device", while >&- starts the program with descriptor 1 closed, so writes fail with "Bad
    // file descriptor". The two messages are the system's texts for those errors.
    const std::string FULL = ">/dev/full";
    const std::string CLOSED = ">&-";
    const std::string NO_SPACE = "rarovar: cannot write standard output: No space left on device\n";
    const std::string BAD_FD = "rarovar: cannot write standard output: Bad file descriptor\n";
    const std::string CONTOUR = "contour --lat 41.5 --lon -90.5 --mhz 98.1 --field 60 --erp 25 --haat 150 --radials 8";
    // The outputs are short enough to sit in a stream's buffer, where the error appears only once
    // the buffer is flushed. A program that checked only its individual writes could miss it and
    // exit with 0.
    const struct {
        std::string args;
        std::string input;
        std::string output;
        std::string err;
    } cases[] = {
        {"field " + STATION + "--distance 28", "", FULL, NO_SPACE},
        {"distance " + STATION + "--field 60 --format json", "", FULL, NO_SPACE},
        {"batch", "erp_kw,haat_m,channel,distance_km\n6,100,265,28\n", FULL, NO_SPACE},
        {"batch", "erp_kw,haat_m,channel,distance_km\n6,100,265,28\n", CLOSED, BAD_FD},
        {CONTOUR, "", FULL, NO_SPACE},
        {CONTOUR + " --svg -", "", FULL, NO_SPACE},
        {"--help", "", FULL, NO_SPACE},
        {"help contour", "", CLOSED, BAD_FD},
        {"--version", "", FULL, NO_SPACE},
        {"", "Q\n", FULL, NO_SPACE},  // the form
    };
    for (const auto& c : cases) {
        // `out` is not compared, since with these redirections there is no file to read. Standard
        // error is compared whole, so the failure has to be reported exactly once.
        const Ran r = rarovar(c.args, c.input, c.output);
        EXPECT_EQ(r.err, c.err) << c.args << " " << c.output;
        EXPECT_EQ(r.status, 2) << c.args << " " << c.output;
    }
}

// With standard output closed, a file the command opens does not take its
// descriptor: the map file holds the map, not the table.
TEST(EndToEnd, ClosedStandardOutputIsNotReusedForAFile) {
    char dir_template[] = "/tmp/rarovar_e2e_XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string map = dir + "/c.geojson";
    // The map goes into a directory made by this test, because the one rarovar() makes is gone by
    // the time it returns and the file has to be read afterwards.
    const std::string command = shell_quoted(RAROVAR_BIN) +
                                " contour --lat 41.5 --lon -90.5 --mhz 98.1 --field 60 --erp 25 --haat 150"
                                " --radials 8 --geojson " +
                                map + " >&- 2>/dev/null";
    const int raw = std::system(command.c_str());
    // The table still could not be written, so the run reports failure even though the map is
    // complete.
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
    const std::string text = slurp(map);
    // The map must start with its own JSON, which would not hold if table text had landed ahead of
    // it.
    EXPECT_EQ(text.rfind("{\"type\":\"FeatureCollection\"", 0), 0u) << text.substr(0, 200);
    // The trailing blank ties this to the table's heading: a JSON key of that name would be
    // followed by a quote instead.
    EXPECT_EQ(text.find("azimuth_deg "), std::string::npos);
    std::system(("rm -rf " + dir).c_str());
}

// A reader that stops early (`| head -c 1`) ends the program quietly: by
// SIGPIPE, or with status 2 where SIGPIPE is ignored, never with a message.
TEST(EndToEnd, ClosedPipeIsQuiet) {
    char dir_template[] = "/tmp/rarovar_e2e_XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    {
        // The inner block closes the stream, so that all rows are on disk before the command reads
        // them. At 26 bytes a row, the answers come to about 2.6 MB, so the program is still
        // writing when `head` has taken its one byte and gone.
        std::ofstream rows(dir + "/rows.csv");
        rows << "erp_kw,haat_m,channel,distance_km\n";
        for (int i = 0; i < 100000; ++i) rows << "6,100,265,28\n";  // far more than a pipe holds
    }
    // A pipeline reports the status of its last command, here `head`, so the subshell saves the
    // program's own status to a file. Standard error also goes to a file, where a message would be
    // seen.
    const std::string command = "cd " + dir + " && ( " + shell_quoted(RAROVAR_BIN) +
                                " batch rows.csv 2>err; echo $? >status ) | head -c 1 >/dev/null";
    std::system(command.c_str());
    const std::string status = slurp(dir + "/status");
    // The shell reports death by a signal as 128 plus its number, and SIGPIPE is 13, which gives
    // 141. The newline comes from `echo`.
    EXPECT_TRUE(status == "141\n" || status == "2\n") << status;
    EXPECT_EQ(slurp(dir + "/err"), "");
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
