// rarovar contour: the options of a contour, read by the same rules as the
// other commands' (the station, the field and its unit, the format), into
// the settings that contour/ runs.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/map_options.h"
#include "cli/options.h"
#include "cli/site_terrain.h"
#include "cli/contour_run.h"
#include "contour/coordinates.h"
#include "engine/limits.h"
#include "inputs/angles.h"
#include "inputs/text.h"
#include "propagation/propagation.h"
#include "terrain/haat.h"

namespace rarovar::cli {

namespace {

// Printed under the options by --help. It repeats rules that settings_from enforces and exit
// statuses that run_contour returns, so a change to either has to be made here too.
const char* const EXAMPLE = R"(
Example: the 60 dBu F(50,50) contour of an FM station with a directional
antenna and its HAAT on 8 radials, on 360 radials, drawn as GeoJSON and SVG:
  rarovar contour --lat 40-44-54.4N --lon 73-59-08.4W --channel 250 \
      --curve 50,50 --field 60 --erp 6 --haat-file haat.csv \
      --pattern pattern.csv --radials 360 --geojson contour.geojson --svg contour.svg

haat.csv holds rows of azimuth_deg,haat_m (haat_ft in feet; optionally a third column
erp_kw, in place of --erp and --pattern); pattern.csv rows of
azimuth_deg,relative_field. A header row naming the columns is allowed.
With --terrain PATH and --rcamsl M or --agl M in place of --haat or
--haat-file, each radial's HAAT is computed along it from the terrain
(see rarovar haat --help); a point with no terrain stops the run.
Exit status: 0 every radial has a distance, 1 some radial has none (left
out of the contour), 2 a usage error, a bad input file or a file that
could not be written.)";

// The options as the parser stores them, mostly still as text; settings_from turns the text into
// numbers once parsing is over, when rules that span several options can be checked. An empty
// string means an option was left out, except where an Option pointer is kept to count its uses.
// The parser writes into these members by reference, so the object has to stay at one address from
// setup until the runner has run.
struct ContourArgs {
    StationArgs station;
    FieldUnit field_unit = FieldUnit::DBU;
    std::string lat, lon, field, radials, step, format;
    std::vector<std::string> levels;  // --level FIELD[/CURVE], in the order given
    // The files, with their options: a file option given an empty name is
    // refused, not taken as absent.
    std::string haat_file, pattern_file, pattern_rotation;
    // Null until setup_contour fills them in; settings_from dereferences them without a test. The
    // options belong to the CLI::App, so that has to be alive when the runner is called.
    CLI::Option *haat_file_option = nullptr, *pattern_option = nullptr;
    rarovar::maps::MapOutputs maps;
    // HAAT from a terrain model in place of --haat / --haat-file.
    TerrainArgs terrain;
    bool places = false;
    std::string places_file;
    CLI::Option* places_file_option = nullptr;
    std::string community, community_at;
    CLI::Option *community_option = nullptr, *community_at_option = nullptr;
};

// Each --level's field and curve: "60", or "40/50,10" (the curve in any
// form --curve takes); a level without one takes --curve. A level given
// twice is refused.
std::vector<ContourLevel> levels_from(const std::vector<std::string>& texts, const std::string& curve,
                                               FieldUnit unit) {
    // The result has one entry for each text, in the same order, or the function throws;
    // settings_from relies on this when it takes the front level.
    std::vector<ContourLevel> levels;
    std::vector<std::pair<double, Curve>> seen;
    for (const std::string& text : texts) {
        // For "40/50,10" the slash is at 2, giving the field "40" and the curve "50,10". For "60"
        // find returns npos, so substr takes the whole text as the field and the curve comes from
        // --curve.
        const size_t slash = text.find('/');
        const std::string field = text.substr(0, slash);
        // Caught before curve_value sees it, so that "40/" or "40/ " gets a message about the
        // missing curve.
        if (slash != std::string::npos && inputs::trim(text.substr(slash + 1)).empty())
            throw UsageError("--level", inputs::quoted(text) + ": no curve after the /");
        const Curve c = curve_value("--level", slash == std::string::npos ? curve : text.substr(slash + 1));
        const double dbu = field_dbu_value("--level", field, unit);
        // Levels are compared after conversion, not as typed: with --curve 50,50, "60" and
        // "60/50,50" are the same level and the second is refused. The same field on another curve
        // is a different level.
        if (std::find(seen.begin(), seen.end(), std::pair(dbu, c)) != seen.end())
            throw UsageError("--level", inputs::quoted(text) + " is the same level as one given before it");
        seen.emplace_back(dbu, c);
        levels.push_back({dbu, propagation::curves(c)});
    }
    return levels;
}

// Turns the parsed options into the settings of one run. It throws UsageError at the first broken
// rule, so the order of the checks decides which message the user sees when several apply. With
// --terrain it also opens the terrain, and a TerrainError from that passes up to the runner.
ContourSettings settings_from(const ContourArgs& a) {
    ContourSettings s;
    contour::ContourRequest& q = s.request;

    if (a.lat.empty()) throw UsageError("--lat", "give the station's latitude");
    if (a.lon.empty()) throw UsageError("--lon", "give the station's longitude");
    // Holds the reason when read_coordinate returns no value. It is shared by the station's and
    // the community's coordinates, and read just after a failed call.
    std::string fault;
    const std::optional<double> lat = inputs::read_coordinate(inputs::Coordinate::LATITUDE, a.lat, fault);
    if (!lat) throw UsageError("--lat", fault);
    const std::optional<double> lon = inputs::read_coordinate(inputs::Coordinate::LONGITUDE, a.lon, fault);
    if (!lon) throw UsageError("--lon", fault);
    q.lat_deg = *lat;
    q.lon_deg = *lon;

    // Resolved early because the community options and the HAAT rule further down both depend on
    // the channel.
    q.channel = resolve_channel(a.station);
    q.model = propagation::curves(curve_value("--curve", a.station.curve));
    // With --level, the request's own field and model are copied from the first level, so they
    // hold usable values, but run_contour overwrites them for each level. level_columns is set
    // even for a single --level.
    if (!a.levels.empty()) {
        if (!a.field.empty()) throw UsageError("--field", "give --field or --level, not both");
        s.levels = levels_from(a.levels, a.station.curve, a.field_unit);
        s.level_columns = true;
        q.field_dbu = s.levels.front().field_dbu;
        q.model = s.levels.front().model;
    } else {
        if (a.field.empty())
            throw UsageError("--field", "give the contour's field (dBu, or mV/m with --mvm), or --level FIELD[/CURVE]");
        q.field_dbu = field_dbu_value("--field", a.field, a.field_unit);
    }

    // Without --erp the HAAT file may give the ERP on each radial; the run
    // decides once it has read the file.
    const std::optional<double> erp = resolve_erp(a.station);
    // A missing ERP becomes 0.0 in the request, which can't be told from a number by itself.
    // erp_given carries the difference to run_contour, which stops if neither the options nor the
    // HAAT file gave one.
    s.erp_given = erp.has_value();
    q.erp_kw = erp.value_or(0.0);

    // Counted rather than tested for text: --haat-file with an empty name still counts as given,
    // passes the checks for a missing HAAT and is then refused for its empty name.
    const bool haat_file = a.haat_file_option->count() > 0;
    if (!a.station.haat.empty() && haat_file) throw UsageError("--haat", "give --haat or --haat-file, not both");
    // From here to the end of the chain, one source of HAAT is left standing: --haat, --haat-file
    // or --terrain. Terrain also needs an antenna height, and an antenna height given without
    // terrain is refused instead of being ignored.
    if (terrain_given(a.terrain) && (haat_file || !a.station.haat.empty()))
        throw UsageError("--terrain", "give --terrain or --haat / --haat-file, not both");
    if (!terrain_given(a.terrain) && height_given(a.terrain))
        throw UsageError(a.terrain.rcamsl.empty() ? "--agl" : "--rcamsl", "needs --terrain to compute the HAAT from");
    if (terrain_given(a.terrain)) {
        if (!height_given(a.terrain))
            throw UsageError("--terrain",
                             "give the antenna's height with --rcamsl M above sea level or --agl M above ground");
    } else if (a.station.haat.empty() && !haat_file)
        throw UsageError("--haat",
                         "give the HAAT on every radial with --haat M, or a file of them with --haat-file F, "
                         "or --terrain PATH with --rcamsl M or --agl M");
    if (!a.station.haat.empty()) q.haat_m = haat_value("--haat", a.station.haat, a.station.heights);
    // Set whatever the source of the HAAT, since run_contour hands it to the HAAT file's parser as
    // well.
    q.heights = a.station.heights;

    if (!a.radials.empty() && !a.step.empty()) throw UsageError("--radials", "give --radials or --step, not both");
    if (!a.step.empty()) {
        const double step = number_value("--step", a.step);
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too. The bounds match those of --radials: 360 / 120 = 3 radials and 360 / 0.01 = 36000.
        if (!(step >= 0.01 && step <= 120.0)) throw UsageError("--step", a.step + " is not 0.01 to 120 degrees");
        q.azimuths = contour::stepped_azimuths(step);
    } else {
        // With neither option there are 360 radials, one a degree. The upper bound of 36000 keeps
        // the narrowing to int below from overflowing.
        const long n = a.radials.empty() ? 360 : whole_value("--radials", a.radials, 3, 36000);
        q.azimuths = terrain::radial_azimuths(int(n));
    }

    // Anything other than csv or json, including no --format at all, gives the text table.
    s.format = a.format == "csv"    ? contour::TableFormat::Csv
               : a.format == "json" ? contour::TableFormat::Json
                                    : contour::TableFormat::Text;

    const std::pair<const CLI::Option*, const std::string*> inputs[] = {{a.haat_file_option, &a.haat_file},
                                                                        {a.pattern_option, &a.pattern_file}};
    // An option that was used but names nothing would otherwise look the same as an absent one to
    // run_contour, which tests the names for emptiness.
    for (const auto& [option, path] : inputs)
        if (option->count() > 0 && path->empty()) throw UsageError(option->get_name(), "an empty file name");
    // Standard input is read to its end for the first file, so the second would find nothing left.
    if (a.haat_file == "-" && a.pattern_file == "-")
        throw UsageError("--pattern", "--haat-file already reads standard input (-); give the pattern as a file");
    s.haat_file = a.haat_file;
    s.pattern_file = a.pattern_file;
    if (!a.pattern_rotation.empty()) {
        // A --pattern with an empty name has already been refused above, so an empty text here
        // means the option was not given.
        if (a.pattern_file.empty())
            throw UsageError("--pattern-rotation", "turns the pattern of --pattern; give --pattern too");
        s.pattern_rotation_deg = rotation_value("--pattern-rotation", a.pattern_rotation);
    }
    // The map files are checked against each other and the inputs when
    // they are written (maps/outputs.h).
    s.maps = a.maps;
    // --community needs the list as well, to find the named place in it; --community-at brings its
    // own position and does not. "-" is refused because run_contour reads this file by name,
    // without the handling of standard input that the HAAT and pattern files get.
    if (a.places_file_option->count() > 0) {
        if (!a.places && a.community_option->count() == 0)
            throw UsageError("--places-file", "needs --places or --community");
        if (a.places_file.empty()) throw UsageError("--places-file", "an empty file name");
        if (a.places_file == "-") throw UsageError("--places-file", "give the list of places as a file");
    }
    s.places = a.places;
    if (a.community_option->count() > 0 && a.community_at_option->count() > 0)
        throw UsageError("--community", "give --community or --community-at, not both");
    // One rule for both options, with the message naming whichever was used. It needs the resolved
    // channel, so it can't be made while parsing.
    for (const CLI::Option* o : {a.community_option, a.community_at_option})
        if (o->count() > 0 && !is_fm_channel(q.channel))
            throw UsageError(o->get_name(), "channel " + std::to_string(q.channel) +
                                                " is TV: the principal-community contour is computed for FM "
                                                "stations only (channels 200 to 300), as the 70 dBu F(50,50) contour");
    if (a.community_option->count() > 0) {
        if (a.community.empty()) throw UsageError("--community", "give the community as \"NAME, ST\"");
        s.community = a.community;
    }
    if (a.community_at_option->count() > 0) {
        // Split at the first comma: "40.75,-73.98" gives the latitude "40.75" and the longitude
        // "-73.98". Each half may take any form that --lat and --lon accept.
        const size_t comma = a.community_at.find(',');
        if (comma == std::string::npos)
            throw UsageError("--community-at", "give the community's position as LAT,LON");
        const std::optional<double> clat =
            inputs::read_coordinate(inputs::Coordinate::LATITUDE, a.community_at.substr(0, comma), fault);
        if (!clat) throw UsageError("--community-at", fault);
        const std::optional<double> clon =
            inputs::read_coordinate(inputs::Coordinate::LONGITUDE, a.community_at.substr(comma + 1), fault);
        if (!clon) throw UsageError("--community-at", fault);
        // LonLat takes the longitude first, the reverse of the order on the command line.
        s.community_at = rarovar::maps::LonLat{*clon, *clat};
    }
    s.places_file = a.places_file;
    // Left until last, so that a mistake in the other options is reported before any terrain is
    // opened. It also needs the station's position and channel from above.
    if (terrain_given(a.terrain)) {
        s.terrain = open_terrain(a.terrain);
        double ground = 0.0;
        // Both --rcamsl and --agl end up as one height above sea level, so run_contour need not
        // know which was given. --agl depends on the ground at the station, hence the position.
        s.rcamsl_m = resolve_rcamsl(a.terrain, *s.terrain, {q.lat_deg, q.lon_deg}, ground);
        s.haat_rule = rule_for_channel(q.channel, a.terrain);
    }
    return s;
}

}  // namespace

