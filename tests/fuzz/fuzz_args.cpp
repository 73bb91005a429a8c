// The argument parser on any command line: the bytes are split into
// arguments at zero bytes. Findings: a crash, undefined behaviour or an
// exception that escapes, an exit status other than 0, 1 and 2, a usage
// error that writes a result or more than one line, and any write to the
// console or way out. Command lines that name files are left out, so that
// no file is read or written: batch, a path, and contour's file options.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "fuzz_support.h"
#include "runtime/report.h"
#include "terminal/screen.h"

using namespace rarovar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_exit_hook(&abort_on_exit);
    std::vector<std::string> args{"rarovar"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(char(data[i]));
        }
    }
    args.push_back(current);
    for (const std::string& a : args) {
        if (a.find('/') != std::string::npos || a == "batch") return 0;
        for (const char* option : {"--haat-file", "--pattern", "--geojson", "--kml", "--svg"})
            if (a.rfind(option, 0) == 0) return 0;
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());

    std::istringstream in;
    std::ostringstream out, err;
    const int status = rarovar::cli::run_command_line(int(argv.size()), argv.data(), {in, out, err});
    if (status < 0 || status > 2) fail("exit status out of range", std::to_string(status));
    if (status == 2) {
        const std::string e = err.str();
        if (!out.str().empty()) fail("a usage error wrote a result", out.str());
        if (std::count(e.begin(), e.end(), '\n') != 1 || e.back() != '\n') fail("a usage error not on one line", e);
    }
    if (screen_contains("ERROR") || cursor_column() != 0 || cursor_row() != 0) fail("the console was written");
    return 0;
}
