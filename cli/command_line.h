#pragma once
// The command line: rarovar COMMAND [OPTIONS]. Results go to `out`,
// diagnostics to `err`; the return value is the exit status (0 answered,
// 1 the engine could not answer or a batch row failed, 2 usage error).
#include <iosfwd>
#include <span>
#include <string>
#include <functional>

namespace CLI {
class App;
}

namespace rarovar::cli {

struct Io {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// What runs a command once its options are parsed.
using Runner = std::function<int(Io& io)>;

// A subcommand: `setup` adds its options to `sub` (bound to storage the
// returned runner owns) and returns the runner.
struct Command {
    const char* name;
    const char* summary;
    Runner (*setup)(CLI::App& sub);
};

// Every subcommand, in the order --help lists them. To add one, add its
// entry here (cli/command_line.cpp).
std::span<const Command> commands();

// Parses argv (argv[0] is the program) and runs the command.
int run_command_line(int argc, const char* const* argv, Io io);

// The version printed by --version.
std::string version_text();

}  // namespace rarovar::cli
