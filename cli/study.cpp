// rarovar study: reads a file of FM stations, checks each row as the batch
// does, studies every pair and writes the overlapping directions as a
// table, CSV or JSON lines.
#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/commands.h"
#include "cli/map_options.h"
#include "cli/options.h"
#include "contour/contour.h"
#include "contour/coordinates.h"
#include "contour/contour_places.h"
#include "contour/inputs.h"
#include "engine/limits.h"
#include "inputs/angles.h"
#include "inputs/csv.h"
#include "inputs/files.h"
#include "inputs/jsonl.h"
#include "inputs/numbers.h"
#include "inputs/text.h"
#include "maps/map_files.h"
#include "places/places.h"
#include "study/pool.h"
#include "study/rules.h"
#include "study/study.h"
#include "study/study_exhibit.h"
#include "study/study_map.h"
#include "study/study_places.h"
#include "study/study_table.h"
#include "study/terrain_haat.h"
#include "terrain/haat.h"

namespace rarovar::cli {

namespace {

namespace study = rarovar::study;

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

constexpr const char* NAME = "rarovar study: ";

struct StudyArgs {
    std::string file;
    std::string radials = "360";
    std::string channels = "3";
    std::string threads;
    std::string format;
    bool all = false;
    bool rules = false;
    std::string terrain;
    CLI::Option* terrain_option = nullptr;
    std::string pattern_dir;
    rarovar::maps::MapOutputs maps;
    bool map_interfering = false;
    bool places = false;
    std::string places_file;
};

// One row of the stations file, by column name. `value` is empty for a
// column that is absent or blank.
class Row {
public:
    void clear() { cells_.clear(); }
    void set(std::string name, std::string value) { cells_.emplace_back(std::move(name), std::move(value)); }
    const std::string* find(std::string_view name) const {
        for (const auto& [n, v] : cells_)
            if (n == name) return &v;
        return nullptr;
    }
    // The value, or "" when the column is absent.
    std::string_view get(std::string_view name) const {
        const std::string* v = find(name);
        return v ? std::string_view(*v) : std::string_view();
    }
    bool has(std::string_view name) const {
        const std::string* v = find(name);
        return v && !inputs::trim(*v).empty();
    }

private:
    std::vector<std::pair<std::string, std::string>> cells_;
};

// The one of two alternative columns a row gives: its name, or UsageError
// when it gives both or neither.
std::string_view one_of(const Row& row, std::string_view a, std::string_view b) {
    const bool has_a = row.has(a), has_b = row.has(b);
    if (has_a && has_b) throw UsageError(a, "give " + std::string(a) + " or " + std::string(b) + ", not both");
    if (!has_a && !has_b) throw UsageError(a, "no " + std::string(a) + " or " + std::string(b));
    return has_a ? a : b;
}

// The folder a stations file's patterns are read from, and the only one:
// a stations file often comes from someone else, and must not make the
// program read any file it names. `folder` is the one the user named, or
// "" for the stations file's own (the current folder for standard input).
class PatternFolder {
public:
    PatternFolder(const std::string& stations, const std::string& folder) {
        namespace fs = std::filesystem;
        fs::path given = folder.empty() && stations != "-" ? fs::path(stations).parent_path() : fs::path(folder);
        if (given.empty()) given = ".";
        std::error_code ec;
        root_ = fs::weakly_canonical(fs::absolute(given), ec);
        if (ec) root_ = fs::absolute(given).lexically_normal();
    }

    // The file `name` stands for, inside the folder; UsageError for an
    // absolute path or one that leads out of the folder, by `..` or by a
    // symbolic link.
    std::string resolve(const std::string& name) const {
        namespace fs = std::filesystem;
        const fs::path p(name);
        const std::string why = "; patterns are named relative to " + where() + " (--pattern-dir DIR names another)";
        if (p.is_absolute()) throw UsageError("pattern", inputs::quoted(name) + " is an absolute path" + why);
        std::error_code ec;
        const fs::path target = fs::weakly_canonical(root_ / p, ec);
        const fs::path inside = ec ? fs::path("..") : target.lexically_relative(root_);
        if (inside.empty() || *inside.begin() == "..")
            throw UsageError("pattern", inputs::quoted(name) + " leads out of " + where() + why);
        return target.string();
    }

private:
    std::string where() const { return "the folder '" + inputs::shown(root_.string()) + "'"; }
    std::filesystem::path root_;
};

class StationReader {
public:
    StationReader(const std::string& path, bool terrain, const std::string& pattern_dir)
        : terrain_(terrain), folder_(path, pattern_dir) {}

