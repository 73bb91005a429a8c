/*
 * Declares the options for a site, its terrain and the antenna's height, then turns their texts
 * into coordinates, an open terrain model, an averaging rule and a height above sea level. The
 * work has two stages: the add_ functions bind struct fields to a CLI::App, and once that app has
 * parsed, the resolve_ functions and open_terrain read the fields. The structs must therefore
 * outlive the parse. Numbers stay text until they are resolved, so an empty string can stand for
 * an option not given. A bad value ends in a UsageError that names its option.
 */
#include "cli/site_terrain.h"
#include "engine/limits.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <limits>

#include "cli/options.h"
#include "contour/coordinates.h"
#include "inputs/angles.h"
#include "inputs/numbers.h"

namespace rarovar::cli {

void add_site_options(CLI::App& app, SiteArgs& args) {
    app.add_option("--lat", args.lat, "site latitude, decimal degrees or D-M-S (41-30-00N, \"41 30 00 N\")")
        ->option_text("DEG")->check(given_value());
    app.add_option("--lon", args.lon, "site longitude, decimal degrees or D-M-S (90-35-00W, \"90 35 00 W\")")
        ->option_text("DEG")->check(given_value());
}

// Latitude is handled before longitude at both stages, so when both are absent only --lat is
// reported.
Site resolve_site(const SiteArgs& args) {
    if (args.lat.empty()) throw UsageError("--lat", "give the site's latitude");
    if (args.lon.empty()) throw UsageError("--lon", "give the site's longitude");
    // Receives the reader's explanation when a coordinate is refused; the throw that follows
    // passes it on as the message.
    std::string fault;
    const std::optional<double> lat = inputs::read_coordinate(inputs::Coordinate::LATITUDE, args.lat, fault);
    if (!lat) throw UsageError("--lat", fault);
    const std::optional<double> lon = inputs::read_coordinate(inputs::Coordinate::LONGITUDE, args.lon, fault);
    if (!lon) throw UsageError("--lon", fault);
    return {*lat, *lon};
}

void add_terrain_options(CLI::App& app, TerrainArgs& args, TerrainOptions options) {
    // The handle is kept so that terrain_given can count uses of the option, which tells an empty
    // path from no --terrain at all.
    args.terrain_option =
        app.add_option("--terrain", args.terrain,
                       "a directory of .hgt tiles (N37W079.hgt), or a raster in longitude and latitude "
                       "(GeoTIFF, VRT)")
            ->option_text("PATH");
    if (options.height) {
        // The check captures args.heights by reference, so it uses the unit in force when the
        // option is parsed, not the one set when it is declared.
        app.add_option("--rcamsl", args.rcamsl, "the antenna's radiation centre above mean sea level, m")
            ->option_text("M")
            ->check(checked_by([&unit = args.heights](std::string_view text) {
                // The number is dropped here. resolve_rcamsl reads the same text again with the
                // same limits and keeps the result.
                height_value("", text, RCAMSL_M_MIN, RCAMSL_M_MAX, unit);
            }));
        app.add_option("--agl", args.agl, "the radiation centre above the ground at the site, m (in place of --rcamsl)")
            ->option_text("M")
            ->check(checked_by(
                [&unit = args.heights](std::string_view text) { height_value("", text, AGL_M_MIN, AGL_M_MAX, unit); }));
    }
    if (options.haat_rule) {
        app.add_option("--service", args.service, "fm (3 to 16 km) or tv (3.2 to 16.1 km); default fm")
            ->option_text("S")
            ->check(CLI::IsMember({"fm", "tv"}));
        app.add_option("--from", args.from, "start of the averaging on each radial, km")->option_text("KM")->check(given_value());
        app.add_option("--to", args.to, "end of the averaging on each radial, km")->option_text("KM")->check(given_value());
        app.add_option("--points", args.points, "points on each radial, both ends included (default 50)")
            ->option_text("N")->check(given_value());
    }
    // Without the option args.missing keeps its default "error", so resolve_missing still gives a
    // usable answer for such a command.
    if (!options.missing) return;
    app.add_option("--missing", args.missing,
                   "a point with no terrain: error (stop, exit 2; the default) or skip (leave it out, exit 1)")
        ->option_text("error|skip")
        ->check(CLI::IsMember({"error", "skip"}));
}

// The null test covers a TerrainArgs that never went through add_terrain_options.
bool terrain_given(const TerrainArgs& args) { return args.terrain_option && args.terrain_option->count() > 0; }

bool height_given(const TerrainArgs& args) { return !args.rcamsl.empty() || !args.agl.empty(); }

std::shared_ptr<const terrain::Terrain> open_terrain(const TerrainArgs& args) {
    if (!terrain_given(args)) throw UsageError("--terrain", "give the terrain: a directory of .hgt tiles or a raster");
    // An option given with an empty value still counts as given, so it passes the test above and
    // needs its own message.
    if (args.terrain.empty()) throw UsageError("--terrain", "an empty path");
    try {
        return terrain::Terrain::open(args.terrain);
    } catch (const terrain::TerrainError& e) {
        throw UsageError("--terrain", e.what());
    }
}

namespace {

double km_value(std::string_view option, const std::string& text) {
    const double v = number_value(option, text);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(v >= 0.0 && v <= 1000.0)) throw UsageError(option, text + " is not 0 to 1000 km");
    return v;
}

}  // namespace

