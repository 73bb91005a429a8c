// rarovar path: the terrain model's loss from a site to one receiver, over
// the profile a terrain model gives along the geodesic between them, and a
// chart of that path with the line of sight and the first Fresnel zone.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>

#include "cli/commands.h"
#include "cli/itm_options.h"
#include "cli/options.h"
#include "cli/site_terrain.h"
#include "contour/coordinates.h"
#include "inputs/angles.h"
#include "inputs/numbers.h"
#include "maps/atomic_file.h"
#include "maps/chart.h"

namespace rarovar::cli {

namespace {

// Turns the typed options into one path calculation. setup_path binds them to a shared PathArgs
// and returns a runner; run, called after the parse, takes the receiver as a point or as an
// azimuth and distance, settles the other numbers, and then opens the terrain. The site's ground
// gives the transmitting antenna's height, the profile gives equally spaced elevations, and the
// loss is computed from those. With --svg, chart_document draws from the same elevations and
// heights, so the chart and the printed result describe one path. A refused input leaves run as a
// UsageError; a terrain or chart failure returns 2.
const char* const EXAMPLE = R"(
Example: the loss and the field at a receiver 9.1 m above the ground, from
a 3 kW FM station 45 m above the ground, over a directory of .hgt tiles,
with a chart of the path:
  rarovar path --lat 38-03-00N --lon 78-30-00W --to-lat 38-10-00N \
      --to-lon 78-05-00W --terrain srtm/ --agl 45 --freq 98.1 --erp 3 \
      --svg path.svg

The profile runs along the geodesic every --step m (default the terrain's
post spacing, at least 30 m), shortened so that the steps divide the path.
Exit status: 0 answered (the model's warnings, if any, are in the output
and on standard error); 2 a usage error, a terrain that cannot be read, a
point of the path with no terrain, an input outside the model's range, or
a chart that cannot be written.)";

// The earth's mean radius, and the factor of 4/3 that standard refraction
// gives it for the chart.
constexpr double EARTH_RADIUS_M = 6371000.0;
constexpr double EFFECTIVE_EARTH = 4.0 / 3.0;
// Used when --rx-height is not given.
constexpr double DEFAULT_RX_HEIGHT_M = 9.1;
// A floor for the default step alone: a typed --step may go down to 1 m.
constexpr double MIN_DEFAULT_STEP_M = 30.0;

// The values as typed; an empty string is an option not given. The parser writes into these fields
// by reference, so the struct has to stay at one address from setup_path until run has finished.
struct PathArgs {
    SiteArgs site;
    TerrainArgs terrain;
    std::string to_lat, to_lon, azimuth, distance, rx_height, step, erp, format, svg;
    ItmArgs itm;
    // Kept so that run can tell --svg '' (count above 0, empty text) from no --svg at all.
    CLI::Option* svg_option = nullptr;
};

constexpr auto fixed = inputs::fixed_text;

// Reads one latitude or longitude and turns the reader's fault text into a UsageError that names
// the option, so run can use the result without a test.
double coordinate(inputs::Coordinate which, const char* option, const std::string& text) {
    std::string fault;
    const std::optional<double> v = inputs::read_coordinate(which, text, fault);
    if (!v) throw UsageError(option, fault);
    return *v;
}

// The chart: the terrain raised by the bulge of a 4/3 earth over the
// chord, so that the line of sight between the antennas is straight, and
// the first Fresnel zone about it.
struct Chart {
    // Parallel vectors: entry i of both is the same profile point. chart_document takes front()
    // and back() of them, so neither may be empty, and the last distance must be above 0 because
    // it divides by it.
    std::vector<double> distance_km, elevation_m;
    double h_tx_m = 0, h_rx_m = 0, frequency_mhz = 0;
};

maps::ChartDocument chart_document(const Chart& c, std::string caption) {
    maps::ChartDocument d;
    d.caption = std::move(caption);
    d.height_label = "elevation on a 4/3 earth (m)";
    const size_t n = c.distance_km.size();
    const double d_m = c.distance_km.back() * 1000.0;
    // The speed of light in metres per microsecond over MHz gives metres: about 3.06 m at 98.1
    // MHz.
    const double wavelength_m = 299.792458 / c.frequency_mhz;
    // The antennas stand on the unraised elevations because the bulge below is zero at both ends
    // of the path.
    const double z_tx = c.elevation_m.front() + c.h_tx_m;
    const double z_rx = c.elevation_m.back() + c.h_rx_m;
    double zmin = INFINITY, zmax = -INFINITY;
    for (size_t i = 0; i < n; ++i) {
        const double km = c.distance_km[i];
        const double x = km * 1000.0;
        // The bulge is x(d - x) / 2kR, greatest at the middle: on a 40 km path it is 20000 * 20000
        // / (2 * 8494667), about 23.5 m. The profile's own elevations are left as they are; the
        // raised ones go into the drawing.
        const double ground = c.elevation_m[i] + x * (d_m - x) / (2.0 * EFFECTIVE_EARTH * EARTH_RADIUS_M);
        const double sight = z_tx + (z_rx - z_tx) * x / d_m;
        // The zone's radius is sqrt(wavelength * x * (d - x) / d): at the middle of 40 km at 98.1
        // MHz, about 175 m. The last x is computed just as d_m is, so d_m - x is exactly 0 there;
        // the root never sees a small negative number and the zone closes at both antennas.
        const double fresnel = std::sqrt(wavelength_m * x * (d_m - x) / d_m);
        // The vertical range takes in the zone as well as the ground, since over flat terrain the
        // zone's lower edge can pass below the ground and its upper edge above both antennas.
        zmin = std::min({zmin, ground, sight - fresnel});
        zmax = std::max({zmax, ground, sight + fresnel});
        d.ground_area.push_back({km, ground});
        d.zone_upper.push_back({km, sight + fresnel});
        d.zone_lower.push_back({km, sight - fresnel});
    }
    d.low = zmin;
    d.high = zmax;
    d.distance_km = c.distance_km.back();
    d.sight = {{0.0, z_tx}, {d.distance_km, z_rx}};
    // Each mast runs from the drawn ground to the antenna, at the path's two ends.
    d.masts = {{0.0, d.ground_area.front().height, z_tx}, {d.distance_km, d.ground_area.back().height, z_rx}};
    return d;
}

int run(const PathArgs& a, Io& io) {
    const Site site = resolve_site(a.site);
    const bool to_point = !a.to_lat.empty() || !a.to_lon.empty();
    const bool toward = !a.azimuth.empty() || !a.distance.empty();
    // Equal means both forms were given or neither was. Half a form, such as --to-lat alone,
    // passes here and is refused below with the name of the option that is absent.
    if (to_point == toward)
        throw UsageError(to_point ? "--to-lat" : "--azimuth",
                         "give the receiver by --to-lat and --to-lon, or by --azimuth and --distance");
    double azimuth = 0.0;
    double distance_km = 0.0;
    double to_lat = 0.0;
    double to_lon = 0.0;
    if (to_point) {
        if (a.to_lat.empty()) throw UsageError("--to-lat", "give the receiver's latitude");
        if (a.to_lon.empty()) throw UsageError("--to-lon", "give the receiver's longitude");
        to_lat = coordinate(inputs::Coordinate::LATITUDE, "--to-lat", a.to_lat);
        to_lon = coordinate(inputs::Coordinate::LONGITUDE, "--to-lon", a.to_lon);
        // The typed point is reduced to an azimuth and a distance, so both forms of the receiver
        // go through the same profile call below.
        const terrain::Geodesic g = terrain::geodesic_between(site.lat, site.lon, to_lat, to_lon);
        azimuth = g.azimuth_deg;
        distance_km = g.distance_km;
        // Under 1 m there is no useful direction or profile. Written as a negation so that a NaN
        // distance is refused too.
        if (!(distance_km * 1000.0 >= 1.0)) throw UsageError("--to-lat", "the receiver is at the site");
    } else {
        if (a.azimuth.empty()) throw UsageError("--azimuth", "give the receiver's azimuth, degrees true");
        if (a.distance.empty()) throw UsageError("--distance", "give the receiver's distance, km");
        azimuth = number_value("--azimuth", a.azimuth);
        // 360 itself is refused; due north is 0.
        if (!(azimuth >= 0.0 && azimuth < 360.0)) throw UsageError("--azimuth", a.azimuth + " is not 0 to 360 degrees");
        distance_km = number_value("--distance", a.distance);
        if (!(distance_km > 0.0 && distance_km <= 2000.0))
            throw UsageError("--distance", a.distance + " is not above 0 and up to 2000 km");
    }
    const double h_rx = a.rx_height.empty() ? DEFAULT_RX_HEIGHT_M : number_value("--rx-height", a.rx_height);
    const itm::Parameters parameters = resolve_itm(a.itm);
    // Stays empty without --erp, and the result is then written without a field. Zero is refused
    // because it has no finite level in dB.
    std::optional<double> erp_kw;
    if (!a.erp.empty()) {
        erp_kw = number_value("--erp", a.erp);
        if (!(*erp_kw > 0.0)) throw UsageError("--erp", "the ERP must be greater than 0 kW");
    }
    std::optional<double> step_m;
    if (!a.step.empty()) {
        step_m = number_value("--step", a.step);
        if (!(*step_m >= 1.0)) throw UsageError("--step", a.step + " is not 1 m or more");
    }
    if (a.svg_option->count() > 0 && a.svg.empty()) throw UsageError("--svg", "an empty file name");
    // The model needs an antenna height, whereas profile can do without one. Asked before the
    // terrain is opened, so the mistake is reported whatever the state of the terrain.
    if (!height_given(a.terrain)) throw UsageError("--agl", "give the antenna's height: --agl M or --rcamsl M");
    const auto t = open_terrain(a.terrain);

    std::vector<terrain::ProfilePoint> points;
    double h_tx = 0.0;
    try {
        double ground = 0.0;
        const double rcamsl = resolve_rcamsl(a.terrain, *t, site, ground);
        // resolve_rcamsl works above mean sea level and sets `ground`; the model takes heights
        // above the ground, so the ground comes off again.
        h_tx = rcamsl - ground;
        // The default waits for the open terrain because it depends on the post spacing at the
        // site: posts 90 m apart give 90, posts 10 m apart or an unknown spacing give 30.
        if (!step_m) step_m = std::max(MIN_DEFAULT_STEP_M, t->post_spacing_m(site.lat, site.lon).value_or(0.0));
        // Equal steps that divide the path, no longer than asked, at least
        // two of them.
        const double intervals = std::max(2.0, std::ceil(distance_km * 1000.0 / *step_m - 1e-9));
        if (intervals > 100000.0) throw UsageError("--step", a.step + " m makes more than 100000 points");
        points = terrain::terrain_profile(*t, site.lat, site.lon, azimuth, distance_km, distance_km / intervals,
                                          terrain::Missing::Error);
    } catch (const terrain::TerrainError& e) {
        io.err << "rarovar path: " << e.what() << "\n";
        return 2;
    }
    // With --azimuth and --distance the receiver's coordinates are known only now, from the
    // profile's last point; the caption and the output need them.
    if (!to_point) {
        to_lat = points.back().lat;
        to_lon = points.back().lon;
    }
    std::vector<double> elevations;
    std::vector<double> distances;
    for (const auto& p : points) {
        // Dereferenced without a test: this relies on Missing::Error above, under which a point
        // with no terrain ends in the catch. Another setting there would need a check here.
        elevations.push_back(*p.elevation_m);
        distances.push_back(p.distance_km);
    }
    // Taken from the points actually returned, one fewer interval than points, so the step given
    // to the model matches the elevations it goes with.
    const double actual_step_m = distance_km * 1000.0 / static_cast<double>(points.size() - 1);
    const itm::Result r = itm_point_to_point(elevations, actual_step_m, h_tx, h_rx, parameters, "--terrain");

    if (!a.svg.empty()) {
        Chart chart;
        chart.distance_km = distances;
        chart.elevation_m = elevations;
        chart.h_tx_m = h_tx;
        chart.h_rx_m = h_rx;
        chart.frequency_mhz = parameters.frequency_mhz;
        const std::string caption = fixed(site.lat, 4) + ", " + fixed(site.lon, 4) + " to " + fixed(to_lat, 4) + ", " +
                                    fixed(to_lon, 4) + ", " + fixed(distance_km, 2) + " km at " +
                                    fixed(parameters.frequency_mhz, 1) + " MHz: loss " + fixed(r.loss_db, 1) + " dB, " +
                                    std::string(itm::mode_name(r.mode));
        // A refusal with an empty reason still returns 2, but prints nothing.
        if (const auto refused = maps::write_chart(chart_document(chart, caption), a.svg, t->files(), io.out)) {
            if (!refused->reason.empty()) io.err << "rarovar path: " << refused->message() << "\n";
            return 2;
        }
        // The chart on standard output is all that goes there.
        if (maps::names_standard_output(a.svg)) return 0;
    }
    // Name, value and digits after the point. Six digits of a degree are about 0.1 m on the
    // ground; the count of points is cast because the values are doubles.
    const std::vector<ItmColumn> head = {
        {"lat", site.lat, 6},        {"lon", site.lon, 6},           {"to_lat", to_lat, 6},
        {"to_lon", to_lon, 6},       {"azimuth_deg", azimuth, 3},    {"distance_km", distance_km, 3},
        {"points", static_cast<double>(points.size()), 0},           {"step_m", actual_step_m, 2},
        {"tx_height_m", h_tx, 2},    {"rx_height_m", h_rx, 2},
    };
    const std::string text_head = "path from " + contour::latitude_text(site.lat) + ", " +
                                  contour::longitude_text(site.lon) + " to " + contour::latitude_text(to_lat) + ", " +
                                  contour::longitude_text(to_lon) + ": " + fixed(distance_km, 3) + " km toward " +
                                  fixed(azimuth, 1) + "\u00b0 true, " + std::to_string(points.size()) +
                                  " points every " + fixed(actual_step_m, 1) + " m, terrain " + t->path() +
                                  "\nantennas " + fixed(h_tx, 1) + " m and " + fixed(h_rx, 1) + " m above the ground\n";
    write_itm_result(io, "path", a.format, r, parameters.frequency_mhz, erp_kw, head, text_head);
    return 0;
}

}  // namespace

