/*
 * Runs a contour from settings that have already been checked: it reads the HAAT and pattern files
 * or computes the HAAT from terrain, settles where the ERP comes from, then builds one contour for
 * each level. Places and the community check are worked out from those contours, and maps are
 * written before the table. The request inside the settings is filled in step by step and then
 * copied for each level, so everything the levels share has to be in it before the first is built.
 * Bad inputs end the run with status 2 before any result is written.
 */
#include "cli/contour_run.h"

#include <map>
#include <sstream>

#include "contour/community.h"
#include "contour/contour.h"
#include "engine/rarovar.h"
#include "contour/contour_exhibit.h"
#include "contour/contour_map.h"
#include "contour/contour_places.h"
#include "contour/inputs.h"
#include "contour/table.h"
#include "inputs/files.h"
#include "maps/map_files.h"
#include "places/places.h"

namespace rarovar::cli {

namespace {

using contour::AzimuthTable;
using contour::Contour;
using contour::HaatFile;
using contour::InputError;
using contour::Radial;
using contour::number_text;

// Starts each diagnostic here, so that a message on the error stream names its command.
constexpr const char* NAME = "rarovar contour: ";

// The name an input file has in messages and in the table's heading.
std::string input_name(const std::string& path) { return path == "-" ? "standard input" : path; }

// The whole text of an input file, or of standard input for "-".
std::string input_text(const std::string& path, std::istream* in) {
    // Only the exact name "-" means standard input. The stream is read to its end, so a second
    // call with "-" would get nothing; settings_from refuses that combination. With no stream set,
    // the text is empty.
    if (path != "-") return inputs::read_file(path, inputs::TABLE_FILE);
    if (in == nullptr) return "";
    return inputs::read_all(*inputs::stream_input(*in), input_name(path), inputs::TABLE_FILE);
}

// Keeps the order given. The separator goes in front of each azimuth but the first, so an empty
// list gives an empty text.
std::string azimuth_list(const std::vector<double>& az) {
    std::string s;
    for (double a : az) s += (s.empty() ? "" : ", ") + number_text(a, 3);
    return s;
}

}  // namespace

// Takes the settings by value because it completes the request in place through q. Returns 2 for
// inputs it can't use or a map that was refused, 1 when a radial has no distance or a wanted map
// lacks a level, otherwise 0.
int run_contour(ContourSettings settings, std::ostream& out, std::ostream& err) {
    ContourRequest& q = settings.request;

    try {
        if (!settings.haat_file.empty()) {
            // The source name is set before parsing because the parser is given it too. The
            // pattern below follows the same order.
            q.haat_source = input_name(settings.haat_file);
            q.haat_file = contour::parse_haat_file(input_text(settings.haat_file, settings.input), q.haat_source, q.heights);
        }
        if (!settings.pattern_file.empty()) {
            q.pattern_source = input_name(settings.pattern_file);
            q.pattern = contour::parse_pattern_file(input_text(settings.pattern_file, settings.input), q.pattern_source,
                                           settings.pattern_rotation_deg);
            q.pattern_rotation_deg = settings.pattern_rotation_deg;
            // A warning about the pattern is printed and the run goes on; only an InputError stops
            // it.
            if (const auto w = contour::pattern_warning(*q.pattern))
                err << NAME << "warning: " << q.pattern_source << ": " << *w << "\n";
        }
    } catch (const InputError& e) {
        err << NAME << e.what() << "\n";
        return 2;
    }
    if (settings.terrain) {
        // Each radial's HAAT on its own azimuth, as a table read back at
        // exactly those azimuths.
        try {
            // Missing::Error makes a gap in the terrain throw, which ends the run with status 2
            // instead of leaving a radial with a doubtful height.
            const terrain::StationHaat radials =
                terrain::station_haat(*settings.terrain, q.lat_deg, q.lon_deg, settings.rcamsl_m, settings.haat_rule,
                                      terrain::Missing::Error, q.azimuths);
            // A second pass on 8 radials gives the station's own HAAT, so that figure doesn't
            // change with the number of radials asked for.
            const terrain::StationHaat station =
                terrain::station_haat(*settings.terrain, q.lat_deg, q.lon_deg, settings.rcamsl_m, settings.haat_rule,
                                      terrain::Missing::Error, 8);
            std::vector<double> haat;
            for (const terrain::RadialHaat& r : radials.radials) haat.push_back(r.haat_m);
            // From here on, computed heights look like a HAAT file without an ERP column, so the
            // ERP check below still asks for --erp or --erp-dbk.
            q.haat_file = HaatFile{AzimuthTable(q.azimuths, haat), std::nullopt};
            q.terrain_source = settings.terrain->path();
            q.terrain = settings.terrain;
            q.rcamsl_m = settings.rcamsl_m;
            q.station_haat_m = station.haat_m;
        } catch (const terrain::TerrainError& e) {
            err << NAME << e.what() << "\n";
            return 2;
        }
    }
    // Can be decided only now that the file has been read. An ERP column excludes --erp and
    // --pattern, and without the column an ERP option is required, so what passes has a single
    // source of ERP.
    const bool erp_column = q.haat_file && q.haat_file->erp_field;
    if (erp_column && (settings.erp_given || q.pattern)) {
        err << NAME << "--haat-file: " << input_name(settings.haat_file)
            << " gives the ERP on each radial; --erp, --erp-dbk and --pattern cannot be given with it\n";
        return 2;
    }
    if (!erp_column && !settings.erp_given) {
        err << NAME << "--erp: give the ERP with --erp KW or --erp-dbk DBK, or an erp_kw column in the HAAT file\n";
        return 2;
    }

    // The places to count, read before any output is written.
    std::vector<places::Place> own_places;
    // Points either to the built-in list or to own_places, which is declared outside the try block
    // so that it outlives the pointer. It stays null when neither --places nor --community was
    // given; the uses below are under those same conditions.
    const std::vector<places::Place>* place_list = nullptr;
    if (settings.places || !settings.community.empty()) {
        try {
            if (settings.places_file.empty()) {
                place_list = &places::vendored();
            } else {
                own_places = places::parse_places(inputs::read_file(settings.places_file, inputs::PLACES_FILE));
                place_list = &own_places;
            }
        } catch (const std::runtime_error& e) {
            err << NAME << "--places-file: " << e.what() << "\n";
            return 2;
        }
    }

    const bool community_wanted = !settings.community.empty() || settings.community_at;
    std::string community_name, community_region;
    rarovar::maps::LonLat community_position;
    if (!settings.community.empty()) {
        try {
            const places::Place& p = places::community(*place_list, settings.community);
            community_name = p.name, community_region = p.region, community_position = p.position;
        } catch (const places::CommunityError& e) {
            err << NAME << "--community: " << e.what() << "\n";
            return 2;
        }
    } else if (settings.community_at) {
        // The name and region stay empty here, since only a position was given.
        community_position = *settings.community_at;
    }
    // One contour a level, each of the same station and radials.
    if (settings.levels.empty()) settings.levels.push_back({q.field_dbu, q.model});
    std::vector<Contour> levels;
    for (const ContourLevel& level : settings.levels) {
        // Each level works on its own copy, which leaves q whole for the next level and for the
        // principal-community contour.
        contour::ContourRequest one = q;
        one.field_dbu = level.field_dbu;
        one.model = level.model;
        levels.push_back(contour::build_contour(std::move(one)));
    }
    const bool several = levels.size() > 1;
    // The principal-community contour, on the same radials: one of the
    // levels when it was asked for (drawn once), else one of its own.
    Contour principal;
    bool principal_is_level = false;
    if (community_wanted) {
        const auto principal_model = propagation::curves(rarovar::Curve::F50_50);
        // Both field and model have to match exactly: a level of 70/50,50 is reused, while
        // 70/50,10 is not and a separate contour is built.
        for (const Contour& c : levels)
            if (c.request.field_dbu == contour::COMMUNITY_FIELD_DBU && c.request.model == principal_model) {
                principal = c;
                principal_is_level = true;
                break;
            }
        if (!principal_is_level) {
            ContourRequest pq = q;
            pq.field_dbu = contour::COMMUNITY_FIELD_DBU;
            pq.model = principal_model;
            principal = contour::build_contour(std::move(pq));
        }
    }
    const contour::CommunityCheck community =
        community_wanted ? contour::check_community(principal, community_name, community_region, community_position)
                         : contour::CommunityCheck{};
    // The places inside each level.
    std::vector<contour::ContourPlaces> found;
    if (settings.places)
        for (const Contour& c : levels) found.push_back(contour::contour_places(c, *place_list));

    // Radials with no distance, by the model's code, with its reason; each
    // level's named when there are several.
    bool all_answered = true;
    for (const Contour& c : levels) {
        std::map<int, std::pair<std::string, std::vector<double>>> left_out;
        for (const Radial& r : c.radials)
            if (!r.answer.answered) {
                // Creates the group at the first radial with this code, and that radial's text
                // becomes the reason for the whole group. If two radials share one code and a
                // third has another, two warnings are printed, for 2 radials and for 1.
                auto& [why, az] = left_out[r.answer.code];
                if (az.empty()) why = r.answer.warnings.text();
                az.push_back(r.azimuth_deg);
            }
        for (const auto& [code, reason] : left_out) {
            const auto& [why, az] = reason;
            err << NAME << "warning: " << (several ? contour_title(c.request) + ": " : "") << "no distance on "
                << az.size() << (az.size() == 1 ? " radial" : " radials") << " (" << why
                << "), left out of the contour: " << azimuth_list(az) << "\n";
        }
        // Covers the requested levels only; a principal-community contour built separately doesn't
        // affect it.
        all_answered = all_answered && left_out.empty();
    }

    const bool maps_wanted = rarovar::maps::any_map_output(settings.maps);
    // Only levels that have a ring can be drawn. A level left out makes mappable false, which
    // turns the exit status to 1 when a map was wanted.
    std::vector<Contour> mapped;
    for (const Contour& c : levels)
        if (!c.rings.empty()) mapped.push_back(c);
        else if (maps_wanted && several)
            err << NAME << contour_title(c.request) << ": fewer than 3 radials have a distance, left out of the map\n";
    const bool mappable = mapped.size() == levels.size();
    if (maps_wanted && mapped.empty())
        err << NAME << "fewer than 3 radials have a distance: no contour to map, no map file written\n";
    if (maps_wanted && !mapped.empty()) {
        // The files this run reads are passed along for the check of the output names against
        // them. Standard input is no file, so it goes in as an empty name.
        std::vector<std::string> inputs = {settings.haat_file == "-" ? "" : settings.haat_file,
                                           settings.pattern_file == "-" ? "" : settings.pattern_file};
        if (settings.terrain) {
            inputs.push_back(settings.terrain->path());
            for (const std::string& f : settings.terrain->files()) inputs.push_back(f);
        }
        if (!settings.places_file.empty()) inputs.push_back(settings.places_file);
        rarovar::maps::MapDocument doc = contour::contour_map(mapped, settings.maps.name);
        // Takes levels, not mapped, so radials of a level that could not be drawn still appear in
        // the table.
        if (!settings.maps.pdf.empty()) doc.tables.push_back(contour::radial_table(levels));
        for (size_t i = 0; i < found.size(); ++i) contour::add_places(doc, levels[i], found[i]);
        if (community_wanted) contour::add_community(doc, principal, community, principal_is_level);
        if (const auto refused = rarovar::maps::write_map_outputs(doc, settings.maps, inputs, out)) {
            // A refusal may come without a reason; then nothing more is printed, but the status is
            // still 2.
            if (!refused->reason.empty()) err << NAME << refused->message() << "\n";
            return 2;
        }
        if (!settings.maps.html.empty())
            if (const std::string notice = rarovar::maps::html_notice(doc); !notice.empty())
                err << NAME << "warning: --html: " << notice << "\n";
    }
    // When a map goes to standard output the tables are skipped, as they would be mixed into the
    // map's data.
    if (rarovar::maps::writes_standard_output(settings.maps)) return all_answered && mappable ? 0 : 1;

    contour::write_table(out, levels, settings.format, settings.level_columns);
    for (size_t i = 0; i < found.size(); ++i) contour::write_places(out, levels[i], found[i], settings.format);
    if (community_wanted) contour::write_community(out, principal, community, settings.format);
    out.flush();
    // A level without a ring counts against the status only when a map was asked for.
    return all_answered && (mappable || !maps_wanted) ? 0 : 1;
}

}  // namespace rarovar::cli
