#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/commands.h"
#include "cli/options.h"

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

With no arguments rarovar starts the interactive form.
Exit status: 0 answered, 1 the engine could not answer (or a batch row
failed), 2 usage error. See rarovar(1).)";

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

}  // namespace

std::span<const Command> commands() { return COMMANDS; }

std::string version_text() { return std::string("rarovar ") + RAROVAR_VERSION; }

int run_command_line(int argc, const char* const* argv, Io io) {
    CLI::App app("RAROVAR: the field strength of a broadcast station at a distance, or the distance "
                 "to a field, from the F(50,50), F(50,10) and F(50,90) propagation curves.",
                 "rarovar");
    app.footer(FOOTER);
    app.set_version_flag("--version", version_text());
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
        if (first[0] != '-' && !is_command(first))
            return usage_error(io, "", "unknown command '" + first + "' (see rarovar --help)");
        if (first[0] == '-' && first != "-h" && first != "--help" && first != "--help-all" && first != "--version")
            return usage_error(io, "", "unknown option '" + first + "' (see rarovar --help)");
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        const CLI::App* shown = &app;
        for (const auto& [sub, runner] : runners)
            if (sub->parsed()) shown = sub;
        io.out << shown->help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        io.out << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion&) {
        io.out << version_text() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::string where;
        for (const auto& [sub, runner] : runners)
            if (sub->parsed()) where = sub->get_name();
        return usage_error(io, where, e.what());
    }
    if (help->parsed()) {
        if (help_topic.empty()) {
            io.out << app.help();
            return 0;
        }
        for (const auto& [sub, runner] : runners) {
            if (sub->get_name() == help_topic) {
                io.out << sub->help();
                return 0;
            }
        }
        return usage_error(io, "help", "unknown command '" + help_topic + "'");
    }
    for (auto& [sub, runner] : runners) {
        if (!sub->parsed()) continue;
        try {
            return runner(io);
        } catch (const UsageError& e) {
            return usage_error(io, sub->get_name(), e.what());
        }
    }
    return usage_error(io, "", "no command given (see rarovar --help)");
}

}  // namespace rarovar::cli
