// rarovar profile: the terrain along one radial from a site, as a table
// and as an SVG chart with the HAAT's averaging segment, its mean and the
// antenna's height drawn on it.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/site_terrain.h"
#include "contour/coordinates.h"
#include "inputs/numbers.h"
#include "maps/atomic_file.h"
#include "maps/chart.h"

namespace rarovar::cli {

namespace {

// Samples the terrain along one azimuth and writes it as CSV or JSON, with an optional chart.
// setup_profile binds the options to a shared ProfileArgs and returns a runner; run checks the
// numbers, opens the terrain, and fills a Chart with the points and, when an antenna height is
// given, the radial's HAAT. That Chart also feeds the table, so its heights are converted to the
// chosen unit once, after the terrain work and before anything is written. Points with no terrain
// stay in it as empty elevations, which break the drawn ground, leave blanks in the table and set
// the exit status.
const char* const EXAMPLE = R"(
Example: the terrain due east of a site every 100 m to 16 km, as CSV and
as a chart with an antenna 45 m above the ground:
  rarovar profile --lat 38-03-00N --lon 78-30-00W --azimuth 90 \
      --terrain srtm/ --agl 45 --svg east.svg

Exit status: 0 every point had terrain; 1 some had none (--missing skip:
their elevation is left empty); 2 a usage error, a terrain that cannot be
read, a file that cannot be written, or, by default, a point with no
terrain.)";

// An empty string is an option not given. The parser holds references to these fields, so the
// struct must outlive the parse and the run.
struct ProfileArgs {
    SiteArgs site;
    TerrainArgs terrain;
    std::string azimuth, to, step, format, svg;
    CLI::Option* svg_option = nullptr;
};

constexpr auto fixed = inputs::fixed_text;

// What the drawing and the table share. The heights arrive in metres, and run converts them
// together with `unit`; changing one without the other would mislabel them.
struct Chart {
    std::vector<terrain::ProfilePoint> points;
    terrain::HaatRule rule;
    std::optional<terrain::RadialHaat> haat;  // with a height given
    std::string unit = "m";  // of the heights, which are given in it
};

// The chart: the terrain broken where there is none, the averaging
// segment shaded, its mean and the antenna's height as level lines.
maps::ChartDocument chart_document(const Chart& c, std::string caption) {
    maps::ChartDocument d;
    d.caption = std::move(caption);
    d.height_label = "elevation (" + c.unit + ")";
    // Start values that any real height replaces; if zmin is still infinite afterwards, nothing
    // set it.
    double zmin = INFINITY, zmax = -INFINITY;
    for (const auto& p : c.points)
        if (p.elevation_m) {
            zmin = std::min(zmin, *p.elevation_m);
            zmax = std::max(zmax, *p.elevation_m);
        }
    if (c.haat) {
        // HAAT plus average terrain is the antenna's height above sea level. The argument order
        // matters: should the sum be NaN, std::max returns its first argument and zmax is kept.
        zmax = std::max(zmax, c.haat->haat_m + c.haat->average_terrain_m);
        if (c.haat->has_haat) zmin = std::min(zmin, c.haat->average_terrain_m);
    }
    // With neither terrain nor an average there is no range to draw, so a plain 0 to 100 stands
    // in.
    if (!std::isfinite(zmin)) zmin = 0.0, zmax = 100.0;
    d.low = zmin;
    d.high = zmax;
    d.headroom = 0.25;  // room above the antenna's line for its words
    // Keeps the horizontal axis from having zero length.
    d.distance_km = std::max(c.points.back().distance_km, 1e-3);
    d.shaded_from = c.rule.from_km;
    d.shaded_to = c.rule.to_km;
    // One run is open from the start, and a gap opens another only if the current one has points.
    // Two points, two gaps and one point give runs of 2 and 1: neighbouring gaps make one break,
    // and a gap at the start adds no empty run. A gap at the end leaves an empty last run.
    d.ground_runs.emplace_back();
    for (const auto& p : c.points) {
        if (!p.elevation_m) {
            if (!d.ground_runs.back().empty()) d.ground_runs.emplace_back();
            continue;
        }
        d.ground_runs.back().push_back({p.distance_km, *p.elevation_m});
    }
    if (c.haat) {
        const double rcamsl = c.haat->haat_m + c.haat->average_terrain_m;
        if (c.haat->has_haat)
            d.span_level = {c.haat->average_terrain_m, "average terrain " + fixed(c.haat->average_terrain_m, 1) + " " +
                                                           c.unit};
        // The antenna's line needs only a finite height, so it can be drawn where there is no
        // HAAT; its label then shows "-" for that value.
        if (std::isfinite(rcamsl))
            d.level = {rcamsl, "antenna " + fixed(rcamsl, 1) + " " + c.unit + " AMSL, HAAT " +
                                   (c.haat->has_haat ? fixed(c.haat->haat_m, 1) : "-") + " " + c.unit};
    }
    return d;
}

int run(const ProfileArgs& a, Io& io) {
    const Site site = resolve_site(a.site);
    // The parser does not require --azimuth, so its absence is caught here.
    if (a.azimuth.empty()) throw UsageError("--azimuth", "give the radial's azimuth, degrees true");
    const double azimuth = number_value("--azimuth", a.azimuth);
    if (!(azimuth >= 0.0 && azimuth < 360.0)) throw UsageError("--azimuth", a.azimuth + " is not 0 to 360 degrees");
    const terrain::HaatRule rule = resolve_rule(a.terrain);
    // Without --to the profile ends where the averaging segment does, so it follows --service.
    double to_km = rule.to_km;
    if (!a.to.empty()) {
        to_km = number_value("--to", a.to);
        if (!(to_km > 0.0 && to_km <= 1000.0)) throw UsageError("--to", a.to + " is not above 0 and up to 1000 km");
    }
    double step_km = 0.1;
    if (!a.step.empty()) {
        step_km = number_value("--step", a.step);
        if (!(step_km > 0.0)) throw UsageError("--step", a.step + " is not above 0 km");
        // Tested for a typed step only: the default 0.1 km over the longest profile, 1000 km,
        // makes 10000 steps. 16 km at 0.0001 km would make 160000 and is refused.
        if (to_km / step_km > 100000) throw UsageError("--step", a.step + " km makes more than 100000 points");
    }
    if (a.svg_option->count() > 0 && a.svg.empty()) throw UsageError("--svg", "an empty file name");
    const terrain::Missing missing = resolve_missing(a.terrain);
    const auto t = open_terrain(a.terrain);

    Chart chart;
    chart.rule = rule;
    try {
        // The height is optional here. Without it `haat` stays empty, and the chart has the
        // terrain but no average or antenna line.
        if (height_given(a.terrain)) {
            double ground = 0.0;
            const double rcamsl = resolve_rcamsl(a.terrain, *t, site, ground);
            chart.haat = terrain::radial_haat(*t, site.lat, site.lon, rcamsl, azimuth, rule, missing);
        }
        chart.points = terrain::terrain_profile(*t, site.lat, site.lon, azimuth, to_km, step_km, missing);
    } catch (const terrain::TerrainError& e) {
        io.err << "rarovar profile: " << e.what() << "\n";
        return 2;
    }
    // Every height in the unit asked for, from here on.
    const inputs::HeightUnit unit = a.terrain.heights;
    chart.unit = std::string(inputs::height_unit_name(unit));
    // A point with no terrain stays empty, not zero, which would read as sea level.
    for (auto& p : chart.points)
        if (p.elevation_m) p.elevation_m = inputs::height_in(*p.elevation_m, unit);
    // Both parts are converted, so their sum is still the antenna's height: 45 m over an average
    // of 250 m becomes 147.6 and 820.2 ft, and the sum 967.8 ft is the same 295 m.
    if (chart.haat) {
        chart.haat->haat_m = inputs::height_in(chart.haat->haat_m, unit);
        chart.haat->average_terrain_m = inputs::height_in(chart.haat->average_terrain_m, unit);
    }
    // The CSV column and the JSON key carry the unit, so a reader can tell which one the numbers
    // are in.
    const std::string elevation = "elevation_" + chart.unit;
    // Counts the empty elevations, each test adding 0 or 1. The count decides the warning and the
    // exit status on both ways out below.
    int none = 0;
    for (const auto& p : chart.points) none += !p.elevation_m;
    // Goes to standard error, so the table or chart on standard output stays parseable.
    if (none > 0)
        io.err << "rarovar profile: warning: " << none << (none == 1 ? " point" : " points")
               << " with no terrain (--missing skip)\n";

    if (!a.svg.empty()) {
        const std::string caption = "terrain from " + contour::latitude_text(site.lat) + ", " +
                                    contour::longitude_text(site.lon) + " toward " + fixed(azimuth, 1) + "\u00b0 true";
        if (const auto refused = maps::write_chart(chart_document(chart, caption), a.svg, t->files(), io.out)) {
            if (!refused->reason.empty()) io.err << "rarovar profile: " << refused->message() << "\n";
            return 2;
        }
        // The chart on standard output is all that goes there, as a map
        // file is for contour: the table is not printed after it.
        if (maps::names_standard_output(a.svg)) return none > 0 ? 1 : 0;
    }
    if (a.format == "json") {
        // The ordered form keeps the keys as inserted; the plain json type would sort them by
        // name.
        nlohmann::ordered_json j;
        j["lat"] = site.lat;
        j["lon"] = site.lon;
        j["azimuth_deg"] = azimuth;
        nlohmann::ordered_json pts = nlohmann::ordered_json::array();
        // Numbers go out unrounded here, while the CSV has fixed digits. An elevation that is
        // absent is null, so each point has the same keys.
        for (const auto& p : chart.points)
            pts.push_back({{"distance_km", p.distance_km},
                           {"lat", p.lat},
                           {"lon", p.lon},
                           {elevation, p.elevation_m ? nlohmann::ordered_json(*p.elevation_m) : nullptr}});
        j["points"] = pts;
        io.out << j.dump() << "\n";
    } else {
        // Taken for any format but json. An absent elevation leaves its field empty after the
        // comma, so rows keep four columns.
        io.out << "distance_km,lat,lon," << elevation << "\n";
        for (const auto& p : chart.points)
            io.out << fixed(p.distance_km, 3) << ',' << fixed(p.lat, 6) << ',' << fixed(p.lon, 6) << ','
                   << (p.elevation_m ? fixed(*p.elevation_m, 1) : "") << "\n";
    }
    io.out.flush();
    return none > 0 ? 1 : 0;
}

}  // namespace