    // The station in `row`, or UsageError naming the column and the reason.
    study::StudyStation station(const Row& row, long line) {
        study::StudyStation s;
        s.line = line;
        line_ = line;
        s.id = std::string(inputs::trim(row.get("id")));
        if (s.id.empty()) throw UsageError("id", "no station id");
        // The id goes into every output, and the pattern's name into the
        // maps and messages: no control character in either.
        for (const char* column : {"id", "pattern"})
            if (const std::string control = inputs::control_fault(inputs::trim(row.get(column))); !control.empty())
                throw UsageError(column, control);
        bool mhz_now = false;
        const auto seen = ids_.find(s.id);
        if (seen != ids_.end())
            throw UsageError("id",
                             inputs::quoted(s.id) + " is already the station on line " + std::to_string(seen->second));

        const std::string_view lat = inputs::trim(row.get("lat"));
        std::string fault;
        const std::optional<double> la = inputs::read_coordinate(inputs::Coordinate::LATITUDE, lat, fault);
        if (!la) throw UsageError("lat", fault);
        const std::string_view lon = inputs::trim(row.get("lon"));
        const std::optional<double> lo = inputs::read_coordinate(inputs::Coordinate::LONGITUDE, lon, fault);
        if (!lo) throw UsageError("lon", fault);
        s.lat_deg = *la;
        s.lon_deg = *lo;

        const std::string_view ch = one_of(row, "channel", "mhz");
        mhz_now = ch == "mhz";
        s.channel = ch == "channel" ? channel_value(ch, row.get(ch)) : mhz_channel_value(ch, row.get(ch));
        if (!is_fm_channel(s.channel))
            throw UsageError(ch, "TV channel " + std::to_string(s.channel) +
                                     ": a study follows the FM protection rules and takes FM channels 200 to 300 "
                                     "(88 to 108 MHz) only");
        const std::string_view erp = one_of(row, "erp_kw", "erp_dbk");
        s.erp_kw = erp == "erp_kw" ? erp_kw_value(erp, row.get(erp)) : erp_dbk_value(erp, row.get(erp));
        // Each height in m or in ft, as its column's name says.
        const auto given = [&](const char* m, const char* ft) -> const char* {
            if (row.has(m) && row.has(ft)) throw UsageError(m, std::string("give ") + m + " or " + ft + ", not both");
            return row.has(m) ? m : row.has(ft) ? ft : nullptr;
        };
        const auto unit = [](const char* column) {
            return std::string_view(column).ends_with("_ft") ? HeightUnit::FT : HeightUnit::M;
        };
        const char* haat = given("haat_m", "haat_ft");
        const char* rcamsl = given("rcamsl_m", "rcamsl_ft");
        const char* agl = given("agl_m", "agl_ft");
        if (!terrain_) {
            if (rcamsl || agl)
                throw UsageError(rcamsl ? rcamsl : agl,
                                 "a height above sea level or ground needs --terrain for the HAAT");
            if (!haat) throw UsageError("haat_m", "no antenna height");
            s.haat_m = haat_value(haat, row.get(haat), unit(haat));
        } else {
            if (int(haat != nullptr) + int(rcamsl != nullptr) + int(agl != nullptr) != 1)
                throw UsageError("haat_m", "give one of haat_m, rcamsl_m and agl_m (or their _ft columns)");
            if (haat) {
                s.haat_m = haat_value(haat, row.get(haat), unit(haat));
            } else {
                const char* name = agl ? agl : rcamsl;
                const double m = agl ? height_value(name, row.get(name), AGL_M_MIN, AGL_M_MAX, unit(name))
                                     : height_value(name, row.get(name), RCAMSL_M_MIN, RCAMSL_M_MAX, unit(name));
                s.antenna = {agl ? terrain::HeightAbove::Ground : terrain::HeightAbove::SeaLevel, m};
            }
        }

        const std::string_view cls = inputs::trim(row.get("class"));
        if (!cls.empty()) {
            const std::optional<int> c = study::class_index(cls);
            if (!c)
                throw UsageError("class", inputs::quoted(cls) + " is not an FM class (" + study::class_names() + ")");
            s.cls = *c;
        }
        const std::string_view pattern = inputs::trim(row.get("pattern"));
        double rotation = 0.0;
        if (row.has("pattern_rotation")) rotation = rotation_value("pattern_rotation", row.get("pattern_rotation"));
        if (!pattern.empty()) {
            s.pattern_source = std::string(pattern);
            s.pattern_rotation_deg = rotation;
            s.pattern = read_pattern(s.pattern_source, rotation);
        } else if (rotation != 0.0) {
            throw UsageError("pattern_rotation", "turns the station's pattern, and the row names none");
        }
        ids_.emplace(s.id, line);
        named_mhz_ = named_mhz_ || mhz_now;
        return s;
    }

