/*
 * Takes the terrain model's options from the command line to a printed answer. add_itm_options
 * binds each option to a string in ItmArgs, which parsing fills after the function has returned,
 * so that struct must outlive the parse. resolve_itm then turns the strings into the model's
 * parameters, itm_point_to_point runs the model and restates its refusals as errors about an
 * option, and write_itm_result prints the result as text, CSV or JSON.
 */
#include "cli/itm_options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/options.h"
#include "inputs/numbers.h"

namespace rarovar::cli {

namespace {

// The whole numbers --climate and --mdvar may be; the model refuses the
// modes of variability in between that it has no meaning for (4 to 9, ...).
constexpr long CLIMATE_FIRST = static_cast<long>(itm::Climate::Equatorial);
constexpr long CLIMATE_LAST = static_cast<long>(itm::Climate::MaritimeTemperateOverSea);
// The largest mode is broadcast with both additions: 3 + 10 + 20 = 33.
constexpr long MDVAR_FIRST = 0, MDVAR_LAST = 33;

// The option each of the model's refusals comes from.
const char* option_of(itm::InputFault fault, const char* profile_option) {
    switch (fault) {
    case itm::InputFault::Frequency:
        return "--freq";
    case itm::InputFault::TxHeight:
        return "--tx-height";
    case itm::InputFault::RxHeight:
        return "--rx-height";
    case itm::InputFault::Climate:
        return "--climate";
    case itm::InputFault::Refractivity:
        return "--n0";
    case itm::InputFault::Polarization:
        return "--polarization";
    case itm::InputFault::Permittivity:
        return "--epsilon";
    case itm::InputFault::Conductivity:
        return "--sigma";
    case itm::InputFault::Mdvar:
        return "--mdvar";
    case itm::InputFault::TimePercent:
        return "--time";
    case itm::InputFault::LocationPercent:
        return "--location";
    case itm::InputFault::SituationPercent:
        return "--situation";
    default:
        // A fault without a case above is put down to the profile, under the name the caller
        // passed. A new fault that comes from an option needs its own case, or the user is pointed
        // at the profile instead.
        return profile_option;
    }
}

// The name must stand for a single function: `auto` cannot pick one from an overloaded set.
constexpr auto fixed = inputs::fixed_text;

// A value for JSON to `decimals` places, as the double nearest that
// decimal (which JSON then writes in its shortest form).
double rounded(double v, int decimals) { return inputs::parse_number(fixed(v, decimals)).value_or(v); }

// The separator goes in front of a name once `out` holds something, so none trails and an empty
// list gives an empty string. Two names "a" and "b" with ";" give "a;b".
std::string joined(const std::vector<std::string_view>& names, const char* separator) {
    std::string out;
    for (const auto n : names) out += (out.empty() ? "" : separator) + std::string(n);
    return out;
}

}  // namespace

void add_itm_options(CLI::App& app, ItmArgs& a, ItmOptions options) {
    if (options.frequency) app.add_option("--freq", a.freq, "frequency, MHz (20 to 20000)")->option_text("MHZ")->check(given_value());
    // The range is checked during parsing and again in resolve_itm, which makes the number. Both
    // use the same two constants, so change the range there and not in one of the calls.
    app.add_option("--climate", a.climate,
                   "radio climate 1 to 7: 1 equatorial, 2 continental subtropical, 3 maritime subtropical, "
                   "4 desert, 5 continental temperate (default), 6 maritime temperate over land, 7 over sea")
        ->option_text("N")->check(whole_number(CLIMATE_FIRST, CLIMATE_LAST));
    app.add_option("--n0", a.n0, "surface refractivity at sea level, N-units (250 to 400, default 301)")
        ->option_text("N")->check(given_value());
    // IsMember compares exactly here, so "Vertical" is refused. resolve_itm relies on this when it
    // takes whatever is not "vertical" as horizontal.
    app.add_option("--polarization", a.polarization, "horizontal (default) or vertical")
        ->option_text("P")
        ->check(CLI::IsMember({"horizontal", "vertical"}));
    app.add_option("--epsilon", a.epsilon, "relative permittivity of the ground (default 15)")->option_text("E");
    app.add_option("--sigma", a.sigma, "conductivity of the ground, S/m (default 0.005)")->option_text("S");
    app.add_option("--mdvar", a.mdvar,
                   "mode of variability: 0 single message, 1 accidental, 2 mobile, 3 broadcast (default); "
                   "+10 without location variability, +20 without direct situation variability")
        ->option_text("N")->check(whole_number(MDVAR_FIRST, MDVAR_LAST));
    app.add_option("--time", a.time, "% of the time the loss is not exceeded (default 50)")->option_text("P");
    app.add_option("--location", a.location, "% of locations (default 50)")->option_text("P");
    app.add_option("--situation", a.situation, "% of situations: the confidence (default 50)")->option_text("P");
}

// Values are converted in the order written, so of several bad ones the first in this order is
// reported. An empty string leaves the member as a fresh itm::Parameters has it. The plain numbers
// are only read here, without limits: a refusal by the model itself surfaces later, through
// itm_point_to_point.
itm::Parameters resolve_itm(const ItmArgs& a) {
    itm::Parameters p;
    // The frequency has no default to fall back on. A command that takes it from elsewhere must
    // fill a.freq before calling this.
    if (a.freq.empty()) throw UsageError("--freq", "give the frequency, MHz");
    p.frequency_mhz = number_value("--freq", a.freq);
    if (!a.climate.empty()) p.climate = static_cast<itm::Climate>(whole_value("--climate", a.climate, CLIMATE_FIRST, CLIMATE_LAST));
    if (!a.n0.empty()) p.n0 = number_value("--n0", a.n0);
    // No test for empty is needed, since this string starts out as "horizontal".
    p.polarization = a.polarization == "vertical" ? itm::Polarization::Vertical : itm::Polarization::Horizontal;
    if (!a.epsilon.empty()) p.epsilon = number_value("--epsilon", a.epsilon);
    if (!a.sigma.empty()) p.sigma = number_value("--sigma", a.sigma);
    if (!a.mdvar.empty()) p.mdvar = int(whole_value("--mdvar", a.mdvar, MDVAR_FIRST, MDVAR_LAST));
    if (!a.time.empty()) p.time = number_value("--time", a.time);
    if (!a.location.empty()) p.location = number_value("--location", a.location);
    if (!a.situation.empty()) p.situation = number_value("--situation", a.situation);
    return p;
}

itm::Result itm_point_to_point(std::span<const double> elevations_m, double step_m, double h_tx_m, double h_rx_m,
                               const itm::Parameters& parameters, const char* profile_option) {
    // Only the model's InputError is turned into a usage error; other exceptions go on to the
    // caller unchanged.
    try {
        return itm::point_to_point(elevations_m, step_m, h_tx_m, h_rx_m, parameters);
    } catch (const itm::InputError& e) {
        // The model's wording is kept, and option_of adds the option to blame. Those names are
        // fixed, so a command that calls this should offer its heights as --tx-height and
        // --rx-height.
        throw UsageError(option_of(e.fault(), profile_option), e.what());
    }
}

void write_itm_result(Io& io, const char* command, const std::string& format, const itm::Result& r,
                      double frequency_mhz, std::optional<double> erp_kw, const std::vector<ItmColumn>& head,
                      const std::string& text_head) {
    const std::vector<std::string_view> warnings = itm::warning_names(r.warnings);
    // One bit is tried at a time, lowest first; shifting the top bit out of the uint32_t leaves 0,
    // which ends the loop. Warnings of 5 (bits 1 and 4) give two lines. Each bit the model sets
    // must have a name, because front() may not be called on an empty list.
    for (uint32_t bit = 1; bit != 0; bit <<= 1)
        if (r.warnings & bit)
            io.err << "rarovar " << command << ": warning: " << itm::warning_names(bit).front() << ": "
                   << itm::warning_meaning(bit) << "\n";
    // Stays empty without an ERP. The three formats test it, so the field is then left out
    // altogether and not shown as zero.
    std::optional<double> field;
    if (erp_kw) field = itm::field_dbu(*erp_kw, r.loss_db, frequency_mhz);
    const itm::Intermediate& i = r.intermediate;
    if (format == "json") {
        // ordered_json keeps keys in the order they are set, so the order of the statements below
        // is the order of the output, with the command's own columns first.
        nlohmann::ordered_json j;
        // A column of 0 decimals goes in as an integer, because a double would be dumped with a
        // point: 12.6 becomes 13, not 13.0.
        for (const ItmColumn& c : head) {
            if (c.decimals == 0)
                j[c.name] = std::llround(c.value);
            else
                j[c.name] = rounded(c.value, c.decimals);
        }
        // JSON carries one more place than text and CSV: a loss of 142.34567 is 142.346 here and
        // 142.35 there.
        j["loss_db"] = rounded(r.loss_db, 3);
        j["free_space_db"] = rounded(r.free_space_db, 3);
        j["mode"] = itm::mode_name(r.mode);
        j["warnings"] = warnings;
        if (field) j["field_dbu"] = rounded(*field, 3);
        // In the pairs, index 0 is the transmitter's end and 1 the receiver's. The horizon angles
        // are in radians, where small differences matter, hence nine places; six places of a km
        // are a millimetre.
        j["intermediate"] = {
            {"d_km", rounded(i.d_m / 1000.0, 6)},
            {"theta_hzn_tx_rad", rounded(i.theta_hzn_rad[0], 9)},
            {"theta_hzn_rx_rad", rounded(i.theta_hzn_rad[1], 9)},
            {"d_hzn_tx_m", rounded(i.d_hzn_m[0], 3)},
            {"d_hzn_rx_m", rounded(i.d_hzn_m[1], 3)},
            {"h_e_tx_m", rounded(i.h_e_m[0], 3)},
            {"h_e_rx_m", rounded(i.h_e_m[1], 3)},
            {"n_s", rounded(i.n_s, 3)},
            {"delta_h_m", rounded(i.delta_h_m, 3)},
            {"a_ref_db", rounded(i.a_ref_db, 3)},
        };
        io.out << j.dump() << "\n";
    } else if (format == "csv") {
        // The header and the row below it are built separately and must keep the same order of
        // columns, with the optional field last in both.
        for (const ItmColumn& c : head) io.out << c.name << ',';
        io.out << "loss_db,free_space_db,mode,warnings" << (field ? ",field_dbu" : "") << "\n";
        for (const ItmColumn& c : head) io.out << fixed(c.value, c.decimals) << ',';
        // The warnings share one column, so they are joined with semicolons; a comma would split
        // them into further columns.
        io.out << fixed(r.loss_db, 2) << ',' << fixed(r.free_space_db, 2) << ',' << itm::mode_name(r.mode) << ','
               << joined(warnings, ";");
        if (field) io.out << ',' << fixed(*field, 2);
        io.out << "\n";
    } else {
        // Printed exactly as given, so a command's text must end with its own line break.
        io.out << text_head;
        io.out << "basic transmission loss  " << fixed(r.loss_db, 2) << " dB\n";
        io.out << "free-space loss          " << fixed(r.free_space_db, 2) << " dB\n";
        io.out << "mode                     " << itm::mode_name(r.mode) << "\n";
        if (field) io.out << "field at the receiver    " << fixed(*field, 2) << " dBu\n";
        io.out << "warnings                 " << (warnings.empty() ? "none" : joined(warnings, ", ")) << "\n";
        io.out << "path                     " << fixed(i.d_m / 1000.0, 3) << " km, delta h " << fixed(i.delta_h_m, 1)
               << " m, N_s " << fixed(i.n_s, 1) << "\n";
        io.out << "effective heights        " << fixed(i.h_e_m[0], 1) << " m and " << fixed(i.h_e_m[1], 1) << " m\n";
        io.out << "horizons                 " << fixed(i.d_hzn_m[0] / 1000.0, 3) << " km and "
               << fixed(i.d_hzn_m[1] / 1000.0, 3) << " km from the ends\n";
    }
    // Pushes the answer out now, so that a failed write shows in the stream's state when this
    // returns.
    io.out.flush();
}

}  // namespace rarovar::cli