// Adds the options and returns the runner. Checks on a single value are attached to its option and
// run while parsing; rules between options wait for settings_from, when the runner is called.
Runner setup_contour(CLI::App& sub) {
    // Shared ownership, because the parser fills this object after setup_contour has returned. The
    // copy of the pointer inside the returned runner is what keeps it alive.
    auto args = std::make_shared<ContourArgs>();
    ContourArgs& a = *args;
    sub.add_option("--lat", a.lat, "station latitude, decimal degrees or D-M-S (41-30-00N, \"41 30 00 N\")")
        ->option_text("DEG")->check(given_value());
    sub.add_option("--lon", a.lon, "station longitude, decimal degrees or D-M-S (90-35-00W, \"90 35 00 W\")")
        ->option_text("DEG")->check(given_value());
    add_station_options(sub, a.station);
    a.haat_file_option = sub.add_option("--haat-file", a.haat_file,
                                        "CSV of azimuth_deg,haat_m[,erp_kw], in place of --haat; - for standard input")
                             ->option_text("F");
    a.pattern_option =
        sub.add_option(
               "--pattern", a.pattern_file,
               "CSV of azimuth_deg,relative_field (0 to 1); --erp is the ERP where it is 1; - for standard input")
            ->option_text("F");
    sub.add_option("--pattern-rotation", a.pattern_rotation,
                   "turn the pattern clockwise by DEG degrees (-360 to 360): its 0 degrees, the boresight, then "
                   "points DEG degrees true")
        ->option_text("DEG")->check(given_value());
    // The check captures the unit by reference, so it uses the unit as it stands when the check
    // runs, not as it was at setup. Its result is dropped; settings_from converts the text again.
    sub.add_option("--field", a.field, "the contour's field (dBu, or mV/m with --mvm)")
        ->option_text("F")
        ->check(checked_by([&unit = a.field_unit](std::string_view text) { field_dbu_value("", text, unit); }));
    // take_all gathers every use of the option, so --level 60 --level 40/50,10 gives two texts.
    // Without allow_extra_args(false), one --level would also swallow the plain arguments that
    // follow it.
    sub.add_option("--level", a.levels,
                   "a contour level, its field and optionally its own curve (60, 40/50,10); repeat it for "
                   "several levels, in place of --field")
        ->option_text("F[/C]")
        ->take_all()
        ->allow_extra_args(false);
    add_field_unit_options(sub, a.field_unit);
    // One option sets the unit in both places, so that heights given for the station and for the
    // terrain can't be read in different units.
    add_height_unit_option(sub, {&a.station.heights, &a.terrain.heights});
    sub.add_option("--radials", a.radials, "radials evenly from 0 degrees true, 3 to 36000 (default 360)")
        ->option_text("N")->check(whole_number(3, 36000));
    sub.add_option("--step", a.step, "radials every DEG degrees from 0, in place of --radials")->option_text("DEG")->check(given_value());
    add_format_option(sub, a.format, {"text", "csv", "json"});
    add_map_options(sub, a.maps);
    add_terrain_options(sub, a.terrain, {});
    sub.add_flag("--places", a.places,
                 "list the places inside the contour with their population (places of 1,000 or more counted "
                 "at their centre points, not census blocks), and mark them on the map");
    a.places_file_option =
        sub.add_option("--places-file", a.places_file,
                       "with --places, the places from this file (tab-separated COUNTRY REGION POPULATION LAT LON "
                       "NAME a line) in place of the built-in list")
            ->option_text("F");
    a.community_option =
        sub.add_option("--community", a.community,
                       "say whether this place (\"NAME, ST\") is inside the principal-community contour, "
                       "the 70 dBu F(50,50) contour of an FM station, and by how far")
            ->option_text("NAME");
    a.community_at_option =
        sub.add_option("--community-at", a.community_at, "the same for the community at LAT,LON")
            ->option_text("LAT,LON");
    sub.footer(EXAMPLE);
    // Captures the pointer by value; a reference to the local would dangle once setup returns. A
    // UsageError from settings_from is not caught here and goes on to the caller.
    return [args](Io& io) {
        ContourSettings settings;
        try {
            settings = settings_from(*args);
        } catch (const terrain::TerrainError& e) {  // --agl over a site with no terrain
            io.err << "rarovar contour: " << e.what() << "\n";
            return 2;
        }
        // Borrowed, not owned: the stream has to last until run_contour returns.
        settings.input = &io.in;
        return run_contour(std::move(settings), io.out, io.err);
    };
}

}  // namespace rarovar::cli