// Declares the options and returns the work to be done later: nothing is computed here, and `a` is
// still empty when this returns.
Runner setup_path(CLI::App& sub) {
    auto args = std::make_shared<PathArgs>();
    PathArgs& a = *args;
    add_site_options(sub, a.site);
    sub.add_option("--to-lat", a.to_lat, "the receiver's latitude (with --to-lon)")->option_text("DEG")->check(given_value());
    sub.add_option("--to-lon", a.to_lon, "the receiver's longitude")->option_text("DEG")->check(given_value());
    sub.add_option("--azimuth", a.azimuth, "the receiver's azimuth from the site, degrees true (with --distance)")
        ->option_text("DEG")->check(given_value());
    sub.add_option("--distance", a.distance, "the receiver's distance from the site, km")->option_text("KM")->check(given_value());
    // No `.missing` here, unlike profile: the loss needs an elevation at each point.
    add_terrain_options(sub, a.terrain, {});
    sub.add_option("--rx-height", a.rx_height, "the receiving antenna above ground, m (default 9.1)")
        ->option_text("M")->check(given_value());
    sub.add_option("--step", a.step, "distance between profile points, m (default the terrain's post spacing, at least 30)")
        ->option_text("M")->check(given_value());
    add_itm_options(sub, a.itm);
    sub.add_option("--erp", a.erp, "effective radiated power, kW: adds the field at the receiver (dBu)")
        ->option_text("KW")->check(given_value());
    add_format_option(sub, a.format, {"text", "csv", "json"});
    // Has no given_value() check, so an empty name passes the parse and is refused in run.
    a.svg_option =
        sub.add_option("--svg", a.svg, "write a chart of the path (4/3 earth, line of sight, first Fresnel zone)")
            ->option_text("FILE");
    sub.footer(EXAMPLE);
    // Captures the shared pointer by value: that copy keeps alive the strings the options refer to
    // after this function returns. Capturing `a` by reference would leave it dangling.
    return [args](Io& io) { return run(*args, io); };
}

}  // namespace rarovar::cli