    // Whether a station read so far named its channel by MHz.
    bool named_mhz() const { return named_mhz_; }

    // Every pattern file read, a left-out station's among them.
    std::vector<std::string> pattern_files() const {
        std::vector<std::string> files;
        for (const auto& [key, loaded] : patterns_) files.push_back(key.first);
        return files;
    }

    // Warnings about what was read, with their lines.
    const std::vector<std::pair<long, std::string>>& warnings() const { return warnings_; }

private:
    // Each pattern file is read once for each rotation, however many
    // stations name it.
    std::shared_ptr<const contour::AzimuthTable> read_pattern(const std::string& name, double rotation) {
        const std::string path = folder_.resolve(name);
        auto it = patterns_.find({path, rotation});
        if (it == patterns_.end()) {
            Loaded l;
            try {
                l.table = std::make_shared<const contour::AzimuthTable>(contour::read_pattern_file(path, rotation));
                if (const auto w = contour::pattern_warning(*l.table)) l.warning = "pattern " + name + ": " + *w;
            } catch (const std::runtime_error& e) {  // the file, or a line of it
                l.error = e.what();
            }
            // The warning is the file's, whichever way it is turned: said once.
            if (!l.warning.empty() && warned_.insert(path).second) warnings_.emplace_back(line_, l.warning);
            it = patterns_.emplace(std::make_pair(path, rotation), std::move(l)).first;
        }
        if (!it->second.error.empty()) throw UsageError("pattern", it->second.error);
        return it->second.table;
    }

