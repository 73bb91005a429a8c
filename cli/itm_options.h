#pragma once
// The terrain model's options, shared by the commands that run it (loss,
// path): the radio system, the climate and the percentages; and how its
// answer is written.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "itm/itm.h"

namespace CLI {
class App;
}

namespace rarovar::cli {

// As typed; an empty string is an option not given (its default holds),
// except for --freq, which a command may require.
struct ItmArgs {
    std::string freq, climate, n0, polarization = "horizontal", epsilon, sigma, mdvar, time, location, situation;
};

// --freq, --climate, --n0, --polarization, --epsilon, --sigma, --mdvar,
// --time, --location, --situation; with {.frequency = false}, without
// --freq, for a command that takes the frequency from elsewhere (and sets
// args.freq itself).
struct ItmOptions {
    bool frequency = true;
};
void add_itm_options(CLI::App& app, ItmArgs& args, ItmOptions options = {});

// The model's parameters from the options: UsageError for a value that is
// not a number, not a whole number where one is needed, or outside the
// model's domain (named by its option).
itm::Parameters resolve_itm(const ItmArgs& args);

// The model over a profile; an input it refuses is a UsageError naming the
// option it came from (`profile_option` for the profile itself).
itm::Result itm_point_to_point(std::span<const double> elevations_m, double step_m, double h_tx_m, double h_rx_m,
                               const itm::Parameters& parameters, const char* profile_option);

// A value a command puts before the answer: a JSON key and CSV column.
struct ItmColumn {
    const char* name;
    double value;
    int decimals;
};

// The answer in `format` (text, csv or json) on standard output, with the
// field at the receiver when an ERP is given, after the command's own
// `head` (JSON keys and CSV columns) or `text_head` (lines of text); each
// warning also on standard error, after "rarovar COMMAND: warning: ".
void write_itm_result(Io& io, const char* command, const std::string& format, const itm::Result& result,
                      double frequency_mhz, std::optional<double> erp_kw, const std::vector<ItmColumn>& head = {},
                      const std::string& text_head = "");

}  // namespace rarovar::cli
