#include "cli/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <streambuf>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "inputs/files.h"
#include "inputs/text.h"

#ifndef RAROVAR_VERSION
#define RAROVAR_VERSION "0.0.0"
#endif

namespace rarovar::cli {

namespace {

const Command COMMANDS[] = {
    {"field", "the field (dBu) at a distance", &setup_field},
    {"distance", "the distance (km) to a field", &setup_distance},
    {"batch", "one answer per row of a CSV file", &setup_batch},
    {"contour", "the distance to a field on each radial, and the contour as a map", &setup_contour},
    {"haat", "a site's height above average terrain, from a terrain model", &setup_haat},
    {"profile", "the terrain along one radial, as a table and an SVG chart", &setup_profile},
    {"loss", "the terrain model's loss (Longley-Rice) over a profile file, and the field", &setup_loss},
    {"path", "the terrain model's loss and field from a site to a receiver over terrain, and its chart", &setup_path},
    {"coverage", "the terrain model's field over every step of every radial, as a raster and maps", &setup_coverage},
    {"study", "every pair of FM stations whose protected and interfering contours overlap", &setup_study},
};

const char* const FOOTER = R"(
Examples:
  rarovar field --erp 6 --haat 100 --channel 265 --distance 28        60.20
  rarovar distance --erp 6 --haat 100 --mhz 100.9 --field 60          28.29
  rarovar distance --erp 1000 --haat 300 --channel 15 --curve 50,90 --field 41
  rarovar batch stations.csv > answers.csv
  rarovar contour --lat 41-30-00N --lon 90-35-00W --mhz 98.1 --field 60 --erp 25 \
      --haat-file haat.csv --pattern pattern.csv --geojson contour.geojson
  rarovar study stations.csv --format csv > overlaps.csv

With no arguments rarovar starts the interactive form.
Exit status: 0 answered, 1 something the engine could not answer (for
study, an overlap), 2 a usage error, an input that cannot be read (a batch
row too) or an output that cannot be written. See rarovar(1).)";

// One line for standard error.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int usage_error(Io& io, std::string_view where, const std::string& what) {
    io.err << "rarovar" << (where.empty() ? "" : " ") << where << ": " << one_line(what) << "\n";
    return 2;
}

bool is_command(std::string_view name) {
    for (const Command& c : COMMANDS)
        if (name == c.name) return true;
    return name == "help";
}

// Edits (insert, delete, change, or swap two neighbours) from a to b.
size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// "; did you mean NAME?" for the name nearest to what was typed, when it is
// near enough to be a slip (two edits at most, and fewer than half the
// name's letters); "" otherwise.
std::string suggestion(std::string_view typed, const std::vector<std::string>& names) {
    std::string best;
    size_t best_distance = 3;
    for (const std::string& name : names) {
        const size_t d = edit_distance(typed, name);
        if (d < best_distance && 2 * d < name.size()) {
            best = name;
            best_distance = d;
        }
    }
    return best.empty() ? "" : "; did you mean " + best + "?";
}

std::vector<std::string> command_names() {
    std::vector<std::string> names;
    for (const Command& c : COMMANDS) names.emplace_back(c.name);
    names.emplace_back("help");
    return names;
}

// The long options of a command, with their dashes.
std::vector<std::string> option_names(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* opt : app.get_options())
        for (const std::string& n : opt->get_lnames()) names.push_back("--" + n);
    return names;
}

// The help of the program or of one of its commands, its usage line naming
// the program as typed: "Usage: rarovar field [OPTIONS]".
std::string help_text(const CLI::App& app, CLI::AppFormatMode mode = CLI::AppFormatMode::Normal) {
    const std::string name = app.get_parent() == nullptr ? "rarovar" : "rarovar " + app.get_name();
    return app.get_formatter()->make_help(&app, name, mode);
}