    struct Loaded {
        std::shared_ptr<const contour::AzimuthTable> table;
        std::string error;
        std::string warning;  // said once, on the first line that names the file
    };
    bool terrain_ = false;
    bool named_mhz_ = false;
    PatternFolder folder_;
    std::vector<std::pair<long, std::string>> warnings_;
    std::set<std::string> warned_;  // the pattern files warned of
    long line_ = 0;                 // of the station being read
    std::unordered_map<std::string, long> ids_;
    std::map<std::pair<std::string, double>, Loaded> patterns_;
};

struct StationFile {
    std::vector<study::StudyStation> stations;
    std::vector<study::LeftOut> bad;
};

std::string line_error(long line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// The column names the stations file may use; other columns are ignored.
const char* const COLUMNS[] = {"id",      "lat",       "lon",    "channel",         "mhz",      "erp_kw",
                               "erp_dbk", "haat_m",    "class",  "pattern",         "rcamsl_m", "agl_m",
                               "haat_ft", "rcamsl_ft", "agl_ft", "pattern_rotation"};

StationFile read_csv(std::string_view text, StationReader& reader, bool terrain) {
    StationFile f;
    inputs::CsvReader csv(text);
    inputs::CsvRecord rec;
    if (!csv.next(rec)) throw UsageError("header", "the file is empty");
    if (!rec.error.empty()) throw UsageError("header, line " + std::to_string(rec.line), rec.error);
    std::vector<std::string> names;
    for (std::string_view field : rec.fields) {
        const std::string name(inputs::trim(field));
        for (const char* known : COLUMNS)
            if (name == known && std::find(names.begin(), names.end(), name) != names.end())
                throw UsageError("header", "column '" + name + "' named twice");
        names.push_back(name);
    }
    const auto named = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    for (const char* required : {"id", "lat", "lon"})
        if (!named(required)) throw UsageError("header", "no " + std::string(required) + " column");
    const auto named_in = [&](const char* m, const char* ft) { return named(m) || named(ft); };
    if (!named_in("haat_m", "haat_ft") &&
        !(terrain && (named_in("rcamsl_m", "rcamsl_ft") || named_in("agl_m", "agl_ft"))))
        throw UsageError("header", terrain ? "no haat_m, rcamsl_m or agl_m column"
                                   : named("rcamsl_m") || named("agl_m")
                                       ? "no haat_m column (rcamsl_m and agl_m need --terrain)"
                                       : "no haat_m column");
    const auto either = [&](const char* a, const char* b) {
        const bool has_a = std::find(names.begin(), names.end(), a) != names.end();
        const bool has_b = std::find(names.begin(), names.end(), b) != names.end();
        if (!has_a && !has_b) throw UsageError("header", "no " + std::string(a) + " or " + b + " column");
    };
    either("channel", "mhz");
    either("erp_kw", "erp_dbk");

    Row row;
    while (csv.next(rec)) {
        try {
            if (!rec.error.empty()) throw UsageError("row", rec.error);
            if (rec.fields.size() != names.size())
                throw UsageError("row", std::to_string(rec.fields.size()) + " fields where the header has " +
                                            std::to_string(names.size()));
            row.clear();
            for (size_t i = 0; i < names.size(); ++i) row.set(names[i], std::string(rec.fields[i]));
            f.stations.push_back(reader.station(row, rec.line));
        } catch (const UsageError& e) {
            f.bad.push_back({rec.line, e.what()});
        }
    }
    return f;
}

StationFile read_jsonl(std::string_view text, StationReader& reader) {
    StationFile f;
    inputs::JsonlReader lines(text);
    inputs::JsonlRow json;
    Row row;
    while (lines.next(json)) {
        try {
            if (!json.error.empty()) throw UsageError("row", json.error);
            // An object or an array under a key of its own is ignored as any
            // other column is; under a station's key it is no value.
            for (const std::string& key : json.nested)
                if (std::find(std::begin(COLUMNS), std::end(COLUMNS), key) != std::end(COLUMNS))
                    throw UsageError(key, "an object or an array is not a value of " + key);
            row.clear();
            for (auto& [key, value] : json.cells) row.set(std::move(key), std::move(value));
            f.stations.push_back(reader.station(row, json.line));
        } catch (const UsageError& e) {
            f.bad.push_back({json.line, e.what()});
        }
    }
    return f;
}

// JSON Lines by the name, or by the content as the batch tells them.
bool is_jsonl(const std::string& path, std::string_view text) {
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext == ".jsonl" || ext == ".ndjson" || inputs::looks_like_jsonl(text);
}

// The threads asked for (or one a core) could not all be started.
int threads_unavailable(Io& io, const StudyArgs& a, const study::ThreadsUnavailable& e) {
    if (a.threads.empty()) io.err << NAME << e.what() << ": give fewer with --threads N\n";
    else io.err << NAME << "--threads " << inputs::shown(a.threads) << ": " << e.what() << ": give fewer\n";
    return 2;
}

int run(const StudyArgs& a, Io& io) {
    if (a.rules) {
        io.out << study::rules_markdown();
        return 0;
    }
    if (a.file.empty()) throw UsageError("STATIONS", "give the file of stations (CSV, or .jsonl)");
    study::StudyOptions options;
    options.radials = int(whole_value("--radials", a.radials, 3, 36000));
    std::string channels = a.channels;
    for (const char* sign : {"±", "+-", "+/-"})
        if (channels.rfind(sign, 0) == 0) channels.erase(0, std::string_view(sign).size());
    options.channels = int(whole_value("--channels", channels, 0, study::MAX_CHANNEL_OFFSET));
    if (!a.threads.empty()) options.threads = unsigned(whole_value("--threads", a.threads, 1, 1024));
    options.all = a.all;
    const bool maps_wanted = rarovar::maps::any_map_output(a.maps);
    options.keep_geometry = maps_wanted || a.places;
    options.keep_interfering = maps_wanted && a.map_interfering;
    if (!a.places_file.empty() && !a.places) throw UsageError("--places-file", "needs --places");
    // The places to count, read before the study is run.
    std::vector<places::Place> own_places;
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
    StationReader reader(a.file, terrain, a.pattern_dir);
    const std::string named = inputs::shown(a.file);  // as messages show what they name
    StationFile f;
    try {
        f = is_jsonl(a.file, text) ? read_jsonl(text, reader) : read_csv(text, reader, terrain);
    } catch (const UsageError& e) {
        io.err << NAME << named << ": " << e.what() << "\n";
        return 2;
    }
    if (model) {
        try {
            std::vector<study::LeftOut> out = study::terrain_haat(*model, f.stations, options.radials, options.threads);
            f.bad.insert(f.bad.end(), out.begin(), out.end());
        } catch (const study::ThreadsUnavailable& e) {
            return threads_unavailable(io, a, e);
        }
    }
    // What was read, then what a station claims: warnings by line, and the
    // rows left out.
    std::vector<std::pair<long, std::string>> warnings = reader.warnings();
    for (const study::StudyStation& s : f.stations)
        if (const auto w = study::facility_warning(s.cls, s.erp_kw, s.haat_m, s.channel))
            warnings.emplace_back(s.line, "station " + s.id + ": " + *w);
    std::stable_sort(warnings.begin(), warnings.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [line, w] : warnings)
        io.err << NAME << a.file << ": " << line_error(line, "warning: " + w) << "\n";
    std::sort(f.bad.begin(), f.bad.end());
    for (const study::LeftOut& b : f.bad) io.err << NAME << named << ": " << line_error(b.line, b.reason) << " (left out)\n";

    study::StudyResult R;
    const size_t count = f.stations.size();
    try {
        R = study::run_study(std::move(f.stations), options);
    } catch (const study::ThreadsUnavailable& e) {
        return threads_unavailable(io, a, e);
    } catch (const std::bad_alloc&) {
        io.err << NAME << a.file << ": out of memory while building the contours and overlaps of " << count
               << " stations\n";
        return 2;
    } catch (const std::exception& e) {
        // A contour GEOS could not intersect: nothing half-written.
        io.err << NAME << named << ": " << e.what() << "\n";
        return 2;
    }
    if (study::crowded(R)) {
        io.err << NAME << a.file << ": warning: " << R.studied << " stations give " << R.pairs_considered
               << " directions within reach, " << R.pairs_considered / std::max<size_t>(R.studied, 1)
               << " a station, where stations spread over a map give a few";
        if (R.pairs_at_one_site > 0) io.err << " (" << R.pairs_at_one_site << " of them between stations at one site)";
        io.err << ": are stations repeated?\n";
    }
    for (const study::StationProblem& p : R.problems) {
        const study::StudyStation& s = R.stations[p.station];
        io.err << NAME << named << ": " << line_error(s.line, "station " + inputs::quoted(s.id) + ": " + p.reason)
               << " (left out)\n";
    }
    const std::vector<study::OverlapPlaces> row_places = place_list ? study::overlap_places(R, *place_list) : std::vector<study::OverlapPlaces>{};
    if (maps_wanted) {
        rarovar::maps::MapOutputs outputs = a.maps;
        rarovar::maps::MapDocument doc = study::study_map(R, {.interfering = a.map_interfering, .threads = options.threads});
        if (!a.maps.name.empty()) doc.title = a.maps.name;
        if (!a.maps.pdf.empty()) doc.tables = study::study_tables(R);
        if (place_list) study::add_overlap_places(doc, R, row_places);
        std::vector<std::string> inputs = {a.file, a.terrain};
        if (model)
            for (const std::string& file : model->files()) inputs.push_back(file);
        for (const std::string& file : reader.pattern_files()) inputs.push_back(file);
        std::sort(inputs.begin(), inputs.end());
        inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
        if (const auto refused = rarovar::maps::write_map_outputs(doc, outputs, inputs, io.out)) {
            if (!refused->reason.empty()) io.err << NAME << refused->message() << "\n";
            return 2;
        }
        if (!outputs.html.empty())
            if (const std::string notice = rarovar::maps::html_notice(doc); !notice.empty())
                io.err << NAME << "warning: --html: " << notice << "\n";
    }
    if (rarovar::maps::writes_standard_output(a.maps)) {
        // The map is standard output: no table beside it.
    } else {
        const study::TableFormat format = a.format == "csv"    ? study::TableFormat::Csv
                                          : a.format == "json" ? study::TableFormat::Json
                                                               : study::TableFormat::Text;
        study::write_table(io.out, R, {.format = format, .mhz = reader.named_mhz()}, row_places);
    }

    const size_t left_out = f.bad.size() + R.problems.size();
    if (left_out > 0) {
        io.err << NAME << left_out << (left_out == 1 ? " row" : " rows") << " left out\n";
        return 2;
    }
    return R.overlaps > 0 ? 1 : 0;
}

}  // namespace

Runner setup_study(CLI::App& sub) {
    auto args = std::make_shared<StudyArgs>();
    StudyArgs& a = *args;
    sub.add_option("STATIONS", a.file, "the stations: CSV with a header row, or JSON lines; - for standard input")
        ->option_text("FILE");
    sub.add_option("--radials", a.radials, "radials evenly from 0 degrees true, 3 to 36000 (default 360)")
        ->option_text("N")->check(whole_number(3, 36000));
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
    return [args](Io& io) { return run(*args, io); };
}

}  // namespace rarovar::cli
