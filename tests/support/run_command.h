#pragma once
// The program's command line run in-process, as `rarovar ARGS...`, with
// standard input given as text and both output streams caught.
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace test_support {

struct CommandRun {
    int status = -1;
    std::string out, err;
};

inline CommandRun run_rarovar(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "rarovar");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = rarovar::cli::run_command_line(int(argv.size()), argv.data(), {in, out, err});
    return {status, out.str(), err.str()};
}

}  // namespace test_support
