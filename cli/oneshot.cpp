// rarovar field and rarovar distance: one answer for one station.
#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/commands.h"
#include "cli/options.h"

namespace rarovar::cli {

namespace {

// One struct serves both commands; which of the two quantities `value` holds depends on the
// command that was set up.
struct OneShotArgs {
    StationArgs station;
    Units units;
    std::string format;
    std::string value;  // --distance or --field
};

// Writes the answer and its code; returns the exit status.
int report(Io& io, bool find_field, const StationChoice& c, double input, const Answer& a, const OneShotArgs& args) {
    const Units& u = args.units;
    // Written in both formats, and also when there is an answer that carries a code. Without an
    // answer the text form prints nothing to `out`, so this line is what tells the user why.
    if (a.code != Code::CURVES)
        io.err << "rarovar: code " << code_number(a.code) << ": " << message(a.code)
               << (a.answered ? "" : " (no answer)") << "\n";
    if (args.format == "json") {
        nlohmann::ordered_json inputs;
        // The inputs are given back as they were resolved: a power typed in dBk appears in kW and
        // a frequency as its channel. Height, distance and field return to the units the user
        // chose.
        inputs["erp_kw"] = c.station.erp_kw;
        if (args.station.heights == HeightUnit::FT)
            inputs["haat_ft"] = json_value(inputs::height_in(c.station.haat_m, HeightUnit::FT), true);
        else inputs["haat_m"] = c.station.haat_m;
        inputs["channel"] = c.station.channel;
        inputs["curve"] = curve_name(c.curve);
        if (find_field) {
            // The input is passed as converted even in km, because it comes from typed text and
            // not from the engine. For miles it has gone to km and back, and nine digits hide the
            // last-bit error of that trip.
            inputs["distance"] = json_value(distance_in(input, u.distance), true);
            inputs["distance_unit"] = unit_name(u.distance);
        } else {
            inputs["field"] = json_value(field_in(input, u.field), true);
            inputs["field_unit"] = unit_name(u.field);
        }
        nlohmann::ordered_json j;
        j["command"] = find_field ? "field" : "distance";
        j["inputs"] = inputs;
        // The key is present without an answer too, as null. An answer in the engine's own unit is
        // written in short float form, one in mV/m or miles to nine digits.
        if (!a.answered) j["result"] = nullptr;
        else if (find_field) j["result"] = json_value(field_in(a.value, u.field), u.field == FieldUnit::MVM);
        else j["result"] = json_value(distance_in(a.value, u.distance), u.distance == DistanceUnit::MI);
        j["unit"] = find_field ? unit_name(u.field) : unit_name(u.distance);
        j["code"] = code_number(a.code);
        j["message"] = message(a.code);
        io.out << j.dump() << "\n";
    } else if (a.answered) {
        std::string text;
        if (find_field) append_field(text, a.value, u);
        else append_distance(text, a.value, u);
        io.out << text << "\n";
    }
    // A code alone does not make the command fail; only the lack of an answer gives 1.
    return a.answered ? 0 : 1;
}

// Builds either command. The check on the value captures the unit by reference and reads it when
// it runs, after the unit flags have taken effect, so `--distance 10 --mi` and `--mi --distance
// 10` are checked alike.
Runner setup(CLI::App& sub, bool find_field) {
    auto args = std::make_shared<OneShotArgs>();
    add_station_options(sub, args->station);
    Units& units = args->units;
    if (find_field)
        sub.add_option("--distance", args->value, "distance from the station (km, or mi with --mi)")
            ->option_text("D")
            ->check(checked_by([&units](std::string_view text) { distance_km_value("", text, units.distance); }));
    else
        sub.add_option("--field", args->value, "field strength (dBu, or mV/m with --mvm)")
            ->option_text("F")
            ->check(checked_by([&units](std::string_view text) { field_dbu_value("", text, units.field); }));
    add_unit_options(sub, args->units);
    add_height_unit_option(sub, args->station.heights);
    add_format_option(sub, args->format, {"text", "json"});
    sub.footer(find_field ? "\nExample: rarovar field --erp 6 --haat 100 --channel 265 --distance 28   (prints 60.20)"
                          : "\nExample: rarovar distance --erp 6 --haat 100 --channel 265 --field 60   (prints 28.29)");
    // The copy of `args` keeps alive the storage the options and their checks refer to.
    return [args, find_field](Io& io) {
        // Resolved first, so a missing station option is reported before a missing distance or
        // field.
        const StationChoice c = resolve_station(args->station);
        const char* option = find_field ? "--distance" : "--field";
        if (args->value.empty()) throw UsageError(option, find_field ? "give the distance" : "give the field");
        if (find_field) {
            // The check during parsing threw its number away. The same rule runs again here to get
            // the value in km, now with the option's real name for errors.
            const double km = distance_km_value(option, args->value, args->units.distance);
            return report(io, true, c, km, field_at(c.station, c.curve, km), *args);
        }
        const double dbu = field_dbu_value(option, args->value, args->units.field);
        return report(io, false, c, dbu, distance_to(c.station, c.curve, dbu), *args);
    };
}

}  // namespace

Runner setup_field(CLI::App& sub) { return setup(sub, true); }
Runner setup_distance(CLI::App& sub) { return setup(sub, false); }

}  // namespace rarovar::cli
