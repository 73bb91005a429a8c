// rarovar coverage: the options of a coverage map, read into the settings
// that cli/coverage_run.cpp runs.
#include <CLI/CLI.hpp>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/coverage_run.h"
#include "cli/itm_options.h"
#include "cli/map_options.h"
#include "cli/options.h"
#include "cli/site_terrain.h"
#include "engine/limits.h"
#include "propagation/propagation.h"
#include "terrain/haat.h"

namespace rarovar::cli {

namespace {

const char* const EXAMPLE = R"(
Example: the field of a 6 kW FM station 100 m above the ground to 60 km,
every 200 m on 360 radials, as a GeoTIFF and a web page with the 60 dBu
contour by the terrain model and by the F(50,50) curves:
  rarovar coverage --lat 38-03-00N --lon 78-30-00W --terrain srtm/ \
      --agl 100 --erp 6 --channel 250 --radius 60 --step 200 \
      --field 60 --curves --geotiff coverage.tif --html coverage.html

Each point is its own path from the site: the terrain model (see rarovar
path --help) over the profile along the geodesic to it, the receiver
--rx-height m above its ground. The raster is in longitude and latitude,
cells about one step a side; a point whose path meets a post with no
terrain has no value (nodata, -9999 in the GeoTIFF).
Exit status: 0 written; 2 a usage error, a terrain or pattern that cannot
be read, or a file that cannot be written.)";

// Used when --rx-height is absent. The help text of that option repeats the 9.1 as a literal, so
// the two have to change together.
constexpr double DEFAULT_RX_HEIGHT_M = 9.1;
constexpr double PROFILE_STEP_MIN_M = 30.0;
// A double because it is compared with a product worked out in double, which cannot overflow as an
// int product could.
constexpr double MAX_POINTS = 50e6;

// The options as typed. An empty string means the option was not given, which is how settings_from
// tells a default from a value. `pattern_option` points to the option registered in
// setup_coverage, because the text alone cannot tell an empty --pattern from a missing one.
struct CoverageArgs {
    SiteArgs site;
    TerrainArgs terrain;
    StationArgs station;
    std::string radius, radials, step, rx_height, pattern, threads;
    std::vector<std::string> fields;
    bool curves = false;
    ItmArgs itm;
    rarovar::maps::MapOutputs maps;
    CLI::Option* pattern_option = nullptr;
};

// A channel's centre frequency: FM on its raster, TV in the middle of its
// 6 MHz (channels 5 and 6 above the gap at 72 to 76 MHz).
double channel_mhz(int channel) {
    // Channels count up from the first one in equal steps, so the offset from FM_CHANNEL_FIRST
    // times the step gives the frequency.
    if (is_fm_channel(channel)) return FM_FIRST_MHZ + FM_STEP_MHZ * (channel - FM_CHANNEL_FIRST);
    // The TV channels fall into four runs, each 6 MHz a channel from its own first centre: channel
    // 4 gives 57 + 12 = 69 MHz, channel 6 gives 85, channel 13 gives 213 and channel 36 gives 473
    // + 132 = 605. The tests go upwards, so each one relies on those before it having taken the
    // lower channels.
    if (channel <= 4) return 57.0 + 6.0 * (channel - 2);
    if (channel <= 6) return 79.0 + 6.0 * (channel - 5);
    if (channel <= 13) return 177.0 + 6.0 * (channel - 7);
    return 473.0 + 6.0 * (channel - 14);
}

// Turns the option texts into checked settings, or throws a UsageError that names the option at
// fault. The terrain is opened near the end, after the checks that need only the options, so a
// mistyped number is reported without waiting for it. The model is built last because it needs the
// profile step, which depends on the terrain.
CoverageSettings settings_from(const CoverageArgs& a) {
    CoverageSettings s;
    contour::CoverageRequest& q = s.request;
    const Site site = resolve_site(a.site);
    q.lat_deg = site.lat;
    q.lon_deg = site.lon;
    q.channel = resolve_channel(a.station);
    // --mhz replaces only the frequency given to the terrain model and shown in the captions. The
    // channel is still resolved, since it also picks the HAAT rule and the model's label.
    s.frequency_mhz = a.station.mhz.empty() ? channel_mhz(q.channel) : number_value("--mhz", a.station.mhz);
    const std::optional<double> erp = resolve_erp(a.station);
    if (!erp) throw UsageError("--erp", "give the ERP with --erp KW or --erp-dbk DBK");
    q.erp_kw = *erp;
    s.curve = curve_value("--curve", a.station.curve);
    s.curves = a.curves;

    if (a.radius.empty()) throw UsageError("--radius", "give the radius of the map, km");
    q.radius_km = number_value("--radius", a.radius);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too. The
    // other range checks on doubles in this function take the same form.
    if (!(q.radius_km > 0.0 && q.radius_km <= 1000.0))
        throw UsageError("--radius", a.radius + " is not above 0 and up to 1000 km");
    const double step_m = a.step.empty() ? 100.0 : number_value("--step", a.step);
    if (!(step_m >= 10.0)) throw UsageError("--step", a.step + " is not 10 m or more");
    q.step_km = step_m / 1000.0;
    // With the step no longer than the radius, the division below comes to at least one point on a
    // radial.
    if (q.step_km > q.radius_km) throw UsageError("--step", a.step + " m is longer than the radius");
    const long n = a.radials.empty() ? 360 : whole_value("--radials", a.radials, 3, 36000);
    q.azimuths = terrain::radial_azimuths(int(n));
    // Points on a radial times radials: 60 km at 200 m is 300 points, and on 360 radials 108,000.
    // At 1000 km and 100 m, 360 radials make 3.6 million points and pass, while 36000 make 360
    // million and are refused.
    if (double(n) * std::floor(q.radius_km / q.step_km) > MAX_POINTS)
        throw UsageError("--step", "more than 50 million points: a longer --step or fewer --radials");
    if (!a.threads.empty()) {
        q.threads = unsigned(whole_value("--threads", a.threads, 1, 1024));
    }
    for (const std::string& f : a.fields) s.levels.push_back(field_dbu_value("--field", f, FieldUnit::DBU));
    // The run draws a curves' contour beside each level, so without a level the flag would have
    // nothing to draw.
    if (a.curves && s.levels.empty()) throw UsageError("--curves", "give the levels to draw with --field DBU");

    propagation::LongleyRiceSettings m;
    ItmArgs itm = a.itm;
    // The model's options are registered without a frequency for this command, so it is filled in
    // here as text, for resolve_itm to read like any other option. The copy keeps the parsed
    // arguments unchanged.
    itm.freq = std::to_string(s.frequency_mhz);
    m.parameters = resolve_itm(itm);
    try {
        // Checks the parameters once, here, rather than at every point.
        const double flat[3] = {0.0, 0.0, 0.0};
        itm_point_to_point(flat, 1000.0, 10.0, 10.0, m.parameters, "--terrain");
    } catch (const UsageError& e) {
        // The check names --freq, an option this command does not register, so the error is
        // reworded to name the option the frequency really came from. Errors about other
        // parameters pass through as they are.
        if (std::string(e.what()).find("--freq") != std::string::npos)
            throw UsageError(a.station.mhz.empty() ? "--channel" : "--mhz", "the frequency is outside the model's range");
        throw;
    }
    m.rx_height_m = a.rx_height.empty() ? DEFAULT_RX_HEIGHT_M : number_value("--rx-height", a.rx_height);
    if (!(m.rx_height_m >= 0.5 && m.rx_height_m <= 3000.0))
        throw UsageError("--rx-height", a.rx_height + " is not 0.5 to 3000 m");

    // An empty `pattern_file` means no pattern to the run, so `--pattern ""` would quietly be
    // taken as no pattern if it were not refused here.
    if (a.pattern_option->count() > 0 && a.pattern.empty()) throw UsageError("--pattern", "an empty file name");
    s.pattern_file = a.pattern;
    s.maps = a.maps;
    if (!terrain_given(a.terrain)) throw UsageError("--terrain", "give the terrain the paths run over");
    if (!height_given(a.terrain)) throw UsageError("--agl", "give the antenna's height: --agl M or --rcamsl M");
    q.terrain = open_terrain(a.terrain);
    double ground = 0.0;
    // `ground` is filled in by this call, so the clearance check has to come after it. The check
    // matters most for --rcamsl, which is not tied to the ground: 200.3 m over ground at 200 m
    // leaves 0.3 m and is refused.
    q.rcamsl_m = resolve_rcamsl(a.terrain, *q.terrain, site, ground);
    if (!(q.rcamsl_m - ground >= 0.5)) throw UsageError("--agl", "the antenna must be at least 0.5 m above the ground");
    // Sampling the profile more finely than the terrain's posts would add no detail, so the step
    // is the post spacing at the site, but never under 30 m: 90 m posts give 90 and 10 m posts
    // give 30. When no spacing is known the 0 loses to the minimum. It has to be set before the
    // model is built from `m`.
    m.profile_step_m = std::max(PROFILE_STEP_MIN_M, q.terrain->post_spacing_m(site.lat, site.lon).value_or(0.0));
    q.model = propagation::longley_rice(m);
    s.rx_height_m = m.rx_height_m;
    s.haat_rule = rule_for_channel(q.channel, a.terrain);
    return s;
}

}  // namespace

