/*
 * Turns the arguments of rarovar contour into one settings value, or into a message and an exit
 * status. CLI11 only sorts the arguments into a map of texts keyed by option name; a second pass
 * then requires, converts and cross-checks them, so that numbers and coordinates follow the
 * program's own parsing rules and messages can quote what was typed. The first fault found in that
 * pass is thrown as a UsageError and caught before control returns to the caller. The input tables
 * are named here but not read.
 */
#include "contour/options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "contour/coordinates.h"
#include "contour/inputs.h"
#include "engine/rarovar.h"

namespace contour {

namespace {

constexpr const char* EXAMPLE =
    "Example: the 60 dBu F(50,50) contour of an FM station with a directional\n"
    "antenna and its HAAT on 8 radials, on 360 radials, drawn as GeoJSON and SVG:\n"
    "  rarovar contour --lat 40-44-54.4N --lon 73-59-08.4W --channel 250 \\\n"
    "      --curve 50,50 --field 60 --erp 6 --haat-file haat.csv \\\n"
    "      --pattern pattern.csv --radials 360 --geojson contour.geojson --svg contour.svg\n"
    "\n"
    "haat.csv holds rows of azimuth_deg,haat_m (optionally a third column\n"
    "erp_kw, in place of --erp and --pattern); pattern.csv rows of\n"
    "azimuth_deg,relative_field. A header row naming the columns is allowed.\n"
    "Exit status: 0 every radial has a distance, 1 some radial has none (left\n"
    "out of the contour), 2 a usage error, a bad input file or a file that\n"
    "could not be written.\n";

struct UsageError {
    std::string text;
};

double number(const std::string& option, const std::string& text) {
    const std::optional<double> v = parse_number(text);
    if (!v) throw UsageError{option + ": '" + text + "' is not a finite number"};
    return *v;
}

double positive(const std::string& option, const std::string& text) {
    const double v = number(option, text);
    if (!(v > 0.0)) throw UsageError{option + ": " + text + " is not more than 0"};
    return v;
}

// Judged on the value, so 250.0 passes as 250. The bound of 1e9 keeps the result within 32 bits,
// which the channel's narrowing to int relies on.
long whole(const std::string& option, const std::string& text) {
    const double v = number(option, text);
    if (v != std::floor(v) || std::fabs(v) > 1e9) throw UsageError{option + ": " + text + " is not a whole number"};
    return long(v);
}

// Equal text is tested first because equivalent reports an error for files that do not exist yet,
// as an output may not. For existing files it also sees through different spellings and links; an
// error counts as not the same.
bool same_file(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Expects `v` to hold an entry for each option, empty when it was not given, so presence is asked
// of `app` and not of the text. Only --format is read without that question, as it has a default.
ContourSettings settings_from(const CLI::App& app, const std::map<std::string, std::string>& v, bool mvm) {
    const auto given = [&](const char* name) { return app.count(name) > 0; };
    const auto value = [&](const char* name) { return v.at(name); };
    const auto need = [&](const char* name, const char* what) {
        if (!given(name)) throw UsageError{std::string(name) + " is required: " + what};
    };
    // At most one of a pair, or exactly one with `required`. `what` is used only in the required
    // case, so optional pairs pass an empty text.
    const auto one_of = [&](const char* a, const char* b, bool required, const char* what) {
        if (given(a) && given(b)) throw UsageError{std::string(a) + " and " + b + " cannot both be given"};
        if (required && !given(a) && !given(b))
            throw UsageError{std::string(a) + " or " + b + " is required: " + what};
    };

    ContourSettings s;
    ContourRequest& q = s.request;

    need("--lat", "the station's latitude");
    need("--lon", "the station's longitude");
    const std::optional<double> lat = parse_latitude(value("--lat"));
    if (!lat)
        throw UsageError{"--lat: '" + value("--lat") +
                         "' is not a latitude (decimal degrees such as 40.7484, or 40-44-54.4N)"};
    const std::optional<double> lon = parse_longitude(value("--lon"));
    if (!lon)
        throw UsageError{"--lon: '" + value("--lon") +
                         "' is not a longitude (decimal degrees such as -73.9857, or 73-59-08.4W)"};
    q.lat_deg = *lat;
    q.lon_deg = *lon;

    one_of("--channel", "--mhz", true, "the station's channel or frequency");
    // Both branches only fill in q.channel; the trial call to the engine after them judges it, and
    // nothing but that call's code is looked at.
    if (given("--channel")) {
        q.channel = int(whole("--channel", value("--channel")));
    } else {
        const std::optional<int> ch = rarovar::channel_for_mhz(number("--mhz", value("--mhz")));
        if (!ch) throw UsageError{"--mhz: " + value("--mhz") + " MHz is not an FM or TV channel"};
        q.channel = *ch;
    }
    // The engine is the judge of a channel.
    if (rarovar::field_at({1.0, 100.0, q.channel}, rarovar::Curve::F50_50, 10.0).code == rarovar::CODE_BAD_CHANNEL)
        throw UsageError{"--channel: " + std::to_string(q.channel) + " is not a TV (2 to 83) or FM (200 to 300) channel"};

    need("--curve", "50,50, 50,10 or 50,90");
    const std::string curve = value("--curve");
    if (curve == "50,50") q.curve = rarovar::Curve::F50_50;
    else if (curve == "50,10") q.curve = rarovar::Curve::F50_10;
    else if (curve == "50,90") q.curve = rarovar::Curve::F50_90;
    else throw UsageError{"--curve: '" + curve + "' is not 50,50, 50,10 or 50,90"};

    need("--field", "the contour's field, in dBu (or mV/m with --mvm)");
    // A field in mV/m must be above 0 because dBu is logarithmic (1 mV/m is 60 dBu); one given in
    // dBu may be zero or negative.
    if (mvm) q.field_dbu = rarovar::dbu_from_mvm(positive("--field", value("--field")));
    else q.field_dbu = number("--field", value("--field"));

    one_of("--erp", "--erp-dbk", false, "");
    if (given("--erp")) q.erp_kw = positive("--erp", value("--erp"));
    if (given("--erp-dbk")) q.erp_kw = rarovar::kw_from_dbk(number("--erp-dbk", value("--erp-dbk")));
    // Leaving out both ERP options is no error here: a HAAT file may bring its own erp_kw column,
    // and that file has not been read yet.
    s.erp_given = given("--erp") || given("--erp-dbk");
    // An ERP from --erp is already finite, so this catches the power of ten behind dBk: 20 dBk is
    // 100 kW, but 4000 dBk would be 10^400 kW, more than a double holds.
    if (s.erp_given && !std::isfinite(q.erp_kw)) throw UsageError{"--erp-dbk: " + value("--erp-dbk") + " is too large"};

    one_of("--haat", "--haat-file", true, "the HAAT on every radial, or a file of them");
    if (given("--haat")) q.haat_m = number("--haat", value("--haat"));
    if (given("--haat-file")) s.haat_file = value("--haat-file");
    if (given("--pattern")) s.pattern_file = value("--pattern");

    one_of("--radials", "--step", false, "");
    if (given("--step")) {
        const double step = number("--step", value("--step"));
        // The bounds match those of --radials: 120 degrees gives 3 radials (0, 120 and 240), the
        // fewest that can enclose an area, and 0.01 degrees gives 36000.
        if (!(step >= 0.01 && step <= 120.0)) throw UsageError{"--step: " + value("--step") + " is not 0.01 to 120 degrees"};
        q.azimuths = stepped_azimuths(step);
    } else {
        const long n = given("--radials") ? whole("--radials", value("--radials")) : 360;
        if (n < 3 || n > 36000) throw UsageError{"--radials: " + std::to_string(n) + " is not 3 to 36000"};
        q.azimuths = even_azimuths(int(n));
    }

    const std::string format = value("--format");
    if (format == "text") s.format = TableFormat::Text;
    else if (format == "csv") s.format = TableFormat::Csv;
    else if (format == "json") s.format = TableFormat::Json;
    else throw UsageError{"--format: '" + format + "' is not text, csv or json"};

    struct Out {
        const char* option;
        std::string* file;
    };
    const Out outs[] = {{"--geojson", &s.geojson_file}, {"--kml", &s.kml_file}, {"--svg", &s.svg_file}};
    // The files taken so far. Each output is compared with the inputs and with the outputs before
    // it, then joins the list: the same name for --geojson and --svg is refused at --svg, and an
    // output naming the HAAT file is refused because writing it would destroy the input. The two
    // inputs are not compared with each other.
    std::vector<std::pair<std::string, std::string>> files;  // option, path
    if (!s.haat_file.empty()) files.push_back({"--haat-file", s.haat_file});
    if (!s.pattern_file.empty()) files.push_back({"--pattern", s.pattern_file});
    for (const Out& o : outs) {
        if (!given(o.option)) continue;
        *o.file = value(o.option);
        if (o.file->empty()) throw UsageError{std::string(o.option) + ": an empty file name"};
        for (const auto& [option, path] : files)
            if (same_file(path, *o.file))
                throw UsageError{std::string(o.option) + ": " + *o.file + " is also the file of " + option};
        files.push_back({o.option, *o.file});
    }
    return s;
}

}  // namespace

// Returns the settings and leaves `status` untouched, or returns nothing with `status` set: 0
// after help, which goes to `out`, or 2 after a fault, which goes to `err`. args[0] is taken as
// the program's name, not as an option.
std::optional<ContourSettings> parse_contour_options(const std::vector<std::string>& args, std::ostream& out,
                                                     std::ostream& err, int& status) {
    CLI::App app{"Distances to a field on each radial of a station, and the contour as a map.", "rarovar contour"};
    app.footer(EXAMPLE);
    std::map<std::string, std::string> v;
    v["--format"] = "text";
    // v[name] creates the entry, and CLI11 keeps a reference to it until the parse. That holds
    // because a std::map's entries stay where they are as more are added.
    const auto opt = [&](const char* name, const char* type, const char* help) {
        app.add_option(name, v[name], help)->type_name(type);
    };
    opt("--lat", "DEG", "station latitude, decimal degrees or D-M-S with N/S");
    opt("--lon", "DEG", "station longitude, decimal degrees or D-M-S with E/W");
    opt("--channel", "N", "TV channel 2 to 83 or FM channel 200 to 300");
    opt("--mhz", "F", "the frequency instead of the channel");
    opt("--curve", "C", "50,50, 50,10 or 50,90");
    opt("--field", "DBU", "the contour's field in dBu");
    bool mvm = false;
    // Refusing an override rules out forms such as --mvm=false, so the flag is simply present or
    // absent.
    app.add_flag("--mvm", mvm, "the field is given in mV/m")->disable_flag_override();
    opt("--erp", "KW", "ERP in kW (the maximum, with --pattern)");
    opt("--erp-dbk", "DBK", "ERP in dBk");
    opt("--haat", "M", "HAAT in m on every radial");
    opt("--haat-file", "FILE", "CSV of azimuth_deg,haat_m[,erp_kw]");
    opt("--pattern", "FILE", "CSV of azimuth_deg,relative_field (0 to 1)");
    opt("--radials", "N", "radials evenly from 0 degrees true (default 360)");
    opt("--step", "DEG", "radials every DEG degrees from 0");
    opt("--format", "F", "the table: text, csv or json (default text)");
    opt("--geojson", "FILE", "write the contour as GeoJSON");
    opt("--kml", "FILE", "write the contour as KML");
    opt("--svg", "FILE", "write a picture of the contour as SVG");

    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    // CallForHelp is itself a ParseError, so its handler has to come first; otherwise --help would
    // be reported as a fault with status 2.
    try {
        app.parse(int(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        status = 0;
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        err << "rarovar contour: " << e.what() << "\n";
        status = 2;
        return std::nullopt;
    }
    try {
        return settings_from(app, v, mvm);
    } catch (const UsageError& e) {
        err << "rarovar contour: " << e.text << "\n";
        status = 2;
        return std::nullopt;
    }
}

}  // namespace contour
