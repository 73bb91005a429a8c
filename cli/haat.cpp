// rarovar haat: a station's height above average terrain from its site,
// its antenna's height and a terrain model, radial by radial.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/site_terrain.h"
#include "terrain/haat_table.h"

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

// The options as typed, an empty string standing for one not given. --radials and --azimuths stay
// separate so that giving both can be refused.
struct HaatArgs {
    SiteArgs site;
    TerrainArgs terrain;
    std::string radials, azimuths, format;
};

using terrain::azimuth_text;

// Gives the radials' azimuths from --azimuths, else from --radials, else 8 even ones. A list keeps
// the order it was typed in.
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
            // 360 and 0 are the same radial. Folding them together lets the search for repeats
            // below catch `0,360`, which becomes 0,0 and is refused.
            az.push_back(v == 360.0 ? 0.0 : v);
        }
        // getline yields no item after a final comma, so `0,90,` would pass as two azimuths
        // without this look at the last character. An empty item in the middle, as in `0,,90`,
        // does reach number_value.
        if (az.empty() || a.azimuths.back() == ',') throw UsageError("--azimuths", "give azimuths such as 0,45,90");
        // A radial named twice would count twice in the station's mean.
        std::vector<double> sorted = az;
        // Only a copy is sorted, to bring equal values side by side for adjacent_find; `az` itself
        // keeps the user's order. Values count as the same only when exactly equal.
        std::sort(sorted.begin(), sorted.end());
        const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
        if (twice != sorted.end())
            throw UsageError("--azimuths",
                             "the radial at " + azimuth_text(*twice) + " degrees is given twice (360 is 0)");
        return az;
    }
    if (a.radials.empty()) return terrain::radial_azimuths(8);
    const double n = number_value("--radials", a.radials);
    // A NaN is refused too, because it differs from its own floor. What passes is a whole number
    // from 1 to 3600, so the cast to int below loses nothing.
    if (n != std::floor(n) || n < 1 || n > 3600) throw UsageError("--radials", a.radials + " is not 1 to 3600");
    return terrain::radial_azimuths(int(n));
}

// The options are resolved before the terrain is opened, so a mistake in them is reported first.
// Warnings go to standard error and the table to standard output, so a run with gaps still gives
// its table, with status 1. A UsageError is left to the caller.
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
        // `ground` is only there for the call to fill in; the check of the site's own ground
        // further down uses the elevation in the result.
        const double rcamsl = resolve_rcamsl(a.terrain, *t, site, ground);
        s = terrain::station_haat(*t, site.lat, site.lon, rcamsl, rule, missing, azimuths);
    } catch (const terrain::TerrainError& e) {
        io.err << "rarovar haat: " << e.what() << "\n";
        return 2;
    }

    int left_out = 0;
    for (const terrain::RadialHaat& r : s.radials) {
        // Each radial should use `rule.points` points, and the shortfall is what was left out: 47
        // used of 50 adds 3. A radial without a HAAT is counted here as well as named in its own
        // warning.
        left_out += rule.points - r.points_used;
        if (!r.has_haat)
            io.err << "rarovar haat: warning: no terrain on the radial at " << azimuth_text(r.azimuth_deg)
                   << " degrees: it has no HAAT and is left out of the mean\n";
    }
    if (left_out > 0)
        io.err << "rarovar haat: warning: " << left_out << (left_out == 1 ? " point" : " points")
               << " with no terrain left out (--missing skip)\n";
    // Checked apart from `left_out`, because the averaged points start some 3 km out: every radial
    // can be complete while the site itself has no terrain.
    if (std::isnan(s.ground_elevation_m)) io.err << "rarovar haat: warning: no terrain at the site itself\n";

    // Any text other than csv or json, the empty one included, gives the text table.
    const terrain::HaatFormat format = a.format == "csv"    ? terrain::HaatFormat::Csv
                                       : a.format == "json" ? terrain::HaatFormat::Json
                                                            : terrain::HaatFormat::Text;
    terrain::write_haat_table(io.out, s, format, a.terrain.heights,
                              {.lat_deg = site.lat, .lon_deg = site.lon, .rule = rule, .terrain = a.terrain.terrain});
    io.out.flush();
    // The `||` binds before the `?`, so either gap alone makes the status 1, even though the table
    // has been written.
    return left_out > 0 || std::isnan(s.ground_elevation_m) ? 1 : 0;
}

}  // namespace

// The options are bound to fields of the HaatArgs and filled in at parsing, after this function
// returns, so the returned lambda shares ownership to keep them alive.
Runner setup_haat(CLI::App& sub) {
    auto args = std::make_shared<HaatArgs>();
    HaatArgs& a = *args;
    add_site_options(sub, a.site);
    // Turns on the options that run reads back through resolve_rule and resolve_missing.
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
