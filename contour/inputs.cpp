// Readers of the HAAT and pattern tables. A file is a list of rows of
// comma-separated numbers; blank lines and lines starting with '#' are
// skipped; the first row may be a header naming the columns, in which case
// the columns may come in any order.
#include "contour/inputs.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>

namespace rarovar::contour {

namespace {

std::string error_text(const std::string& file, int line, const std::string& reason) {
    if (line <= 0) return file + ": " + reason;
    return file + ":" + std::to_string(line) + ": " + reason;
}

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t comma = line.find(',');
        fields.push_back(trim(line.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    return fields;
}

// A header starts with a column name; a row whose first field is a
// malformed number is still a row, so that the message says so.
bool looks_like_name(std::string_view field) {
    return !field.empty() && (std::isalpha(static_cast<unsigned char>(field.front())) || field.front() == '_') &&
           !parse_number(field);
}

// A number as it is written back in a message: the text the file holds.
std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

struct Row {
    int line;
    std::vector<double> value;  // in the order of the column names asked for
};

// Reads rows holding the `required` columns and, when present, the
// `optional` ones. Returns rows whose values are in the order required then
// optional; an optional column absent from the file is reported through
// `present`.
std::vector<Row> read_rows(std::string_view text, const std::string& name,
                           const std::vector<std::string>& required,
                           const std::vector<std::string>& optional,
                           std::vector<bool>& present, int& last_line) {
    std::vector<std::string> all = required;
    all.insert(all.end(), optional.begin(), optional.end());
    present.assign(all.size(), false);
    // Position of each wanted column in a row; -1 when absent.
    std::vector<int> position(all.size(), -1);
    size_t width = 0;  // number of fields a row must have; 0 until known
    std::vector<Row> rows;
    int line_no = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = trim(text.substr(start, nl - start));
        start = nl + 1;
        ++line_no;
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string_view> fields = split_fields(line);
        if (width == 0 && looks_like_name(fields[0])) {
            // A header: every name must be one we know, and once.
            for (size_t f = 0; f < fields.size(); ++f) {
                const auto it = std::find(all.begin(), all.end(), fields[f]);
                if (it == all.end())
                    throw InputError(name, line_no, "unknown column " + quoted(fields[f]));
                const size_t c = size_t(it - all.begin());
                if (position[c] >= 0)
                    throw InputError(name, line_no, "column " + quoted(fields[f]) + " is named twice");
                position[c] = int(f);
            }
            for (size_t c = 0; c < required.size(); ++c)
                if (position[c] < 0) throw InputError(name, line_no, "missing column " + quoted(all[c]));
            width = fields.size();
            continue;
        }
        if (width == 0) {
            // No header: the required columns in order, then the optional
            // ones, as many as the first row holds.
            if (fields.size() < required.size())
                throw InputError(name, line_no, "missing column " + quoted(all[fields.size()]));
            if (fields.size() > all.size())
                throw InputError(name, line_no,
                                 std::to_string(fields.size()) + " fields, at most " +
                                     std::to_string(all.size()) + " columns are known");
            width = fields.size();
            std::iota(position.begin(), position.begin() + long(width), 0);
        }
        if (fields.size() < width) {
            const auto missing = std::find(position.begin(), position.end(), int(fields.size()));
            throw InputError(name, line_no, "missing column " + quoted(all[size_t(missing - position.begin())]));
        }
        if (fields.size() > width)
            throw InputError(name, line_no,
                             std::to_string(fields.size()) + " fields, the rows before have " +
                                 std::to_string(width));
        Row row{line_no, std::vector<double>(all.size(), 0.0)};
        for (size_t c = 0; c < all.size(); ++c) {
            if (position[c] < 0) continue;
            const std::string_view field = fields[size_t(position[c])];
            const std::optional<double> v = parse_number(field);
            if (!v)
                throw InputError(name, line_no,
                                 (field.empty() ? std::string("empty field") : quoted(field) + " is not a number") +
                                     " in column " + quoted(all[c]));
            row.value[c] = *v;
        }
        rows.push_back(std::move(row));
    }
    for (size_t c = 0; c < all.size(); ++c) present[c] = position[c] >= 0;
    last_line = rows.empty() ? 0 : rows.back().line;
    return rows;
}

// Checks the azimuth of every row and that none repeats (360 is 0), and that
// there are at least two rows.
void check_azimuths(const std::vector<Row>& rows, const std::string& name, int last_line) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const double az = rows[i].value[0];
        if (!(az >= 0.0 && az <= 360.0)) {
            std::ostringstream s;
            s << "azimuth " << az << " is outside 0 to 360";
            throw InputError(name, rows[i].line, s.str());
        }
        for (size_t j = 0; j < i; ++j) {
            if (std::fmod(rows[j].value[0], 360.0) == std::fmod(az, 360.0)) {
                std::ostringstream s;
                s << "azimuth " << az << " repeats the one on line " << rows[j].line;
                throw InputError(name, rows[i].line, s.str());
            }
        }
    }
    if (rows.size() < 2)
        throw InputError(name, last_line,
                         std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows") +
                             ", at least 2 are needed");
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError(path, 0, "cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) throw InputError(path, 0, "cannot be read");
    return s.str();
}

}  // namespace

