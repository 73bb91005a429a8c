#pragma once
// The options a command on terrain shares (haat, profile, contour): the
// site, the terrain, the antenna's height above sea level or above ground,
// the HAAT rule and what a point with no terrain does.
#include <memory>
#include <string>

#include "inputs/heights.h"
#include "terrain/haat.h"
#include "terrain/profile.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace rarovar::cli {

struct SiteArgs {
    std::string lat, lon;
};
// --lat DEG, --lon DEG (decimal degrees or D-M-S with the hemisphere).
void add_site_options(CLI::App& app, SiteArgs& args);
struct Site {
    double lat = 0.0, lon = 0.0;
};
// The site, or UsageError naming the option.
Site resolve_site(const SiteArgs& args);

struct TerrainArgs {
    std::string terrain;
    std::string rcamsl, agl;
    std::string service = "fm";
    std::string from, to, points;
    std::string missing = "error";
    inputs::HeightUnit heights = inputs::HeightUnit::M;  // of --rcamsl and --agl
    CLI::Option* terrain_option = nullptr;
};
// Which of the shared options a command takes beside --terrain PATH, named
// at the call: add_terrain_options(sub, args, {.haat_rule = true}).
struct TerrainOptions {
    bool height = true;      // --rcamsl M | --agl M
    bool haat_rule = false;  // --service, --from, --to, --points
    bool missing = false;    // --missing error|skip
};
void add_terrain_options(CLI::App& app, TerrainArgs& args, TerrainOptions options);

bool terrain_given(const TerrainArgs& args);
// Opens --terrain; UsageError naming it when it cannot be opened.
std::shared_ptr<const terrain::Terrain> open_terrain(const TerrainArgs& args);
// The HAAT rule: the service's, with --from, --to and --points applied.
terrain::HaatRule resolve_rule(const TerrainArgs& args);
// The service of a channel: FM for 200 to 300, TV otherwise.
terrain::HaatRule rule_for_channel(int channel, const TerrainArgs& args);
terrain::Missing resolve_missing(const TerrainArgs& args);
bool height_given(const TerrainArgs& args);

// The radiation centre above mean sea level: --rcamsl, or --agl plus the
// ground at the site. `ground_m` is the ground's elevation, read here (and
// then required) for --agl and for the check that the antenna is not below
// it; NaN when --rcamsl is given and the site has no terrain under
// --missing skip. UsageError for a height missing, given twice, negative
// above ground or below the ground; TerrainError when --agl is given and
// the site has no terrain.
double resolve_rcamsl(const TerrainArgs& args, const terrain::Terrain& terrain, const Site& site, double& ground_m);

}  // namespace rarovar::cli