// Starts from the service's rule and replaces only the parts given, so --to alone keeps the
// service's start.
terrain::HaatRule resolve_rule(const TerrainArgs& args) {
    terrain::HaatRule r =
        terrain::HaatRule::for_service(args.service == "tv" ? terrain::Service::TV : terrain::Service::FM);
    if (!args.from.empty()) r.from_km = km_value("--from", args.from);
    if (!args.to.empty()) r.to_km = km_value("--to", args.to);
    // Compared after both replacements, so one given end is tested against the service's other
    // end: --from 20 with fm's 16 km end stops here. Equal ends pass.
    if (r.to_km < r.from_km) throw UsageError("--to", "the averaging ends before it starts (--from is larger)");
    if (!args.points.empty()) {
        const double n = number_value("--points", args.points);
        // NaN fails the first test because it never equals itself, 2.5 because its floor is 2, and
        // infinity fails the upper limit. This must precede the conversion to int, which is
        // undefined for values out of range.
        if (n != std::floor(n) || n < 1 || n > 100000)
            throw UsageError("--points", args.points + " is not a whole number from 1 to 100000");
        r.points = int(n);
    }
    return r;
}

// Works on a copy, so the channel decides the service whatever --service says, while --from, --to
// and --points still apply and the caller's args stay unchanged.
terrain::HaatRule rule_for_channel(int channel, const TerrainArgs& args) {
    TerrainArgs a = args;
    a.service = terrain::service_for_channel(channel) == terrain::Service::FM ? "fm" : "tv";
    return resolve_rule(a);
}

terrain::Missing resolve_missing(const TerrainArgs& args) {
    return args.missing == "skip" ? terrain::Missing::Skip : terrain::Missing::Error;
}

double resolve_rcamsl(const TerrainArgs& args, const terrain::Terrain& t, const Site& site, double& ground_m) {
    if (!args.rcamsl.empty() && !args.agl.empty()) throw UsageError("--rcamsl", "give --rcamsl or --agl, not both");
    if (args.rcamsl.empty() && args.agl.empty())
        throw UsageError("--rcamsl", "give the antenna's height: --rcamsl M above sea level, or --agl M above ground");
    // The two tests above leave exactly one of the heights set, so this flag also tells which text
    // to read.
    const bool above_ground = !args.agl.empty();
    const double height = above_ground
                              ? height_value("--agl", args.agl, AGL_M_MIN, AGL_M_MAX, args.heights)
                              : height_value("--rcamsl", args.rcamsl, RCAMSL_M_MIN, RCAMSL_M_MAX, args.heights);
    const terrain::GroundCheck ground = terrain::check_rcamsl(
        t, site.lat, site.lon, height, above_ground ? terrain::HeightAbove::Ground : terrain::HeightAbove::SeaLevel);
    ground_m = ground.ground_m.value_or(std::numeric_limits<double>::quiet_NaN());
    // A height above ground cannot be turned into one above sea level without the ground, so
    // --missing skip does not help here.
    if (above_ground && !ground.ground_m) throw terrain::TerrainError(t.missing_reason(site.lat, site.lon));
    if (ground.below_ground) {
        // The ground is converted from metres to the unit of the typed height, so the two numbers
        // in the message can be compared.
        const std::string unit(inputs::height_unit_name(args.heights));
        throw UsageError("--rcamsl", args.rcamsl + " " + unit + " is below the ground at the site (" +
                                         inputs::fixed_text(inputs::height_in(ground_m, args.heights), 1) + " " +
                                         unit + ")");
    }
    // Reached without ground only for --rcamsl. Under skip the height is returned with no
    // comparison against the ground.
    if (!ground.ground_m && resolve_missing(args) == terrain::Missing::Error)
        throw terrain::TerrainError(t.missing_reason(site.lat, site.lon));
    return ground.rcamsl_m;
}

}  // namespace rarovar::cli