// The options write into the CoverageArgs when the command line is parsed, after this function has
// returned. The shared pointer captured by the returned lambda keeps them alive until then and
// through the run.
Runner setup_coverage(CLI::App& sub) {
    auto args = std::make_shared<CoverageArgs>();
    CoverageArgs& a = *args;
    add_site_options(sub, a.site);
    add_terrain_options(sub, a.terrain, {});
    sub.add_option("--erp", a.station.erp, "effective radiated power, kW (where the pattern is 1)")->option_text("KW")->check(given_value());
    sub.add_option("--erp-dbk", a.station.erp_dbk, "effective radiated power, dBk, in place of --erp")
        ->option_text("DBK")->check(given_value());
    sub.add_option("--channel", a.station.channel, "TV channel 2 to 83 or FM channel 200 to 300 (its centre frequency)")
        ->option_text("N")->check(given_value());
    sub.add_option("--mhz", a.station.mhz, "frequency in MHz, in place of --channel")->option_text("MHZ")->check(given_value());
    sub.add_option("--radius", a.radius, "how far the radials reach, km (up to 1000)")->option_text("KM")->check(given_value());
    // The range is checked here at parsing and again by whole_value in settings_from, so a new
    // limit has to go in both places, as for --threads.
    sub.add_option("--radials", a.radials, "radials evenly from 0 degrees true, 3 to 36000 (default 360)")
        ->option_text("N")->check(whole_number(3, 36000));
    sub.add_option("--step", a.step, "between the points of a radial, m (default 100, at least 10)")->option_text("M")->check(given_value());
    sub.add_option("--rx-height", a.rx_height, "the receiving antenna above ground, m (default 9.1)")->option_text("M")->check(given_value());
    add_itm_options(sub, a.itm, {.frequency = false});
    a.pattern_option =
        sub.add_option("--pattern", a.pattern, "CSV of azimuth_deg,relative_field (0 to 1); --erp is the ERP where it is 1")
            ->option_text("F");
    sub.add_option("--field", a.fields, "draw the contour of this field from the raster, dBu (repeatable)")
        ->option_text("DBU")
        ->check(given_value());
    sub.add_flag("--curves", a.curves, "with --field: the curves' contour of each level too, the HAAT from the terrain");
    sub.add_option("--curve", a.station.curve, "the curve family of --curves: 50,50 (default), 50,10 or 50,90")
        ->option_text("C")->check(given_value());
    sub.add_option("--threads", a.threads, "threads the radials are shared among (default every core)")
        ->option_text("N")->check(whole_number(1, 1024));
    add_map_options(sub, a.maps, {.raster = true});
    sub.footer(EXAMPLE);
    // Only a TerrainError is turned into a message and status 2 here; a UsageError goes on to the
    // caller. The settings are declared outside the try so that they can be moved into the run.
    return [args](Io& io) {
        CoverageSettings settings;
        try {
            settings = settings_from(*args);
        } catch (const terrain::TerrainError& e) {
            io.err << "rarovar coverage: " << e.what() << "\n";
            return 2;
        }
        return run_coverage(std::move(settings), io.out, io.err);
    };
}

}  // namespace rarovar::cli
