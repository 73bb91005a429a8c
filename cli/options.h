#pragma once
// The pieces every command shares: the station options, the units, the
// output formats, and the rules that turn a typed value into an engine
// input. Batch columns and command options go through the same rules; only
// the name in the messages differs ("--haat" or "haat_m").
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rarovar.h"
#include "inputs/heights.h"
#include "inputs/values.h"
#include "propagation/station_values.h"

namespace CLI {
class App;
class Validator;
}  // namespace CLI

namespace rarovar::cli {

// A refused input: the option (or column) and the reason. The command line
// prints it as one line on standard error and exits with status 2. The
// rooms below throw the same type for a value they refuse.
using UsageError = inputs::ValueError;

// A number by the rule of inputs/numbers.h, or UsageError naming the option.
using inputs::number_value;
// A whole number lo to hi by the same rule, or UsageError naming the
// option: "2.5 is not a whole number 3 to 36000".
long whole_value(std::string_view option, std::string_view text, long lo, long hi);

// What a numeric option declares where it is added (`->check(...)`), so
// that the parse refuses it before any command runs:
// - given_value(): a value that is not empty. An empty one ('', or an unset
//   shell variable) is a mistake, never "take the default": "--erp: no value
//   given". Its range is the rule that reads it (erp_kw_value, ...).
// - whole_number(lo, hi): a whole number lo to hi, by whole_value().
// - checked_by(rule): a value `rule` takes, where it throws UsageError with
//   the reason for any other. For a range in a unit another option chooses,
//   the rule reads that unit by reference: --mi, --mvm and --ft take effect
//   as they are parsed, so the unit is set when the value is checked,
//   wherever the flag is on the line: checked_by([&u = units.distance](auto
//   t) { distance_km_value("", t, u); }).
CLI::Validator given_value();
CLI::Validator whole_number(long lo, long hi);
CLI::Validator checked_by(std::function<void(std::string_view)> rule);

enum class DistanceUnit { KM, MI };
using inputs::HeightUnit;
enum class FieldUnit { DBU, MVM };

// How distances and fields are read and written.
struct Units {
    DistanceUnit distance = DistanceUnit::KM;
    FieldUnit field = FieldUnit::DBU;
    // Digits after the point for km, mi and dBu; mV/m are written with
    // digits + 2 significant digits.
    int digits = 2;
};

// The station as typed. Exactly one of erp / erp_dbk and one of channel /
// mhz are given; an empty string is an option not given.
struct StationArgs {
    std::string erp;
    std::string erp_dbk;
    std::string haat;
    std::string channel;
    std::string mhz;
    std::string curve = "50,50";
    HeightUnit heights = HeightUnit::M;  // of --haat
};

// --erp KW | --erp-dbk DBK, --haat M, --channel N | --mhz MHZ, --curve C.
void add_station_options(CLI::App& app, StationArgs& args);
// --km | --mi, --dbu | --mvm, --digits N.
void add_unit_options(CLI::App& app, Units& units);
// --ft: heights in feet (metres without it), in and out, for each of
// `units` (a command whose heights are read by two sets of options).
void add_height_unit_option(CLI::App& app, HeightUnit& unit);
void add_height_unit_option(CLI::App& app, std::initializer_list<HeightUnit*> units);
// --dbu | --mvm alone, for a command that reads a field but writes no
// value in the chosen units.
void add_field_unit_options(CLI::App& app, FieldUnit& unit);
// --format F, one of `allowed`; the first is the default.
void add_format_option(CLI::App& app, std::string& format, const std::vector<std::string>& allowed);

struct StationChoice {
    Station station;
    Curve curve = Curve::F50_50;
};

// The station and curve from the options, or UsageError.
StationChoice resolve_station(const StationArgs& args);
// Its parts, for a command that may take the ERP or the HAAT from
// elsewhere: the ERP in kW from --erp or --erp-dbk (empty when neither is
// given; both is a UsageError), and the channel from --channel or --mhz
// (exactly one of them).
std::optional<double> resolve_erp(const StationArgs& args);
int resolve_channel(const StationArgs& args);

// The rules, each naming `name` in its refusal: a station's values
// (propagation/station_values.h), heights and rotations (inputs/values.h).
using inputs::height_value;
using inputs::rotation_value;
using propagation::channel_value;
using propagation::erp_dbk_value;
using propagation::erp_kw_value;
using propagation::haat_value;
using propagation::mhz_channel_value;
Curve curve_value(std::string_view name, std::string_view text);
double distance_km_value(std::string_view name, std::string_view text, DistanceUnit unit);
double field_dbu_value(std::string_view name, std::string_view text, FieldUnit unit);

// The curve as written in options, columns and JSON: "50,50", "50,10",
// "50,90".
std::string_view curve_name(Curve curve);
std::string_view unit_name(DistanceUnit unit);
std::string_view unit_name(FieldUnit unit);

// An engine value in the chosen unit.
double distance_in(double km, DistanceUnit unit);
double field_in(double dbu, FieldUnit unit);

// An engine value written in the chosen unit with the chosen digits, into
// `out` (appended), without allocating when `out` has room.
void append_distance(std::string& out, double km, const Units& units);
void append_field(std::string& out, double dbu, const Units& units);

// A value for JSON: an engine value (a float) by its shortest decimal form,
// a converted one to the nine digits a float carries.
double json_value(double engine_value, bool converted);

}  // namespace rarovar::cli
