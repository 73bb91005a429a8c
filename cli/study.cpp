// rarovar study: reads a file of FM stations, checks each row as the batch
// does, studies every pair and writes the overlapping directions as a
// table, CSV or JSON lines.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/map_options.h"
#include "cli/options.h"
#include "inputs/files.h"
#include "inputs/text.h"
#include "maps/map_files.h"
#include "places/places.h"
#include "study/pool.h"
#include "study/rules.h"
#include "study/station_file.h"
#include "study/study.h"
#include "study/study_exhibit.h"
#include "study/study_map.h"
#include "study/study_places.h"
#include "study/study_table.h"
#include "study/terrain_haat.h"

namespace rarovar::cli {

namespace {

namespace study = rarovar::study;

// Printed as the footer of the command's help. The exit statuses it lists are the values run
// returns, so the two must change together.
const char* const EXAMPLE = R"(
Example: every pair of stations in stations.csv up to three channels
apart whose protected and interfering contours overlap:
  rarovar study stations.csv --format csv > overlaps.csv

stations.csv has a header row naming its columns: id, lat, lon, channel
or mhz, erp_kw or erp_dbk, haat_m (or, with --terrain, rcamsl_m or agl_m),
and optionally class (A, B1, B, C3, C2, C1, C0 or C; A when absent),
pattern (a file of azimuth_deg, relative_field, named relative to the
stations file's folder, or to --pattern-dir, and inside it) and
pattern_rotation (degrees clockwise). A file ending in
.jsonl (or starting with '{') holds one JSON object a line with the same
names. A row that cannot
be read is named on standard error with its line and left out.
Exit status: 0 no overlap, 1 at least one overlap, 2 a usage error or a
row left out.)";

// Starts each message this command writes to standard error.
constexpr const char* NAME = "rarovar study: ";

// The option values as CLI11 stores them, bound by reference in setup_study. Numbers are kept as
// text and converted in run.
struct StudyArgs {
    std::string file;
    std::string radials = "360";
    std::string channels = "3";
    // Empty leaves the thread count at the default of StudyOptions, and makes threads_unavailable
    // leave out the value in its message.
    std::string threads;
    std::string format;
    bool all = false;
    bool rules = false;
    std::string terrain;
    // Set by setup_study before any run; run reads its count without a null test.
    CLI::Option* terrain_option = nullptr;
    std::string pattern_dir;
    rarovar::maps::MapOutputs maps;
    bool map_interfering = false;
    bool places = false;
    std::string places_file;
};

std::string line_error(long line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// The threads asked for (or one a core) could not all be started.
int threads_unavailable(Io& io, const StudyArgs& a, const study::ThreadsUnavailable& e) {
    if (a.threads.empty()) io.err << NAME << e.what() << ": give fewer with --threads N\n";
    else io.err << NAME << "--threads " << inputs::shown(a.threads) << ": " << e.what() << ": give fewer\n";
    return 2;
}

// Carries a study through in a fixed order: options, places, stations, terrain, warnings, the
// study, maps and last the table. Bad option values leave as UsageError for the caller, while
// files that cannot be read or opened are reported here and return 2. Each step that can fail on
// its input comes before the first byte of a map or table is written.
int run(const StudyArgs& a, Io& io) {
    // Comes before the test for a stations file, so --rules works alone and ignores the other
    // options.
    if (a.rules) {
        io.out << study::rules_markdown();
        return 0;
    }
    if (a.file.empty()) throw UsageError("STATIONS", "give the file of stations (CSV, or .jsonl)");
    study::StudyOptions options;
    options.radials = int(whole_value("--radials", a.radials, 3, 36000));
    std::string channels = a.channels;
    // Drops a leading plus-or-minus sign, so "±3", "+-3" and "+/-3" all become "3" before the
    // range is checked. The erased length is counted in bytes, which removes a multibyte ± whole.
    for (const char* sign : {"±", "+-", "+/-"})
        if (channels.rfind(sign, 0) == 0) channels.erase(0, std::string_view(sign).size());
    options.channels = int(whole_value("--channels", channels, 0, study::MAX_CHANNEL_OFFSET));
    if (!a.threads.empty()) options.threads = unsigned(whole_value("--threads", a.threads, 1, 1024));
    options.all = a.all;
    const bool maps_wanted = rarovar::maps::any_map_output(a.maps);
    // Maps and place counts both work from the study's result after it has finished, so the shapes
    // have to be asked for before it runs.
    options.keep_geometry = maps_wanted || a.places;
    // Interfering contours are kept only when a map will draw them; --map-interfering without a
    // map output has no effect here.
    options.keep_interfering = maps_wanted && a.map_interfering;
    if (!a.places_file.empty() && !a.places) throw UsageError("--places-file", "needs --places");
    // The places to count, read before the study is run.
    std::vector<places::Place> own_places;
    // Null means no places were asked for, and later steps test for that. Otherwise it points at
    // the built-in list or at own_places, which is declared in the same scope so that it lives as
    // long as the pointer is used.
    const std::vector<places::Place>* place_list = nullptr;
    if (a.places) {
        try {
            if (a.places_file.empty()) {
                place_list = &places::vendored();
            } else {
                own_places = places::parse_places(inputs::read_file(a.places_file, inputs::PLACES_FILE));
                place_list = &own_places;
            }
        } catch (const std::runtime_error& e) {
            io.err << NAME << "--places-file: " << e.what() << "\n";
            return 2;
        }
    }

    std::string text;
    try {
        text = a.file == "-" ? inputs::read_all(*inputs::stream_input(io.in), "standard input", inputs::STATION_FILE)
                             : inputs::read_file(a.file, inputs::STATION_FILE);
    } catch (const inputs::FileError& e) {
        io.err << NAME << e.what() << "\n";
        return 2;
    }
    // Counts uses of the option instead of testing the text, so an empty path is refused below and
    // not taken for an absent option.
    const bool terrain = a.terrain_option->count() > 0;
    std::shared_ptr<const terrain::Terrain> model;
    if (terrain) {
        if (a.terrain.empty()) throw UsageError("--terrain", "an empty path");
        try {
            model = terrain::Terrain::open(a.terrain);
        } catch (const terrain::TerrainError& e) {
            io.err << NAME << "--terrain: " << e.what() << "\n";
            return 2;
        }
    }
    const std::string named = inputs::shown(a.file);  // as messages show what they name
    study::StationFile f;
    try {
        // The text is already in memory. The path goes along because pattern files are by default
        // looked up in the stations file's folder.
        f = study::read_station_file(text, {.path = a.file, .terrain = terrain, .pattern_dir = a.pattern_dir});
    } catch (const UsageError& e) {
        // Caught here so that the message names the stations file; left to the caller, it would
        // lack that name.
        io.err << NAME << named << ": " << e.what() << "\n";
        return 2;
    }
    if (model) {
        try {
            // Has to run before the facility warnings and the study, since both work with each
            // station's haat_m. It uses the same radial count as the study, and the rows it gives
            // up on join those the reader left out.
            std::vector<study::LeftOut> out = study::terrain_haat(*model, f.stations, options.radials, options.threads);
            f.left_out.insert(f.left_out.end(), out.begin(), out.end());
        } catch (const study::ThreadsUnavailable& e) {
            return threads_unavailable(io, a, e);
        }
    }
    // What was read, then what a station claims: warnings by line, and the
    // rows left out.
    std::vector<std::pair<long, std::string>> warnings = f.warnings;
    // A warning does not remove a station: it is still studied, and the exit status is not
    // affected.
    for (const study::StudyStation& s : f.stations)
        if (const auto w = study::facility_warning(s.cls, s.erp_kw, s.haat_m, s.channel))
            warnings.emplace_back(s.line, "station " + s.id + ": " + *w);
    // Sorts by line number alone. Being stable, it keeps the reader's warnings ahead of the
    // facility warning when one line has both.
    std::stable_sort(warnings.begin(), warnings.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [line, w] : warnings)
        io.err << NAME << a.file << ": " << line_error(line, "warning: " + w) << "\n";
    // The list holds the reader's rows followed by the terrain step's, so it is sorted as a whole
    // before printing.
    std::sort(f.left_out.begin(), f.left_out.end());
    for (const study::LeftOut& b : f.left_out) io.err << NAME << named << ": " << line_error(b.line, b.reason) << " (left out)\n";

    study::StudyResult R;
    // Taken before the stations are moved into the study, because the out of memory message below
    // still needs the number.
    const size_t count = f.stations.size();
    try {
        // f.stations must not be read after this move; later steps use R.stations.
        R = study::run_study(std::move(f.stations), options);
    } catch (const study::ThreadsUnavailable& e) {
        return threads_unavailable(io, a, e);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception and handlers are tried in order, so this one has
        // to stand before the general handler to give its own message.
        io.err << NAME << a.file << ": out of memory while building the contours and overlaps of " << count
               << " stations\n";
        return 2;
    } catch (const std::exception& e) {
        // A contour GEOS could not intersect: nothing half-written.
        io.err << NAME << named << ": " << e.what() << "\n";
        return 2;
    }
    if (study::crowded(R)) {
        // The rate is a whole-number division, so 95 directions over 10 stations print as 9. The
        // max keeps the divisor at 1 or more when no station was studied. This is only a warning,
        // and the run goes on.
        io.err << NAME << a.file << ": warning: " << R.studied << " stations give " << R.pairs_considered
               << " directions within reach, " << R.pairs_considered / std::max<size_t>(R.studied, 1)
               << " a station, where stations spread over a map give a few";
        if (R.pairs_at_one_site > 0) io.err << " (" << R.pairs_at_one_site << " of them between stations at one site)";
        io.err << ": are stations repeated?\n";
    }
    // These stations were read without trouble but dropped by the study itself. p.station is an
    // index into R.stations, which leads back to the row's line and id.
    for (const study::StationProblem& p : R.problems) {
        const study::StudyStation& s = R.stations[p.station];
        io.err << NAME << named << ": " << line_error(s.line, "station " + inputs::quoted(s.id) + ": " + p.reason)
               << " (left out)\n";
    }
    // Worked out once and shared by the map and the table, so both show the same places. It is
    // empty when --places was not given.
    const std::vector<study::OverlapPlaces> row_places = place_list ? study::overlap_places(R, *place_list) : std::vector<study::OverlapPlaces>{};
    if (maps_wanted) {
        rarovar::maps::MapOutputs outputs = a.maps;
        rarovar::maps::MapDocument doc = study::study_map(R, {.interfering = a.map_interfering, .threads = options.threads});
        if (!a.maps.name.empty()) doc.title = a.maps.name;
        // The tables are built only when a PDF is asked for; the other map outputs go without
        // them.
        if (!a.maps.pdf.empty()) doc.tables = study::study_tables(R);
        if (place_list) study::add_overlap_places(doc, R, row_places);
        std::vector<std::string> inputs = {a.file, a.terrain};
        if (model)
            for (const std::string& file : model->files()) inputs.push_back(file);
        for (const std::string& file : f.pattern_files) inputs.push_back(file);
        // std::unique removes only neighbouring duplicates, so the list must be sorted first for a
        // path entered twice to be passed once.
        std::sort(inputs.begin(), inputs.end());
        inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
        // A refusal ends the run with 2 before the table is written. One with an empty reason adds
        // no message here.
        if (const auto refused = rarovar::maps::write_map_outputs(doc, outputs, inputs, io.out)) {
            if (!refused->reason.empty()) io.err << NAME << refused->message() << "\n";
            return 2;
        }
        // The notice is a warning after the files are written and leaves the exit status alone.
        if (!outputs.html.empty())
            if (const std::string notice = rarovar::maps::html_notice(doc); !notice.empty())
                io.err << NAME << "warning: --html: " << notice << "\n";
    }
    if (rarovar::maps::writes_standard_output(a.maps)) {
        // The map is standard output: no table beside it.
    } else {
        // Text also covers an empty a.format, the state when no format was chosen.
        const study::TableFormat format = a.format == "csv"    ? study::TableFormat::Csv
                                          : a.format == "json" ? study::TableFormat::Json
                                                               : study::TableFormat::Text;
        study::write_table(io.out, R, {.format = format, .mhz = f.named_mhz}, row_places);
    }

    // Adds the rows dropped while reading or for their terrain to those dropped by the study. The
    // two lists are separate, and both must count towards the exit status.
    const size_t left_out = f.left_out.size() + R.problems.size();
    if (left_out > 0) {
        io.err << NAME << left_out << (left_out == 1 ? " row" : " rows") << " left out\n";
        // Left-out rows outrank overlaps: with one row dropped and five overlaps found the status
        // is 2, not 1, though the table has already been written.
        return 2;
    }
    return R.overlaps > 0 ? 1 : 0;
}

}  // namespace

// CLI11 keeps references to the fields of a, so the arguments live on the heap and the returned
// Runner shares ownership of them. Letting go of the Runner before the parse would leave those
// references dangling.
Runner setup_study(CLI::App& sub) {
    auto args = std::make_shared<StudyArgs>();
    StudyArgs& a = *args;
    // Not marked as required, so that --rules parses without a file; run reports a missing one.
    sub.add_option("STATIONS", a.file, "the stations: CSV with a header row, or JSON lines; - for standard input")
        ->option_text("FILE");
    sub.add_option("--radials", a.radials, "radials evenly from 0 degrees true, 3 to 36000 (default 360)")
        ->option_text("N")->check(whole_number(3, 36000));
    // The text may still carry a plus-or-minus sign at this point. run strips it and then applies
    // the range.
    sub.add_option("--channels", a.channels, "the greatest channel offset studied, 0 to 3 (default 3)")
        ->option_text("N")->check(given_value());
    add_format_option(sub, a.format, {"text", "csv", "json"});
    sub.add_flag("--all", a.all, "write every pair within reach, not only the overlaps");
    sub.add_option("--threads", a.threads, "threads that build the contours and overlaps (default: every core)")
        ->option_text("N")->check(whole_number(1, 1024));
    sub.add_flag("--rules", a.rules, "print the protection rules as a table, and nothing else");
    a.terrain_option = sub.add_option("--terrain", a.terrain,
                                      "terrain (a folder of .hgt tiles or a raster): each radial's HAAT from it, "
                                      "for rows that give rcamsl_m or agl_m in place of haat_m")
                           ->option_text("PATH");
    sub.add_option("--pattern-dir", a.pattern_dir,
                   "the folder the stations file's patterns are read from (default: the stations file's folder); "
                   "a pattern path must lead inside it")
        ->option_text("DIR");
    add_map_options(sub, a.maps);
    sub.add_flag("--places", a.places,
                 "give the places inside each overlap with their population (places of 1,000 or more counted "
                 "at their centre points, not census blocks), and mark them on the map");
    sub.add_option("--places-file", a.places_file,
                   "with --places, the places from this file (as contour's --places-file) in place of the built-in "
                   "list")
        ->option_text("F");
    sub.add_flag("--map-interfering", a.map_interfering,
                 "draw the interfering contours the study built on the maps too");
    sub.footer(EXAMPLE);
    // The values are read when the Runner is called, so it must be called after the parse.
    // Capturing args by value is what keeps them alive until then.
    return [args](Io& io) { return run(*args, io); };
}

}  // namespace rarovar::cli
