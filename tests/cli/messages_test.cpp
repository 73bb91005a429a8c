// What the command line says about what it was given: the one number rule
// for options and cells, limits in the unit typed, arguments it did not
// expect in the order given.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

// Under LeakSanitizer: a command line with --pdf starts the exhibit's
// renderer while it is parsed, which loads cairo and fontconfig in this
// process; they keep their font caches for the life of the process and
// free none of it at exit, which is theirs and not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libharfbuzz.so\nleak:libcairo.so\nleak:librsvg-2.so\n";
}

namespace {

struct Ran {
    int status;
    std::string out, err;
};

Ran run(std::vector<const char*> args, const std::string& input = "") {
    args.insert(args.begin(), "rarovar");
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = rarovar::cli::run_command_line(int(args.size()), args.data(), {in, out, err});
    return {status, out.str(), err.str()};
}

TEST(Messages, OneRuleForOptionsAndCells) {
    const struct {
        std::vector<const char*> args;
        int status;
        std::string out, err;
    } cases[] = {
        // Blanks at the ends of a value are not part of it, here as in a cell.
        {{"field", "--erp", " 6", "--haat", "100\t", "--channel", " 265 ", "--distance", "28"}, 0, "60.20\n", ""},
        {{"field", "--erp", "6 0", "--haat", "100", "--channel", "265", "--distance", "28"},
         2,
         "",
         "rarovar field: --erp: not a finite number: '6 0'\n"},
        {{"field", "--erp", "+-6", "--haat", "100", "--channel", "265", "--distance", "28"},
         2,
         "",
         "rarovar field: --erp: not a finite number: '+-6'\n"},
        {{"field", "--erp", "1e-400", "--haat", "100", "--channel", "265", "--distance", "28"},
         2,
         "",
         "rarovar field: --erp: out of range: '1e-400'\n"},
        {{"field", "--erp", "6", "--haat", "100", "--channel", "\t", "--distance", "28"},
         2,
         "",
         "rarovar field: --channel: no value given\n"},
        // An empty value is a mistake, not "the default".
        {{"field", "--erp", "", "--haat", "100", "--channel", "265", "--distance", "28"},
         2,
         "",
         "rarovar field: --erp: no value given\n"},
        {{"contour", "--lat", "40", "--lon", "-90", "--radials", ""},
         2,
         "",
         "rarovar contour: --radials: no value given\n"},
        {{"haat", "--azimuths", ""}, 2, "", "rarovar haat: --azimuths: no value given\n"},
        {{"contour", "--field", " "}, 2, "", "rarovar contour: --field: no value given\n"},
        // Heights no antenna has are refused before the engine limits them.
        {{"field", "--erp", "6", "--haat", "1e308", "--channel", "265", "--distance", "28"},
         2,
         "",
         "rarovar field: --haat: '1e308' is not -12000 to 12000 m\n"},
        {{"field", "--erp", "6", "--haat", "40000", "--ft", "--channel", "265", "--distance", "28"},
         2,
         "",
         "rarovar field: --haat: '40000' is not -39370.1 to 39370.1 ft\n"},
        {{"field", "--erp", "6", "--haat", "100", "--channel", "265", "--mi", "--distance", "400"},
         2,
         "",
         "rarovar field: --distance: outside 6.21371e-07 to 310.686 mi\n"},
        {{"field", "--erp", "6", "--haat", "100", "--channel", "265", "--distance", "28", "--field", "60", "x"},
         2,
         "",
         "rarovar field: not expected: --field 60 x\n"},
        {{"field", "--erp", "6", "--haat", "100", "--channel", "265", "--distance", "28", "a\tb", "\xEF"},
         2,
         "",
         "rarovar field: not expected: a\\tb \\xEF\n"},
    };
    for (const auto& c : cases) {
        const Ran r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    const Ran cells = run({"batch"}, "erp_kw,haat_m,channel,distance_km\n 6,100\t, 265 ,28\n6 0,100,265,28\n");
    EXPECT_EQ(cells.out,
              "erp_kw,haat_m,channel,distance_km,result,unit,code,message\n"
              "\" 6\",\"100\t\",\" 265 \",28,60.20,dBu,0,\n"
              "6 0,100,265,28,,,,line 3: erp_kw: not a finite number: '6 0'\n");
    EXPECT_EQ(cells.err, "rarovar batch: 1 of 2 rows failed; first: line 3: erp_kw: not a finite number: '6 0'\n");
    EXPECT_EQ(cells.status, 2);  // a row that cannot be read
    // A HAAT in feet by its column's name.
    const Ran feet = run({"batch"}, "erp_kw,haat_ft,channel,distance_km\n6,328.0839895,265,28\n6,40000,265,28\n");
    EXPECT_EQ(feet.out,
              "erp_kw,haat_ft,channel,distance_km,result,unit,code,message\n6,328.0839895,265,28,60.20,dBu,0,\n"
              "6,40000,265,28,,,,line 3: haat_ft: '40000' is not -39370.1 to 39370.1 ft\n");
    const Ran haat = run({"batch"}, "erp_kw,haat_m,channel,distance_km\n6,-1e308,265,28\n");
    EXPECT_EQ(haat.out,
              "erp_kw,haat_m,channel,distance_km,result,unit,code,message\n"
              "6,-1e308,265,28,,,,line 2: haat_m: '-1e308' is not -12000 to 12000 m\n");
}

// Every option of every command given twice, given empty, given a value
// of the wrong kind and given last without its value: each is refused (or taken) in the program's own words,
// never in the parser library's.
TEST(Messages, NoOptionMisusedShowsTheParsersWording) {
    const char* const parser_words[] = {"At Most",
                                        "At Least",
                                        "required but received",
                                        "is required",
                                        "Could not",
                                        "excludes",
                                        "requires",
                                        "were not expected",
                                        "--help for",
                                        "TEXT",
                                        "INT",
                                        "FLOAT",
                                        "Run with",
                                        "[Option",
                                        "Expected",
                                        "ArgumentMismatch"};
    for (const rarovar::cli::Command& command : rarovar::cli::commands()) {
        CLI::App app;
        CLI::App* sub = app.add_subcommand(command.name, command.summary);
        command.setup(*sub);
        for (const CLI::Option* opt : sub->get_options()) {
            if (opt->get_lnames().empty() || opt->get_name() == "--help") continue;
            const std::string name = "--" + opt->get_lnames()[0];
            const bool flag = opt->get_expected_max() == 0;
            std::vector<std::vector<std::string>> misuses = {{name}};
            if (flag) {
                misuses.push_back({name, name});
            } else {
                const std::vector<std::string> value(size_t(std::max(1, opt->get_expected_min())), "1");
                std::vector<std::string> twice = {name};
                twice.insert(twice.end(), value.begin(), value.end());
                twice.push_back(name);
                twice.insert(twice.end(), value.begin(), value.end());
                misuses.push_back(twice);
                misuses.push_back({name, ""});
                std::vector<std::string> odd = {name};
                odd.insert(odd.end(), value.size(), "x");
                misuses.push_back(odd);
            }
            for (const std::vector<std::string>& misuse : misuses) {
                std::vector<const char*> args = {command.name};
                for (const std::string& a : misuse) args.push_back(a.c_str());
                const Ran r = run(args);
                std::string shown;
                for (const char* a : args) shown += std::string(" ") + (*a ? a : "''");
                for (const char* words : parser_words)
                    EXPECT_EQ(r.err.find(words), std::string::npos) << "rarovar" << shown << ": " << r.err;
            }
        }
    }
}

}  // namespace
