#include "study/station_file.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "contour/inputs.h"
#include "engine/limits.h"
#include "inputs/angles.h"
#include "inputs/rows.h"
#include "inputs/text.h"
#include "inputs/values.h"
#include "propagation/station_values.h"
#include "study/rules.h"

namespace rarovar::study {

namespace {

using inputs::height_value;
using inputs::HeightUnit;
using inputs::rotation_value;
using inputs::ValueError;
using propagation::channel_value;
using propagation::erp_dbk_value;
using propagation::erp_kw_value;
using propagation::haat_value;
using propagation::mhz_channel_value;

// The columns a station is read from; other columns are ignored, and may
// repeat.
constexpr std::string_view COLUMNS[] = {"id",      "lat",       "lon",    "channel",         "mhz",      "erp_kw",
                                        "erp_dbk", "haat_m",    "class",  "pattern",         "rcamsl_m", "agl_m",
                                        "haat_ft", "rcamsl_ft", "agl_ft", "pattern_rotation"};

// The one of two alternative columns a row gives: its name, or ValueError
// when it gives both or neither.
std::string_view one_of(const inputs::NamedRow& row, std::string_view a, std::string_view b) {
    const bool has_a = row.has(a), has_b = row.has(b);
    if (has_a && has_b) throw ValueError(a, "give " + std::string(a) + " or " + std::string(b) + ", not both");
    if (!has_a && !has_b) throw ValueError(a, "no " + std::string(a) + " or " + std::string(b));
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

    // The file `name` stands for, inside the folder; ValueError for an
    // absolute path or one that leads out of the folder, by `..` or by a
    // symbolic link.
    std::string resolve(const std::string& name) const {
        namespace fs = std::filesystem;
        const fs::path p(name);
        const std::string why = "; patterns are named relative to " + where() + " (--pattern-dir DIR names another)";
        if (p.is_absolute()) throw ValueError("pattern", inputs::quoted(name) + " is an absolute path" + why);
        std::error_code ec;
        const fs::path target = fs::weakly_canonical(root_ / p, ec);
        const fs::path inside = ec ? fs::path("..") : target.lexically_relative(root_);
        if (inside.empty() || *inside.begin() == "..")
            throw ValueError("pattern", inputs::quoted(name) + " leads out of " + where() + why);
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

    // The station in `row`, or ValueError naming the column and the reason.
    StudyStation station(const inputs::NamedRow& row, long line) {
        StudyStation s;
        s.line = line;
        line_ = line;
        s.id = std::string(inputs::trim(row.get("id")));
        if (s.id.empty()) throw ValueError("id", "no station id");
        // The id goes into every output, and the pattern's name into the
        // maps and messages: no control character in either.
        for (const char* column : {"id", "pattern"})
            if (const std::string control = inputs::control_fault(inputs::trim(row.get(column))); !control.empty())
                throw ValueError(column, control);
        bool mhz_now = false;
        const auto seen = ids_.find(s.id);
        if (seen != ids_.end())
            throw ValueError("id",
                             inputs::quoted(s.id) + " is already the station on line " + std::to_string(seen->second));

        const std::string_view lat = inputs::trim(row.get("lat"));
        std::string fault;
        const std::optional<double> la = inputs::read_coordinate(inputs::Coordinate::LATITUDE, lat, fault);
        if (!la) throw ValueError("lat", fault);
        const std::string_view lon = inputs::trim(row.get("lon"));
        const std::optional<double> lo = inputs::read_coordinate(inputs::Coordinate::LONGITUDE, lon, fault);
        if (!lo) throw ValueError("lon", fault);
        s.lat_deg = *la;
        s.lon_deg = *lo;

        const std::string_view ch = one_of(row, "channel", "mhz");
        mhz_now = ch == "mhz";
        s.channel = ch == "channel" ? channel_value(ch, row.get(ch)) : mhz_channel_value(ch, row.get(ch));
        if (!is_fm_channel(s.channel))
            throw ValueError(ch, "TV channel " + std::to_string(s.channel) +
                                     ": a study follows the FM protection rules and takes FM channels 200 to 300 "
                                     "(88 to 108 MHz) only");
        const std::string_view erp = one_of(row, "erp_kw", "erp_dbk");
        s.erp_kw = erp == "erp_kw" ? erp_kw_value(erp, row.get(erp)) : erp_dbk_value(erp, row.get(erp));
        // Each height in m or in ft, as its column's name says.
        const auto given = [&](const char* m, const char* ft) -> const char* {
            if (row.has(m) && row.has(ft)) throw ValueError(m, std::string("give ") + m + " or " + ft + ", not both");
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
                throw ValueError(rcamsl ? rcamsl : agl,
                                 "a height above sea level or ground needs --terrain for the HAAT");
            if (!haat) throw ValueError("haat_m", "no antenna height");
            s.haat_m = haat_value(haat, row.get(haat), unit(haat));
        } else {
            if (int(haat != nullptr) + int(rcamsl != nullptr) + int(agl != nullptr) != 1)
                throw ValueError("haat_m", "give one of haat_m, rcamsl_m and agl_m (or their _ft columns)");
            if (haat) {
                s.haat_m = haat_value(haat, row.get(haat), unit(haat));
            } else {
                const char* name = agl ? agl : rcamsl;
                const double m = agl ? height_value(name, row.get(name), AGL_M_MIN, AGL_M_MAX, unit(name))
                                     : height_value(name, row.get(name), RCAMSL_M_MIN, RCAMSL_M_MAX, unit(name));
                s.antenna = StudyStation::AntennaHeight{
                    agl ? terrain::HeightAbove::Ground : terrain::HeightAbove::SeaLevel, m, name};
            }
        }

        const std::string_view cls = inputs::trim(row.get("class"));
        if (!cls.empty()) {
            const std::optional<int> c = class_index(cls);
            if (!c) throw ValueError("class", inputs::quoted(cls) + " is not an FM class (" + class_names() + ")");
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
            throw ValueError("pattern_rotation", "turns the station's pattern, and the row names none");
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
        if (!it->second.error.empty()) throw ValueError("pattern", it->second.error);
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

// The header's refusals: the columns a station cannot be read without.
void check_header(const inputs::Header& header, bool terrain) {
    const auto named = [&](const char* name) { return header.has(name); };
    for (const char* required : {"id", "lat", "lon"})
        if (!named(required)) throw ValueError("header", "no " + std::string(required) + " column");
    const auto named_in = [&](const char* m, const char* ft) { return named(m) || named(ft); };
    if (!named_in("haat_m", "haat_ft") &&
        !(terrain && (named_in("rcamsl_m", "rcamsl_ft") || named_in("agl_m", "agl_ft"))))
        throw ValueError("header", terrain ? "no haat_m, rcamsl_m or agl_m column"
                                   : named("rcamsl_m") || named("agl_m")
                                       ? "no haat_m column (rcamsl_m and agl_m need --terrain)"
                                       : "no haat_m column");
    const auto either = [&](const char* a, const char* b) {
        if (!named(a) && !named(b)) throw ValueError("header", "no " + std::string(a) + " or " + b + " column");
    };
    either("channel", "mhz");
    either("erp_kw", "erp_dbk");
}

}  // namespace

StationFile read_station_file(std::string_view text, const StationFileOptions& options) {
    const inputs::RowFormat format = inputs::row_format(options.path, text);
    inputs::NamedRows rows(text, format,
                           {.max_columns = inputs::Header::npos, .once = {std::begin(COLUMNS), std::end(COLUMNS)}});
    if (const inputs::Header* header = rows.header()) check_header(*header, options.terrain);
    StationReader reader(options.path, options.terrain, options.pattern_dir);
    StationFile f;
    inputs::NamedRow row;
    while (rows.next(row)) {
        try {
            if (!row.error.empty()) throw ValueError("row", row.error);
            // An object or an array under a key of its own is ignored as any
            // other column is; under a station's key it is no value.
            for (const std::string& key : row.nested)
                if (std::find(std::begin(COLUMNS), std::end(COLUMNS), key) != std::end(COLUMNS))
                    throw ValueError(key, "an object or an array is not a value of " + key);
            f.stations.push_back(reader.station(row, row.line));
        } catch (const ValueError& e) {
            f.left_out.push_back({row.line, e.what()});
        }
    }
    f.warnings = reader.warnings();
    f.pattern_files = reader.pattern_files();
    f.named_mhz = reader.named_mhz();
    return f;
}

}  // namespace rarovar::study
