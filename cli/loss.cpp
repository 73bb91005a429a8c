// rarovar loss: the terrain model's basic transmission loss over a profile
// file, with its mode, its warnings and, given an ERP, the field at the
// receiver.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/commands.h"
#include "cli/itm_options.h"
#include "cli/options.h"
#include "inputs/files.h"
#include "inputs/profile_file.h"
#include "inputs/table.h"

namespace rarovar::cli {

namespace {

// A raw string, so line breaks and the backslash in the example are printed as they stand. The
// line break straight after the opening parenthesis sets the text off from the options above it.
const char* const EXAMPLE = R"(
Example: the loss and the field 9.1 m above the ground at the far end of
a profile, from a 3 kW FM station 150 m above the ground at its start:
  rarovar loss --profile path.csv --freq 98.1 --tx-height 150 \
      --rx-height 9.1 --erp 3

The profile is CSV with a header distance_km,elevation_m, its rows equally
spaced from 0 km at the transmitter to the receiver, or the model's own
form: the number of intervals, the interval in m, then the elevations.
Exit status: 0 answered (the model's warnings, if any, are in the output
and on standard error); 2 a usage error, a profile that cannot be read,
or an input outside the model's range.)";

// Numbers are kept as typed, so that an empty string can mean "not given" and run can name the
// option when a conversion fails.
struct LossArgs {
    std::string profile, tx_height, rx_height, erp, format;
    ItmArgs itm;
};

// The options are all converted before the profile is opened, so a mistake in them is reported
// without reading the file. Those errors leave as a UsageError; a bad profile is reported here.
int run(const LossArgs& a, Io& io) {
    if (a.profile.empty()) throw UsageError("--profile", "give the terrain profile file");
    if (a.tx_height.empty()) throw UsageError("--tx-height", "give the transmitting antenna's height above ground, m");
    if (a.rx_height.empty()) throw UsageError("--rx-height", "give the receiving antenna's height above ground, m");
    const double h_tx = number_value("--tx-height", a.tx_height);
    const double h_rx = number_value("--rx-height", a.rx_height);
    const itm::Parameters parameters = resolve_itm(a.itm);
    std::optional<double> erp_kw;
    if (!a.erp.empty()) {
        erp_kw = number_value("--erp", a.erp);
        // The negated test also refuses a NaN. The field in dBu is a logarithm of the power, so 0
        // kW would have no value.
        if (!(*erp_kw > 0.0)) throw UsageError("--erp", "the ERP must be greater than 0 kW");
    }
    inputs::TerrainProfile profile;
    try {
        profile = inputs::read_profile(inputs::read_file(a.profile, inputs::PROFILE_FILE), a.profile);
    } catch (const inputs::InputError& e) {
        // An unreadable or malformed profile ends with the same status as a usage error, but
        // without naming an option.
        io.err << "rarovar loss: " << e.what() << "\n";
        return 2;
    }
    // "--profile" is the name reported for a refusal that option_of ties to no other option.
    const itm::Result r = itm_point_to_point(profile.elevation_m, profile.step_m, h_tx, h_rx, parameters, "--profile");
    write_itm_result(io, "loss", a.format, r, parameters.frequency_mhz, erp_kw);
    return 0;
}

}  // namespace

Runner setup_loss(CLI::App& sub) {
    // The options hold references into this struct, and the parse writes through them after
    // setup_loss has returned. The returned runner shares ownership, so it has to be kept until
    // the parse is over. A shared pointer is used because std::function needs a copyable callable.
    auto args = std::make_shared<LossArgs>();
    LossArgs& a = *args;
    sub.add_option("--profile", a.profile, "the terrain profile from the transmitter to the receiver (CSV or the model's form)")
        ->option_text("FILE");
    sub.add_option("--tx-height", a.tx_height, "the transmitting antenna above ground, m (0.5 to 3000)")
        ->option_text("M")->check(given_value());
    sub.add_option("--rx-height", a.rx_height, "the receiving antenna above ground, m (0.5 to 3000)")->option_text("M")->check(given_value());
    add_itm_options(sub, a.itm);
    sub.add_option("--erp", a.erp, "effective radiated power, kW: adds the field at the receiver (dBu)")
        ->option_text("KW")->check(given_value());
    add_format_option(sub, a.format, {"text", "csv", "json"});
    sub.footer(EXAMPLE);
    return [args](Io& io) { return run(*args, io); };
}

}  // namespace rarovar::cli