// Declares the options and defers the work to the returned runner, since the fields are filled by
// the parse that comes later.
Runner setup_profile(CLI::App& sub) {
    auto args = std::make_shared<ProfileArgs>();
    ProfileArgs& a = *args;
    add_site_options(sub, a.site);
    sub.add_option("--azimuth", a.azimuth, "the radial, degrees true")->option_text("DEG")->check(given_value());
    // Turns on --missing, which lets this command go on past points with no terrain.
    add_terrain_options(sub, a.terrain, {.missing = true});
    add_height_unit_option(sub, a.terrain.heights);
    sub.add_option("--service", a.terrain.service, "fm (averaging 3 to 16 km) or tv (3.2 to 16.1 km); default fm")
        ->option_text("S")
        ->check(CLI::IsMember({"fm", "tv"}));
    sub.add_option("--to", a.to, "the profile's end, km (default the end of the averaging, 16 km for FM)")
        ->option_text("KM")->check(given_value());
    sub.add_option("--step", a.step, "distance between points, km (default 0.1)")->option_text("KM")->check(given_value());
    add_format_option(sub, a.format, {"csv", "json"});
    // The option is kept because an empty file name passes the parse here; run tells it from no
    // --svg by the count.
    a.svg_option = sub.add_option("--svg", a.svg, "write a chart of the profile as SVG")->option_text("FILE");
    sub.footer(EXAMPLE);
    // The captured copy of the shared pointer keeps the fields alive for the parse and the run.
    return [args](Io& io) { return run(*args, io); };
}

}  // namespace rarovar::cli