// CLI11's words for a parse error, made to name what the user typed: an
// option at the end of the line without its value, or an unknown option
// close to a known one.
std::string parse_error_text(const CLI::ParseError& e, const CLI::App* command) {
    const std::string what = e.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
        // "--erp: 1 required TEXT missing"
        const size_t colon = what.find(": ");
        if (colon != std::string::npos && what.find(" required ", colon) != std::string::npos &&
            what.rfind(" missing") == what.size() - 8) {
            const std::string name = what.substr(0, colon);
            std::string shown = name;
            if (command != nullptr) {
                const CLI::Option* opt = command->get_option_no_throw(name);
                if (opt != nullptr && !opt->get_option_text().empty()) shown += " " + opt->get_option_text();
            }
            return name + ": no value given (" + shown + ")";
        }
        // "--haat: At Most 1 required but received 2", "--ogr: At Most 2
        // required but received 4": the option twice.
        if (colon != std::string::npos && what.find(": At Most ", colon) == colon &&
            what.find(" required but received ", colon) != std::string::npos)
            return what.substr(0, colon) + ": given more than once";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr && command != nullptr) {
        // CLI11 lists the arguments it did not expect last to first; they
        // are named here in the order they were given.
        std::string extras;
        for (const std::string& extra : command->remaining())
            extras += (extras.empty() ? "" : " ") + inputs::shown(extra);
        const std::string text = extras.empty() ? what : "not expected: " + extras;
        for (const std::string& extra : command->remaining()) {
            if (extra.rfind("--", 0) != 0) continue;
            return text + suggestion(extra.substr(0, extra.find('=')), option_names(*command));
        }
        return text;
    }
    return what;
}

// Standard output as a stream buffer over file descriptor 1 that remembers
// the first failed write. After one, nothing more is written: every put
// fails, so the stream goes bad and the command's further writes cost
// nothing.
class StandardOutput : public std::streambuf {
public:
    StandardOutput() : buffer_(new char[SIZE]) {
        if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) fail(errno);
        else setp(buffer_.get(), buffer_.get() + SIZE);
    }

    // Flushes and closes; the errno of the first failure, 0 when none.
    int finish() {
        sync();
        // Anything written through the C library's stdout goes out too.
        std::cout.flush();
        if (std::fflush(stdout) != 0 && error_ == 0) error_ = errno;
        if (std::ferror(stdout) && error_ == 0) error_ = EIO;
        if (::close(STDOUT_FILENO) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
        return error_;
    }

protected:
    int_type overflow(int_type c) override {
        if (error_ != 0 || !drain()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    int sync() override { return error_ == 0 && drain() ? 0 : -1; }

    // A write larger than the buffer goes out at once, without a copy.
    std::streamsize xsputn(const char* data, std::streamsize n) override {
        if (error_ != 0) return 0;
        if (n <= epptr() - pptr()) {
            std::memcpy(pptr(), data, size_t(n));
            pbump(int(n));
            return n;
        }
        if (!drain() || !send(data, size_t(n))) return 0;
        return n;
    }

private:
    static constexpr size_t SIZE = 1 << 16;

    void fail(int error) {
        error_ = error == 0 ? EIO : error;
        setp(nullptr, nullptr);
    }

    bool drain() {
        const size_t n = size_t(pptr() - pbase());
        if (n == 0) return true;
        if (!send(pbase(), n)) return false;
        setp(buffer_.get(), buffer_.get() + SIZE);
        return true;
    }

    bool send(const char* data, size_t n) {
        while (n > 0) {
            const ssize_t k = ::write(STDOUT_FILENO, data, n);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) {
                fail(k < 0 ? errno : EIO);
                return false;
            }
            data += k;
            n -= size_t(k);
        }
        return true;
    }

    std::unique_ptr<char[]> buffer_;
    int error_ = 0;
};

// A standard stream closed at the start is opened on /dev/null (standard
// output read-only, so that writing to it still fails).
void hold_standard_streams_open() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == STDOUT_FILENO ? O_RDONLY : O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// Says why standard output failed and gives the status; a reader that has
// gone is no news to anyone.
int output_failed(int error) {
    if (error != EPIPE) {
        const std::string line = std::string("rarovar: cannot write standard output: ") + std::strerror(error) + "\n";
        const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
        (void)ignored;
    }
    return 2;
}

int (*form_write_error)() = nullptr;

void check_form_output() {
    const int error = form_write_error != nullptr ? form_write_error() : 0;
    if (error != 0) ::_exit(output_failed(error));
}

}  // namespace