InputError::InputError(std::string file, int line, std::string reason)
    : std::runtime_error(error_text(file, line, reason)),
      file_(std::move(file)),
      line_(line),
      reason_(std::move(reason)) {}

std::optional<double> parse_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

AzimuthTable::AzimuthTable(std::vector<double> azimuth_deg, std::vector<double> value) {
    std::vector<size_t> order(azimuth_deg.size());
    std::iota(order.begin(), order.end(), size_t(0));
    for (double& a : azimuth_deg) a = a == 360.0 ? 0.0 : a;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return azimuth_deg[a] < azimuth_deg[b]; });
    for (size_t i : order) {
        azimuth_.push_back(azimuth_deg[i]);
        value_.push_back(value[i]);
    }
}

double AzimuthTable::at(double azimuth_deg) const {
    double az = std::fmod(azimuth_deg, 360.0);
    if (az < 0.0) az += 360.0;
    const size_t n = azimuth_.size();
    const size_t upper = size_t(std::upper_bound(azimuth_.begin(), azimuth_.end(), az) - azimuth_.begin());
    // Between the last given azimuth and the first one past 360.
    size_t i0 = n - 1, i1 = 0;
    double a0 = azimuth_[n - 1], a1 = azimuth_[0] + 360.0;
    if (upper == 0) {
        az += 360.0;
    } else if (upper < n) {
        i0 = upper - 1;
        i1 = upper;
        a0 = azimuth_[i0];
        a1 = azimuth_[i1];
    }
    const double t = (az - a0) / (a1 - a0);
    return value_[i0] + t * (value_[i1] - value_[i0]);
}

double HaatFile::erp_kw_at(double azimuth_deg) const {
    const double f = erp_field->at(azimuth_deg);
    return f * f;
}

HaatFile parse_haat_file(std::string_view text, const std::string& name) {
    std::vector<bool> present;
    int last_line = 0;
    const std::vector<Row> rows = read_rows(text, name, {"azimuth_deg", "haat_m"}, {"erp_kw"}, present, last_line);
    check_azimuths(rows, name, last_line);
    std::vector<double> az, haat, field;
    for (const Row& r : rows) {
        az.push_back(r.value[0]);
        haat.push_back(r.value[1]);
        if (present[2]) {
            if (!(r.value[2] > 0.0)) {
                std::ostringstream s;
                s << "ERP " << r.value[2] << " kW is not more than 0";
                throw InputError(name, r.line, s.str());
            }
            field.push_back(std::sqrt(r.value[2]));
        }
    }
    HaatFile file;
    file.haat_m = AzimuthTable(az, haat);
    if (present[2]) file.erp_field = AzimuthTable(az, field);
    return file;
}

AzimuthTable parse_pattern_file(std::string_view text, const std::string& name) {
    std::vector<bool> present;
    int last_line = 0;
    const std::vector<Row> rows = read_rows(text, name, {"azimuth_deg", "relative_field"}, {}, present, last_line);
    check_azimuths(rows, name, last_line);
    std::vector<double> az, field;
    for (const Row& r : rows) {
        if (!(r.value[1] >= 0.0 && r.value[1] <= 1.0)) {
            std::ostringstream s;
            s << "relative field " << r.value[1] << " is outside 0 to 1";
            throw InputError(name, r.line, s.str());
        }
        az.push_back(r.value[0]);
        field.push_back(r.value[1]);
    }
    return AzimuthTable(az, field);
}

HaatFile read_haat_file(const std::string& path) { return parse_haat_file(read_whole(path), path); }

AzimuthTable read_pattern_file(const std::string& path) { return parse_pattern_file(read_whole(path), path); }

}  // namespace rarovar::contour
