// rarovar haat: a station's height above average terrain from its site,
// its antenna's height and a terrain model, radial by radial.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/site_terrain.h"
#include "contour/coordinates.h"
#include "inputs/numbers.h"
#include "inputs/text.h"

namespace rarovar::cli {

namespace {

const char* const EXAMPLE = R"(
Example: the HAAT of an FM antenna 45 m above the ground, on 8 radials
every 45 degrees from true north, over a directory of .hgt tiles:
  rarovar haat --lat 38-03-00N --lon 78-30-00W --agl 45 --terrain srtm/

Each radial's HAAT is the radiation centre above mean sea level less the
mean terrain at 50 points from 3 to 16 km (FM) or 3.2 to 16.1 km (TV,
--service tv) along the geodesic; the station's HAAT is their mean.
Exit status: 0 every point had terrain; 1 some were left out (--missing
skip); 2 a usage error, a terrain that cannot be read, or, by default, a
point with no terrain (named, with the tile it needs).)";

struct HaatArgs {
    SiteArgs site;
    TerrainArgs terrain;
    std::string radials, azimuths, format;
};

std::string fixed1(double v) { return std::isnan(v) ? "-" : inputs::fixed_text(v, 1); }

// An azimuth with one decimal, or as many as it needs up to three
// (22.25, not 22.2).
std::string azimuth_text(double az) {
    for (int decimals = 1; decimals < 3; ++decimals) {
        const std::string t = inputs::fixed_text(az, decimals);
        if (std::fabs(*inputs::parse_number(t) - az) < 1e-9) return t;
    }
    return inputs::fixed_text(az, 3);
}

std::string padded(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string km_text(double km) {
    std::ostringstream s;
    s << km;
    return s.str();
}

std::vector<double> resolve_azimuths(const HaatArgs& a) {
    if (!a.radials.empty() && !a.azimuths.empty())
        throw UsageError("--radials", "give --radials or --azimuths, not both");
    if (!a.azimuths.empty()) {
        std::vector<double> az;
        std::string item;
        std::istringstream in(a.azimuths);
        while (std::getline(in, item, ',')) {
            const double v = number_value("--azimuths", item);
            if (!(v >= 0.0 && v <= 360.0)) throw UsageError("--azimuths", item + " is not 0 to 360 degrees");
            az.push_back(v == 360.0 ? 0.0 : v);
        }
        if (az.empty() || a.azimuths.back() == ',') throw UsageError("--azimuths", "give azimuths such as 0,45,90");
        // A radial named twice would count twice in the station's mean.
        std::vector<double> sorted = az;
        std::sort(sorted.begin(), sorted.end());
        const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
        if (twice != sorted.end())
            throw UsageError("--azimuths",
                             "the radial at " + azimuth_text(*twice) + " degrees is given twice (360 is 0)");
        return az;
    }
    if (a.radials.empty()) return terrain::radial_azimuths(8);
    const double n = number_value("--radials", a.radials);
    if (n != std::floor(n) || n < 1 || n > 3600) throw UsageError("--radials", a.radials + " is not 1 to 3600");
    return terrain::radial_azimuths(int(n));
}

// Every height of `s` in the unit asked for.
terrain::StationHaat in_unit(terrain::StationHaat s, inputs::HeightUnit unit) {
    const auto to = [unit](double& m) { m = inputs::height_in(m, unit); };
    to(s.ground_elevation_m);
    to(s.rcamsl_m);
    to(s.haat_m);
    for (terrain::RadialHaat& r : s.radials) {
        to(r.average_terrain_m);
        to(r.haat_m);
    }
    return s;
}

void write_text(std::ostream& out, const HaatArgs& a, const Site& site, const terrain::HaatRule& rule,
                const terrain::StationHaat& s) {
    const std::string u(inputs::height_unit_name(a.terrain.heights));
    out << "HAAT at " << contour::latitude_text(site.lat) << ", " << contour::longitude_text(site.lon) << ", "
        << (rule.service == terrain::Service::TV ? "TV" : "FM") << ": " << rule.points << " points from "
        << km_text(rule.from_km) << " to " << km_text(rule.to_km) << " km on each radial, terrain "
        << inputs::shown(a.terrain.terrain) << "\n";
    out << "ground elevation " << fixed1(s.ground_elevation_m) << " " << u << ", RCAMSL " << fixed1(s.rcamsl_m) << " "
        << u << "\n";
    out << "azimuth_deg" << padded("average_terrain_" + u, 19) << padded("haat_" + u, 10) << "  points_used\n";
    for (const terrain::RadialHaat& r : s.radials)
        out << padded(azimuth_text(r.azimuth_deg), 11) << padded(fixed1(r.average_terrain_m), 19)
            << padded(fixed1(r.haat_m), 10) << padded(std::to_string(r.points_used), 13) << "\n";
    int with = 0;
    for (const terrain::RadialHaat& r : s.radials) with += r.has_haat;
    out << "HAAT " << fixed1(s.haat_m) << " " << u << ", the mean of " << with << (with == 1 ? " radial" : " radials")
        << "\n";
}

void write_csv(std::ostream& out, const terrain::StationHaat& s, std::string_view u) {
    out << "azimuth_deg,average_terrain_" << u << ",haat_" << u << ",points_used\n";
    auto field = [](double v) { return std::isnan(v) ? std::string() : fixed1(v); };
    for (const terrain::RadialHaat& r : s.radials)
        out << azimuth_text(r.azimuth_deg) << ',' << field(r.average_terrain_m) << ',' << field(r.haat_m) << ','
            << r.points_used << "\n";
}

nlohmann::ordered_json number_or_null(double v) {
    return std::isnan(v) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(v);
}

void write_json(std::ostream& out, const terrain::StationHaat& s, const std::string& u) {
    nlohmann::ordered_json j;
    j["ground_elevation_" + u] = number_or_null(s.ground_elevation_m);
    j["rcamsl_" + u] = s.rcamsl_m;
    j["haat_" + u] = number_or_null(s.haat_m);
    nlohmann::ordered_json radials = nlohmann::ordered_json::array();
    for (const terrain::RadialHaat& r : s.radials) {
        nlohmann::ordered_json o;
        o["azimuth_deg"] = r.azimuth_deg;
        o["average_terrain_" + u] = number_or_null(r.average_terrain_m);
        o["haat_" + u] = number_or_null(r.haat_m);
        o["points_used"] = r.points_used;
        radials.push_back(o);
    }
    j["radials"] = radials;
    out << j.dump() << "\n";
}

int run(const HaatArgs& a, Io& io) {
    const Site site = resolve_site(a.site);
    const terrain::HaatRule rule = resolve_rule(a.terrain);
    const std::vector<double> azimuths = resolve_azimuths(a);
    const terrain::Missing missing = resolve_missing(a.terrain);
    if (!height_given(a.terrain))
        throw UsageError("--rcamsl", "give the antenna's height: --rcamsl M above sea level, or --agl M above ground");
    const auto t = open_terrain(a.terrain);
    terrain::StationHaat s;
    try {
        double ground = 0.0;
        const double rcamsl = resolve_rcamsl(a.terrain, *t, site, ground);
        s = terrain::station_haat(*t, site.lat, site.lon, rcamsl, rule, missing, azimuths);
    } catch (const terrain::TerrainError& e) {
        io.err << "rarovar haat: " << e.what() << "\n";
        return 2;
    }

    int left_out = 0;
    for (const terrain::RadialHaat& r : s.radials) {
        left_out += rule.points - r.points_used;
        if (!r.has_haat)
            io.err << "rarovar haat: warning: no terrain on the radial at " << azimuth_text(r.azimuth_deg)
                   << " degrees: it has no HAAT and is left out of the mean\n";
    }
    if (left_out > 0)
        io.err << "rarovar haat: warning: " << left_out << (left_out == 1 ? " point" : " points")
               << " with no terrain left out (--missing skip)\n";
    if (std::isnan(s.ground_elevation_m)) io.err << "rarovar haat: warning: no terrain at the site itself\n";

    const std::string u(inputs::height_unit_name(a.terrain.heights));
    s = in_unit(std::move(s), a.terrain.heights);
    if (a.format == "csv") write_csv(io.out, s, u);
    else if (a.format == "json") write_json(io.out, s, u);
    else write_text(io.out, a, site, rule, s);
    io.out.flush();
    return left_out > 0 || std::isnan(s.ground_elevation_m) ? 1 : 0;
}

}  // namespace

Runner setup_haat(CLI::App& sub) {
    auto args = std::make_shared<HaatArgs>();
    HaatArgs& a = *args;
    add_site_options(sub, a.site);
    add_terrain_options(sub, a.terrain, {.haat_rule = true, .missing = true});
    add_height_unit_option(sub, a.terrain.heights);
    sub.add_option("--radials", a.radials, "radials every 360/N degrees from true north (default 8)")->option_text("N")->check(given_value());
    sub.add_option("--azimuths", a.azimuths, "the radials' azimuths, degrees true, in place of --radials")
        ->option_text("A,B,...")->check(given_value());
    add_format_option(sub, a.format, {"text", "csv", "json"});
    sub.footer(EXAMPLE);
    return [args](Io& io) { return run(*args, io); };
}

}  // namespace rarovar::cli
