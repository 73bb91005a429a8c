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
#include <sstream>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/site_terrain.h"
#include "contour/coordinates.h"
#include "inputs/numbers.h"
#include "maps/map_files.h"

namespace rarovar::cli {

namespace {

const char* const EXAMPLE = R"(
Example: the terrain due east of a site every 100 m to 16 km, as CSV and
as a chart with an antenna 45 m above the ground:
  rarovar profile --lat 38-03-00N --lon 78-30-00W --azimuth 90 \
      --terrain srtm/ --agl 45 --svg east.svg

Exit status: 0 every point had terrain; 1 some had none (--missing skip:
their elevation is left empty); 2 a usage error, a terrain that cannot be
read, a file that cannot be written, or, by default, a point with no
terrain.)";

struct ProfileArgs {
    SiteArgs site;
    TerrainArgs terrain;
    std::string azimuth, to, step, format, svg;
    CLI::Option* svg_option = nullptr;
};

constexpr auto fixed = inputs::fixed_text;

struct Chart {
    std::vector<terrain::ProfilePoint> points;
    terrain::HaatRule rule;
    std::optional<terrain::RadialHaat> haat;  // with a height given
    std::string caption;
    std::string unit = "m";  // of the heights, which are given in it
};

// The chart: distance across, elevation up, the averaging segment shaded,
// its mean and the antenna's height as level lines.
std::string chart_svg(const Chart& c) {
    const double W = 800, H = 420, left = 70, right = 20, top = 50, bottom = 50;
    double zmin = INFINITY, zmax = -INFINITY;
    for (const auto& p : c.points)
        if (p.elevation_m) {
            zmin = std::min(zmin, *p.elevation_m);
            zmax = std::max(zmax, *p.elevation_m);
        }
    if (c.haat) {
        zmax = std::max(zmax, c.haat->haat_m + c.haat->average_terrain_m);
        if (c.haat->has_haat) zmin = std::min(zmin, c.haat->average_terrain_m);
    }
    if (!std::isfinite(zmin)) zmin = 0.0, zmax = 100.0;
    // Round the elevation axis out to a tidy step.
    const double span = std::max(zmax - zmin, 10.0);
    const double step = std::pow(10.0, std::floor(std::log10(span / 4)));
    const double tick = span / step > 20 ? step * 5 : span / step > 8 ? step * 2 : step;
    zmin = std::floor(zmin / tick) * tick;
    zmax = std::ceil((zmax + tick / 4) / tick) * tick;  // room above the antenna's line
    if (zmax <= zmin) zmax = zmin + tick;
    const double dmax = std::max(c.points.back().distance_km, 1e-3);
    auto X = [&](double km) { return left + (W - left - right) * km / dmax; };
    auto Y = [&](double m) { return top + (H - top - bottom) * (zmax - m) / (zmax - zmin); };

    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H << "\" viewBox=\"0 0 " << W
      << ' ' << H << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    s << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    s << "<text x=\"" << left << "\" y=\"24\" font-size=\"14\">" << rarovar::maps::xml_escaped(c.caption)
      << "</text>\n";
    // The averaging segment.
    const double a0 = std::min(c.rule.from_km, dmax), a1 = std::min(c.rule.to_km, dmax);
    if (a1 > a0)
        s << "<rect class=\"averaging\" x=\"" << fixed(X(a0), 2) << "\" y=\"" << top << "\" width=\""
          << fixed(X(a1) - X(a0), 2) << "\" height=\"" << H - top - bottom << "\" fill=\"#e8eef8\"/>\n";
    // Grid and axes.
    for (double m = zmin; m <= zmax + tick / 2; m += tick)
        s << "<line x1=\"" << left << "\" x2=\"" << W - right << "\" y1=\"" << fixed(Y(m), 2) << "\" y2=\""
          << fixed(Y(m), 2) << "\" stroke=\"#ddd\"/><text x=\"" << left - 6 << "\" y=\"" << fixed(Y(m) + 4, 2)
          << "\" text-anchor=\"end\">" << fixed(m, 0) << "</text>\n";
    const double kstep = dmax > 40 ? 10 : dmax > 16 ? 5 : dmax > 4 ? 2 : dmax > 1 ? 0.5 : 0.1;
    for (double km = 0; km <= dmax + 1e-9; km += kstep)
        s << "<text x=\"" << fixed(X(km), 2) << "\" y=\"" << H - bottom + 16 << "\" text-anchor=\"middle\">"
          << fixed(km, kstep < 1 ? 1 : 0) << "</text>\n";
    s << "<text x=\"" << (left + W - right) / 2 << "\" y=\"" << H - 12
      << "\" text-anchor=\"middle\">distance (km)</text>\n";
    s << "<text x=\"16\" y=\"" << (top + H - bottom) / 2 << "\" transform=\"rotate(-90 16 " << (top + H - bottom) / 2
      << ")\" text-anchor=\"middle\">elevation (" << c.unit << ")</text>\n";
    s << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << W - left - right << "\" height=\""
      << H - top - bottom << "\" fill=\"none\" stroke=\"black\"/>\n";
    // The terrain, broken where there is none.
    std::string run;
    auto flush = [&] {
        if (!run.empty())
            s << "<polyline class=\"terrain\" fill=\"none\" stroke=\"#6b4f2a\" stroke-width=\"1.5\" points=\"" << run
              << "\"/>\n";
        run.clear();
    };
    for (const auto& p : c.points) {
        if (!p.elevation_m) {
            flush();
            continue;
        }
        run += (run.empty() ? "" : " ") + fixed(X(p.distance_km), 2) + "," + fixed(Y(*p.elevation_m), 2);
    }
    flush();
    if (c.haat) {
        const double rcamsl = c.haat->haat_m + c.haat->average_terrain_m;
        if (c.haat->has_haat && a1 > a0)
            s << "<line class=\"average\" x1=\"" << fixed(X(a0), 2) << "\" x2=\"" << fixed(X(a1), 2) << "\" y1=\""
              << fixed(Y(c.haat->average_terrain_m), 2) << "\" y2=\"" << fixed(Y(c.haat->average_terrain_m), 2)
              << "\" stroke=\"#2060c0\" stroke-width=\"2\"/><text x=\"" << fixed(X(a0) + 4, 2) << "\" y=\""
              << fixed(Y(c.haat->average_terrain_m) - 4, 2) << "\" fill=\"#2060c0\">average terrain "
              << fixed(c.haat->average_terrain_m, 1) << " " << c.unit << "</text>\n";
        if (std::isfinite(rcamsl))
            s << "<line class=\"antenna\" x1=\"" << left << "\" x2=\"" << W - right << "\" y1=\"" << fixed(Y(rcamsl), 2)
              << "\" y2=\"" << fixed(Y(rcamsl), 2) << "\" stroke=\"#c02020\" stroke-dasharray=\"6 4\"/><text x=\""
              << left + 4 << "\" y=\"" << fixed(Y(rcamsl) - 4, 2) << "\" fill=\"#c02020\">antenna " << fixed(rcamsl, 1)
              << " " << c.unit << " AMSL, HAAT " << (c.haat->has_haat ? fixed(c.haat->haat_m, 1) : "-") << " " << c.unit
              << "</text>\n";
    }
    s << "</svg>\n";
    return s.str();
}

int run(const ProfileArgs& a, Io& io) {
    const Site site = resolve_site(a.site);
    if (a.azimuth.empty()) throw UsageError("--azimuth", "give the radial's azimuth, degrees true");
    const double azimuth = number_value("--azimuth", a.azimuth);
    if (!(azimuth >= 0.0 && azimuth < 360.0)) throw UsageError("--azimuth", a.azimuth + " is not 0 to 360 degrees");
    const terrain::HaatRule rule = resolve_rule(a.terrain);
    double to_km = rule.to_km;
    if (!a.to.empty()) {
        to_km = number_value("--to", a.to);
        if (!(to_km > 0.0 && to_km <= 1000.0)) throw UsageError("--to", a.to + " is not above 0 and up to 1000 km");
    }
    double step_km = 0.1;
    if (!a.step.empty()) {
        step_km = number_value("--step", a.step);
        if (!(step_km > 0.0)) throw UsageError("--step", a.step + " is not above 0 km");
        if (to_km / step_km > 100000) throw UsageError("--step", a.step + " km makes more than 100000 points");
    }
    if (a.svg_option->count() > 0 && a.svg.empty()) throw UsageError("--svg", "an empty file name");
    const terrain::Missing missing = resolve_missing(a.terrain);
    const auto t = open_terrain(a.terrain);

    Chart chart;
    chart.rule = rule;
    try {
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
    for (auto& p : chart.points)
        if (p.elevation_m) p.elevation_m = inputs::height_in(*p.elevation_m, unit);
    if (chart.haat) {
        chart.haat->haat_m = inputs::height_in(chart.haat->haat_m, unit);
        chart.haat->average_terrain_m = inputs::height_in(chart.haat->average_terrain_m, unit);
    }
    const std::string elevation = "elevation_" + chart.unit;
    int none = 0;
    for (const auto& p : chart.points) none += !p.elevation_m;
    if (none > 0)
        io.err << "rarovar profile: warning: " << none << (none == 1 ? " point" : " points")
               << " with no terrain (--missing skip)\n";

    if (!a.svg.empty()) {
        chart.caption = "terrain from " + contour::latitude_text(site.lat) + ", " + contour::longitude_text(site.lon) +
                        " toward " + fixed(azimuth, 1) + "\u00b0 true";
        std::string error;
        const ChartWritten written = write_chart(a.svg, chart_svg(chart), *t, io.out, error);
        if (written == ChartWritten::Refused) {
            io.err << "rarovar profile: --svg: " << error << "\n";
            return 2;
        }
        // The chart on standard output is all that goes there, as a map
        // file is for contour: the table is not printed after it.
        if (written == ChartWritten::StandardOutput) return none > 0 ? 1 : 0;
    }
    if (a.format == "json") {
        nlohmann::ordered_json j;
        j["lat"] = site.lat;
        j["lon"] = site.lon;
        j["azimuth_deg"] = azimuth;
        nlohmann::ordered_json pts = nlohmann::ordered_json::array();
        for (const auto& p : chart.points)
            pts.push_back({{"distance_km", p.distance_km},
                           {"lat", p.lat},
                           {"lon", p.lon},
                           {elevation, p.elevation_m ? nlohmann::ordered_json(*p.elevation_m) : nullptr}});
        j["points"] = pts;
        io.out << j.dump() << "\n";
    } else {
        io.out << "distance_km,lat,lon," << elevation << "\n";
        for (const auto& p : chart.points)
            io.out << fixed(p.distance_km, 3) << ',' << fixed(p.lat, 6) << ',' << fixed(p.lon, 6) << ','
                   << (p.elevation_m ? fixed(*p.elevation_m, 1) : "") << "\n";
    }
    io.out.flush();
    return none > 0 ? 1 : 0;
}

}  // namespace

Runner setup_profile(CLI::App& sub) {
    auto args = std::make_shared<ProfileArgs>();
    ProfileArgs& a = *args;
    add_site_options(sub, a.site);
    sub.add_option("--azimuth", a.azimuth, "the radial, degrees true")->option_text("DEG")->check(given_value());
    add_terrain_options(sub, a.terrain, {.missing = true});
    add_height_unit_option(sub, a.terrain.heights);
    sub.add_option("--service", a.terrain.service, "fm (averaging 3 to 16 km) or tv (3.2 to 16.1 km); default fm")
        ->option_text("S")
        ->check(CLI::IsMember({"fm", "tv"}));
    sub.add_option("--to", a.to, "the profile's end, km (default the end of the averaging, 16 km for FM)")
        ->option_text("KM")->check(given_value());
    sub.add_option("--step", a.step, "distance between points, km (default 0.1)")->option_text("KM")->check(given_value());
    add_format_option(sub, a.format, {"csv", "json"});
    a.svg_option = sub.add_option("--svg", a.svg, "write a chart of the profile as SVG")->option_text("FILE");
    sub.footer(EXAMPLE);
    return [args](Io& io) { return run(*args, io); };
}

}  // namespace rarovar::cli