int main_command_line(int argc, const char* const* argv) {
    // Which descriptors are closed is seen before anything is opened.
    StandardOutput buffer;
    hold_standard_streams_open();
    std::ostream out(&buffer);
    const int status = run_command_line(argc, argv, {std::cin, out, std::cerr});
    const int error = buffer.finish();
    return error != 0 ? output_failed(error) : status;
}

void check_standard_output_at_exit(int (*write_error)()) {
    form_write_error = write_error;
    std::atexit(check_form_output);
}

std::span<const Command> commands() { return COMMANDS; }

std::string version_text() { return std::string("rarovar ") + RAROVAR_VERSION; }

int run_command_line(int argc, const char* const* argv, Io io) {
    CLI::App app(
        "RAROVAR: the field strength of a broadcast station at a distance, or the distance "
        "to a field, from the F(50,50), F(50,10) and F(50,90) propagation curves.",
        "rarovar");
    app.footer(FOOTER);
    app.set_version_flag("--version", version_text());
    app.set_help_all_flag("--help-all", "Print the help of every command and exit");
    app.require_subcommand(1);
    app.fallthrough(false);

    std::vector<std::pair<CLI::App*, Runner>> runners;
    for (const Command& c : COMMANDS) {
        CLI::App* sub = app.add_subcommand(c.name, c.summary);
        runners.emplace_back(sub, c.setup(*sub));
    }
    CLI::App* help = app.add_subcommand("help", "help for rarovar or for one command");
    std::string help_topic;
    help->add_option("command", help_topic, "the command to describe");

    if (argc > 1) {
        const std::string first = argv[1];
        if (first[0] != '-' && !is_command(first)) {
            const std::string hint = suggestion(first, command_names());
            return usage_error(io, "",
                               "unknown command '" + first + "'" + (hint.empty() ? " (see rarovar --help)" : hint));
        }
        if (first[0] == '-' && first != "-h" && first != "--help" && first != "--help-all" && first != "--version") {
            const std::string hint = suggestion(first, {"--help", "--help-all", "--version"});
            return usage_error(io, "",
                               "unknown option '" + first + "'" + (hint.empty() ? " (see rarovar --help)" : hint));
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        const CLI::App* shown = &app;
        for (const auto& [sub, runner] : runners)
            if (sub->parsed()) shown = sub;
        io.out << help_text(*shown);
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        io.out << help_text(app, CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion&) {
        io.out << version_text() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        const CLI::App* command = nullptr;
        for (const auto& [sub, runner] : runners)
            if (sub->parsed()) command = sub;
        if (command == nullptr && help->parsed()) command = help;
        return usage_error(io, command != nullptr ? command->get_name() : "", parse_error_text(e, command));
    }
    if (help->parsed()) {
        if (help_topic.empty()) {
            io.out << help_text(app);
            return 0;
        }
        for (const auto& [sub, runner] : runners) {
            if (sub->get_name() == help_topic) {
                io.out << help_text(*sub);
                return 0;
            }
        }
        return usage_error(io, "help",
                           "unknown command '" + help_topic + "'" + suggestion(help_topic, command_names()));
    }
    for (auto& [sub, runner] : runners) {
        if (!sub->parsed()) continue;
        try {
            return runner(io);
        } catch (const UsageError& e) {
            return usage_error(io, sub->get_name(), e.what());
        } catch (const inputs::FileError& e) {
            return usage_error(io, "", e.what());
        } catch (const std::bad_alloc&) {
            // What ran out, not the library's name for it.
            return usage_error(io, sub->get_name(), "out of memory");
        }
    }
    return usage_error(io, "", "no command given (see rarovar --help)");
}

}  // namespace rarovar::cli
