/*
 * Reads, checks and resolves the options that commands share, and formats distances and fields for
 * output. A value is checked twice by the same rules: during parsing, through validators that give
 * CLI11 a message, and again when the resolve functions turn the stored strings into numbers and
 * throw UsageError under the option's name. Unit flags take effect as they are parsed, because
 * those checks depend on them. Distances are held in km and fields in dBu, with conversion on the
 * way in and out. Options are bound by reference, so their storage must outlive the parse.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>

#include "inputs/numbers.h"
#include "inputs/text.h"
#include "propagation/propagation.h"

namespace rarovar::cli {

namespace {

using inputs::append_fixed;
using inputs::converted_limit_text;
using inputs::limit_text;
using inputs::quoted;
constexpr auto trimmed = inputs::trim;

// `digits` significant digits, as %g writes them but without an exponent
// (180, 1.023, 0.0001) down to 1e-4; smaller values, which would need a
// row of zeros, with one (1.956e-07).
void append_significant(std::string& out, double v, int digits) {
    // The scientific form has one digit before the point, so digits - 1 places give `digits`
    // significant ones. It is the final text for tiny values, infinities and NaN; for others it
    // supplies the rounded value and its exponent.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, digits - 1);
    const double magnitude = std::fabs(v);
    if ((magnitude != 0.0 && magnitude < 1e-4) || !std::isfinite(v)) {
        out.append(buffer, r.ptr);
        return;
    }
    // The value rounded to its digits, then written out in full.
    double rounded = 0.0;
    // The rounded text is read back because the fixed form cannot round to the left of the point:
    // 12345 to three digits is 1.23e+04, which must come out as 12300.
    std::from_chars(buffer, r.ptr, rounded);
    const char* e = std::find(buffer, r.ptr, 'e');
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so the plus in "e+02" has to be stepped over.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, exponent);
    // The places still needed after the point: 180.04 to four digits is 1.800e+02, so 4 - 1 - 2 =
    // 1 place gives "180.0". Large values would make the count negative, hence the floor of 0.
    const auto f = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed,
                                 std::max(digits - 1 - exponent, 0));
    // Trailing zeros after the point are dropped, as %g drops them.
    char* end = f.ptr;
    // Zeros are cut only when there is a point, or 180 would turn into 18. "180.0" loses its zero
    // and then the bare point.
    if (std::find(buffer, end, '.') != end) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    out.append(buffer, end);
}

// One flag of an either-or pair, noted in `given`: the other one given too
// is a usage error naming the flag that came second.
void pick_one(std::string& given, const char* flag, const char* other) {
    // Only the opposite flag is refused; giving the same flag twice passes.
    if (given == other) throw CLI::ValidationError(flag, std::string("give ") + other + " or " + flag + ", not both");
    given = flag;
}

// An either-or pair of flags that set `target`: the pair shows as one line of
// the help, "FIRST or SECOND", and the second is listed only there.
template <class Value>
void add_flag_pair(CLI::App& app, Value& target, const char* first, Value first_value, const char* second,
                   Value second_value, const std::string& first_help, const std::string& second_help) {
    // Both callbacks share this string and run after the function has returned, so it lives on the
    // heap. With `--km --mi` the first stores "--km", and the second finds its opposite there and
    // throws.
    auto given = std::make_shared<std::string>();
    const auto add = [&](const char* flag, const char* other, Value value, const std::string& help) {
        return app.add_flag_callback(
            flag,
            [&target, given, flag, other, value] {
                // Must come before the assignment, so that a refused flag leaves the target as it
                // was.
                pick_one(*given, flag, other);
                target = value;
            },
            help)
            // Set as the flag is parsed: the values read in its unit are
            // checked after it, and the second of the pair on the line is
            // the one named.
            ->trigger_on_parse();
    };
    auto* a = add(first, second, first_value, first_help);
    auto* b = add(second, first, second_value, second_help);
    a->option_text(std::string("or ") + second);
    // CLI11 leaves an option in an empty group out of the help but still parses it.
    b->group("");
}

}  // namespace

// What counts is the value, not how it is written: 5.0 passes as 5, while 5.5 differs from its
// floor and is refused. Both limits are allowed values.
long whole_value(std::string_view option, std::string_view text, long lo, long hi) {
    const double v = number_value(option, text);
    if (v != std::floor(v) || v < double(lo) || v > double(hi))
        throw UsageError(option,
                         std::string(text) + " is not a whole number " + std::to_string(lo) + " to " + std::to_string(hi));
    // The range test has to come first, since converting a double that does not fit in a long is
    // undefined.
    return long(v);
}

// Commands take an empty string to mean the option was not given. Without this check, `--erp ""`
// from an unset shell variable would look like a missing option.
CLI::Validator given_value() {
    return CLI::Validator(
        [](std::string& value) { return trimmed(value).empty() ? std::string("no value given") : std::string(); },
        "", "given value");
}

// Adapts a rule that throws to CLI11, where a validator returns an error text and an empty string
// means the value is accepted. The rule's result is dropped, and exceptions other than UsageError
// pass through.
CLI::Validator checked_by(std::function<void(std::string_view)> rule) {
    return CLI::Validator(
        [rule = std::move(rule)](std::string& value) {
            if (trimmed(value).empty()) return std::string("no value given");
            try {
                rule(value);
            } catch (const UsageError& e) {
                // The first two characters are cut without looking at them, so a rule used here
                // must raise its error with an empty option name, as the rules in this file do.
                return std::string(e.what()).substr(2);  // without the option's empty name
            }
            return std::string();
        },
        "", "checked value");
}

CLI::Validator whole_number(long lo, long hi) {
    return checked_by([lo, hi](std::string_view text) { whole_value("", text, lo, hi); });
}

void add_height_unit_option(CLI::App& app, HeightUnit& unit) { add_height_unit_option(app, {&unit}); }

void add_height_unit_option(CLI::App& app, std::initializer_list<HeightUnit*> units) {
    // The pointers are copied into a vector because the array behind an initializer_list is gone
    // by the time the callback runs. The units they point to must still exist then. Without the
    // flag they keep the value they started with.
    app.add_flag_callback(
           "--ft",
           [targets = std::vector<HeightUnit*>(units)] {
               for (HeightUnit* unit : targets) *unit = HeightUnit::FT;
           },
           "heights (HAAT, RCAMSL, above ground) in feet, in and out")
        // Set as it is parsed, before the heights read in it are checked.
        ->trigger_on_parse();
}

Curve curve_value(std::string_view name, std::string_view text) {
    // As written ("50,50"), or in any case, blanks around, with a slash for
    // the comma or the family's F(...) round it.
    // As written or with the slash, the common forms, are told without a
    // copy of the text.
    for (const Curve curve : propagation::curve_families()) {
        const std::string_view n = curve_name(curve);
        // The lengths are compared first, as this form of std::equal reads as many characters of
        // `n` as `text` has. A slash matches only where the name has its comma.
        if (text.size() == n.size() && std::equal(text.begin(), text.end(), n.begin(),
                                                  [](char t, char c) { return t == c || (t == '/' && c == ','); }))
            return curve;
    }
    // The slower path for other spellings: " f(50/10) " is trimmed and raised to "F(50/10)", loses
    // the F( and ) to become "50/10", and then matches as "50,10".
    std::string t(trimmed(text));
    // The cast is needed because toupper is undefined for a negative char.
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (t.size() > 3 && t.front() == 'F' && t[1] == '(' && t.back() == ')') t = t.substr(2, t.size() - 3);
    for (char& c : t)
        if (c == '/') c = ',';
    // Collected while searching, so the list is complete exactly when nothing matched and the
    // error needs it.
    std::string names;
    for (const Curve curve : propagation::curve_families()) {
        if (t == curve_name(curve)) return curve;
        names += (names.empty() ? "" : ", ") + std::string(curve_name(curve));
    }
    // The last ", " becomes " or ", giving "50,50, 50,10 or 50,90". This works because the comma
    // inside a name has no blank after it, and it needs at least two families.
    throw UsageError(name, quoted(trimmed(text)) + " is not a curve (" + names.substr(0, names.rfind(", ")) + " or " +
                               names.substr(names.rfind(", ") + 2) + ")");
}

double distance_km_value(std::string_view name, std::string_view text, DistanceUnit unit) {
    const double d = number_value(name, text);
    const double km = unit == DistanceUnit::MI ? km_from_mi(d) : d;
    // Zero, negative and NaN values get a message of their own before the range is looked at.
    if (!(km > 0.0)) throw UsageError(name, "the distance must be greater than 0");
    if (km < DISTANCE_KM_MIN || km > DISTANCE_KM_MAX) {
        // The limits are tested in km but quoted in the user's unit. Once converted to miles they
        // are no longer the original figures, so they go through the formatter for converted
        // limits.
        const auto limit = unit == DistanceUnit::MI ? converted_limit_text : limit_text;
        throw UsageError(name, "outside " + limit(distance_in(DISTANCE_KM_MIN, unit)) + " to " +
                                   limit(distance_in(DISTANCE_KM_MAX, unit)) + " " + std::string(unit_name(unit)));
    }
    return km;
}

double field_dbu_value(std::string_view name, std::string_view text, FieldUnit unit) {
    const double f = number_value(name, text);
    // dBu is a logarithmic unit, so a field of 0 mV/m or less has no dBu value and must be stopped
    // before the conversion. For scale, 1 mV/m is 60 dBu.
    if (unit == FieldUnit::MVM && !(f > 0.0)) throw UsageError(name, "a field in mV/m must be greater than 0");
    const double dbu = unit == FieldUnit::MVM ? dbu_from_mvm(f) : f;
    // Put as a negated "inside" test so that a NaN is refused as well.
    if (!(dbu >= FIELD_DBU_MIN && dbu <= FIELD_DBU_MAX)) {
        const std::string range = unit == FieldUnit::MVM
                                      ? converted_limit_text(mvm_from_dbu(FIELD_DBU_MIN)) + " to " +
                                            converted_limit_text(mvm_from_dbu(FIELD_DBU_MAX)) + " mV/m"
                                      : limit_text(FIELD_DBU_MIN) + " to " + limit_text(FIELD_DBU_MAX) + " dBu";
        throw UsageError(name, "outside " + range);
    }
    return dbu;
}

std::string_view curve_name(Curve curve) {
    // The family's name without its F(...): "F(50,10)" is "50,10".
    std::string_view s = propagation::curve_name(curve);
    // A name of another shape is answered with the 50,50 family. That family's own name must
    // therefore have the F(...) shape, or this call would never end.
    if (s.size() < 3 || s.substr(0, 2) != "F(") return curve_name(Curve::F50_50);
    // Three characters go, two in front and one behind: "F(50,10)" has 8 and leaves 5. The result
    // is a view into the family's name, not a copy.
    return s.substr(2, s.size() - 3);
}

std::string_view unit_name(DistanceUnit unit) { return unit == DistanceUnit::MI ? "mi" : "km"; }
std::string_view unit_name(FieldUnit unit) { return unit == FieldUnit::MVM ? "mV/m" : "dBu"; }

double distance_in(double km, DistanceUnit unit) { return unit == DistanceUnit::MI ? mi_from_km(km) : km; }
double field_in(double dbu, FieldUnit unit) { return unit == FieldUnit::MVM ? mvm_from_dbu(dbu) : dbu; }

void append_distance(std::string& out, double km, const Units& units) {
    append_fixed(out, distance_in(km, units.distance), units.digits);
}

void append_field(std::string& out, double dbu, const Units& units) {
    // Fields in mV/m spread over many powers of ten, where fixed places would show small ones as
    // zero. With the default of 2 digits, 1.0234 mV/m gets four significant digits and prints as
    // 1.023.
    if (units.field == FieldUnit::MVM) append_significant(out, mvm_from_dbu(dbu), units.digits + 2);
    else append_fixed(out, dbu, units.digits);
}

double json_value(double engine_value, bool converted) {
    char buffer[64];
    // An unconverted value is narrowed to float and written in the fewest digits that identify it,
    // so 60.2 appears as 60.2 and not as 60.20000076. A converted one is cut to nine significant
    // digits. Reading the text back gives a double that JSON writes just as briefly.
    const auto r = converted
                       ? std::to_chars(buffer, buffer + sizeof buffer, engine_value, std::chars_format::general, 9)
                       : std::to_chars(buffer, buffer + sizeof buffer, float(engine_value));
    double v = 0.0;
    std::from_chars(buffer, r.ptr, v);
    return v;
}

void add_station_options(CLI::App& app, StationArgs& args) {
    app.add_option("--erp", args.erp, "effective radiated power, kW (any positive power)")->option_text("KW")->check(given_value());
    app.add_option("--erp-dbk", args.erp_dbk, "effective radiated power, dBk, in place of --erp")->option_text("DBK")->check(given_value());
    // The unit is captured by reference and read when the check runs, so --ft works before or
    // after --haat. The flag must be bound to this same args.heights.
    app.add_option("--haat", args.haat,
                   "antenna height above average terrain, m (limited to " + limit_text(HAAT_M_MIN) + " to " +
                       limit_text(HAAT_M_MAX) + ")")
        ->option_text("M")
        ->check(checked_by([&unit = args.heights](std::string_view text) { haat_value("", text, unit); }));
    app.add_option("--channel", args.channel,
                   "TV channel " + std::to_string(TV_CHANNEL_FIRST) + " to " + std::to_string(TV_CHANNEL_LAST) +
                       " or FM channel " + std::to_string(FM_CHANNEL_FIRST) + " to " + std::to_string(FM_CHANNEL_LAST))
        ->option_text("N")->check(given_value());
    app.add_option("--mhz", args.mhz, "frequency in MHz, in place of --channel")->option_text("MHZ")->check(given_value());
    app.add_option("--curve", args.curve, "propagation curve: 50,50 (default), 50,10 or 50,90")->option_text("C")->check(given_value());
}

void add_unit_options(CLI::App& app, Units& units) {
    add_flag_pair(app, units.distance, "--km", DistanceUnit::KM, "--mi", DistanceUnit::MI,
                  "distances in km (default) or statute miles, in and out", "distances in statute miles, in and out");
    add_field_unit_options(app, units.field);
    // The limit of 9 means at most 11 significant digits for mV/m, which fits the buffer in
    // append_significant easily.
    app.add_option("--digits", units.digits,
                   "digits after the point for km, mi and dBu (default 2); mV/m get N+2 significant digits")
        ->option_text("N")
        ->check(CLI::Range(0, 9));
}

void add_field_unit_options(CLI::App& app, FieldUnit& unit) {
    add_flag_pair(app, unit, "--dbu", FieldUnit::DBU, "--mvm", FieldUnit::MVM,
                  "fields in dBu (default) or mV/m, in and out", "fields in mV/m, in and out");
}

void add_format_option(CLI::App& app, std::string& format, const std::vector<std::string>& allowed) {
    // Sets the default before parsing, so a command that is given no --format still finds a valid
    // one. `allowed` must not be empty.
    format = allowed.front();
    std::string names;
    for (const auto& a : allowed) names += (names.empty() ? "" : "|") + a;
    app.add_option("--format", format, "output format: " + names + " (default " + allowed.front() + ")")
        ->option_text("F")
        ->check(CLI::IsMember(allowed));
}

// Neither option given is not an error here but an empty result; a command that needs the power
// has to insist on it, as resolve_station does.
std::optional<double> resolve_erp(const StationArgs& args) {
    if (!args.erp.empty() && !args.erp_dbk.empty()) throw UsageError("--erp", "give --erp or --erp-dbk, not both");
    if (!args.erp.empty()) return erp_kw_value("--erp", args.erp);
    if (!args.erp_dbk.empty()) return erp_dbk_value("--erp-dbk", args.erp_dbk);
    return std::nullopt;
}

int resolve_channel(const StationArgs& args) {
    // The two are equal when both are empty or both are given, so one test catches both mistakes
    // and the message then tells them apart.
    if (args.channel.empty() == args.mhz.empty())
        throw UsageError("--channel", args.channel.empty() ? "give the channel with --channel N or --mhz MHZ"
                                                           : "give --channel or --mhz, not both");
    return args.mhz.empty() ? channel_value("--channel", args.channel) : mhz_channel_value("--mhz", args.mhz);
}

StationChoice resolve_station(const StationArgs& args) {
    StationChoice c;
    if (args.erp.empty() && args.erp_dbk.empty())
        throw UsageError("--erp", "give the ERP with --erp KW or --erp-dbk DBK");
    if (args.haat.empty()) throw UsageError("--haat", "give the antenna height in m");
    // The dereference is valid because the test above has made sure that one of the two power
    // options is there; keep that test ahead of this line.
    c.station.erp_kw = *resolve_erp(args);
    c.station.haat_m = haat_value("--haat", args.haat, args.heights);
    c.station.channel = resolve_channel(args);
    c.curve = curve_value("--curve", args.curve);
    return c;
}

}  // namespace rarovar::cli
