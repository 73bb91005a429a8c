#pragma once
// The command line: rarovar COMMAND [OPTIONS]. Results go to `out`,
// diagnostics to `err`; the return value is the exit status (0 answered,
// 1 the engine could not answer or a batch row failed, 2 usage error).
#include <functional>
#include <iosfwd>
#include <span>
#include <string>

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

// The program's entry for a command line: run_command_line on the process's
// standard streams, standard output checked. Every write to it is checked,
// and at the end it is flushed and closed; when any of that fails, the
// status is 2 and standard error says `rarovar: cannot write standard
// output: REASON` (the system's text for the error), except for a pipe whose
// reader has gone (`| head -1`), which ends the program quietly. A standard
// stream that is closed when the program starts is held open on /dev/null,
// so that no file the command opens takes its place; for standard output
// that counts as a failed write.
int main_command_line(int argc, const char* const* argv);

// For the interactive form: registers, before the form starts, a check that
// runs at exit once the terminal has been given back. `write_error` gives
// the errno of the first write to standard output that failed (0 for none);
// a failure is reported as above and the exit status becomes 2.
void check_standard_output_at_exit(int (*write_error)());

// The version printed by --version.
std::string version_text();

}  // namespace rarovar::cli
