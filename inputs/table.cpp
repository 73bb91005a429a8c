#include "inputs/table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>
#include <sstream>

#include "inputs/csv.h"
#include "inputs/numbers.h"
#include "inputs/text.h"

namespace rarovar::inputs {

namespace {

std::string error_text(const std::string& file, int line, const std::string& reason) {
    if (line <= 0) return shown(file) + ": " + reason;
    return shown(file) + ":" + std::to_string(line) + ": " + reason;
}

// A header starts with a column name; a row whose first field is a
// malformed number is still a row, so that the message says so.
bool looks_like_name(std::string_view field) {
    return !field.empty() && (std::isalpha(static_cast<unsigned char>(field.front())) || field.front() == '_') &&
           !parse_number(field);
}

// Whether a column asked for as `names` ("haat_m", or its names parted by
// '|': "haat_m|haat_ft") goes by `field`.
bool goes_by(std::string_view names, std::string_view field) {
    for (size_t start = 0;;) {
        const size_t bar = names.find('|', start);
        if (names.substr(start, bar - start) == field) return true;
        if (bar == std::string_view::npos) return false;
        start = bar + 1;
    }
}

std::string number_text(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

InputError::InputError(std::string file, int line, std::string reason)
    : std::runtime_error(error_text(file, line, reason)),
      file_(std::move(file)),
      line_(line),
      reason_(std::move(reason)) {}

Table read_table(std::string_view text, const std::string& name, const std::vector<std::string>& required,
                 const std::vector<std::string>& optional) {
    std::vector<std::string> all = required;
    all.insert(all.end(), optional.begin(), optional.end());
    // The name each column goes by: its first, unless the header uses
    // another of its names.
    std::vector<std::string> names(all.size());
    for (size_t c = 0; c < all.size(); ++c) names[c] = all[c].substr(0, all[c].find('|'));
    // Position of each wanted column in a row; -1 when absent.
    std::vector<int> position(all.size(), -1);
    size_t width = 0;  // number of fields a row must have; 0 until known
    Table table;
    CsvReader reader(text, CsvOptions{.comments = true});
    CsvRecord record;
    std::vector<std::string_view> fields;
    while (reader.next(record)) {
        const int line_no = int(record.line);
        if (!record.error.empty()) throw InputError(name, line_no, record.error);
        fields.clear();
        for (const std::string_view f : record.fields) fields.push_back(trim(f));
        if (width == 0 && looks_like_name(fields[0])) {
            // A header: every name must be one we know, and once.
            for (size_t f = 0; f < fields.size(); ++f) {
                const auto it =
                    std::find_if(all.begin(), all.end(), [&](const std::string& a) { return goes_by(a, fields[f]); });
                if (it == all.end()) throw InputError(name, line_no, "unknown column " + quoted(fields[f]));
                const size_t c = size_t(it - all.begin());
                names[c] = std::string(fields[f]);
                if (position[c] >= 0)
                    throw InputError(name, line_no, "column " + quoted(fields[f]) + " is named twice");
                position[c] = int(f);
            }
            for (size_t c = 0; c < required.size(); ++c)
                if (position[c] < 0) throw InputError(name, line_no, "missing column " + quoted(names[c]));
            width = fields.size();
            table.header = true;
            continue;
        }
        if (width == 0) {
            if (fields.size() < required.size())
                throw InputError(name, line_no, "missing column " + quoted(names[fields.size()]));
            if (fields.size() > all.size())
                throw InputError(name, line_no,
                                 std::to_string(fields.size()) + " fields, at most " + std::to_string(all.size()) +
                                     " columns are known");
            width = fields.size();
            std::iota(position.begin(), position.begin() + long(width), 0);
        }
        if (fields.size() < width) {
            const auto missing = std::find(position.begin(), position.end(), int(fields.size()));
            throw InputError(name, line_no, "missing column " + quoted(names[size_t(missing - position.begin())]));
        }
        if (fields.size() > width)
            throw InputError(name, line_no,
                             std::to_string(fields.size()) + " fields, the rows before have " + std::to_string(width));
        TableRow row{line_no, std::vector<double>(all.size(), 0.0)};
        for (size_t c = 0; c < all.size(); ++c) {
            if (position[c] < 0) continue;
            const std::string_view field = fields[size_t(position[c])];
            const NumberFault fault = read_number(field, row.value[c]);
            if (fault == NumberFault::EMPTY)
                throw InputError(name, line_no, "empty field in column " + quoted(names[c]));
            if (fault == NumberFault::OUT_OF_RANGE)
                throw InputError(name, line_no, quoted(field) + " is out of range in column " + quoted(names[c]));
            if (fault != NumberFault::NONE)
                throw InputError(name, line_no, quoted(field) + " is not a number in column " + quoted(names[c]));
        }
        table.rows.push_back(std::move(row));
    }
    table.present.resize(all.size());
    for (size_t c = 0; c < all.size(); ++c) table.present[c] = position[c] >= 0;
    table.last_line = table.rows.empty() ? 0 : table.rows.back().line;
    table.names = std::move(names);
    return table;
}

void check_azimuths(const Table& table, const std::string& name) {
    const std::vector<TableRow>& rows = table.rows;
    size_t outside = rows.size();
    for (size_t i = 0; i < rows.size() && outside == rows.size(); ++i)
        if (!(rows[i].value[0] >= 0.0 && rows[i].value[0] <= 360.0)) outside = i;
    // Repeats, found by sorting (360 is 0): the first row in the file that
    // repeats an earlier one, and the earliest it repeats. Sorted by
    // azimuth and then by row, the first row of each run of equal
    // azimuths is the one repeated.
    std::vector<std::pair<double, size_t>> order;
    order.reserve(outside);
    for (size_t i = 0; i < outside; ++i) order.emplace_back(std::fmod(rows[i].value[0], 360.0), i);
    std::sort(order.begin(), order.end());
    size_t repeat = rows.size(), first = 0, run_start = 0;
    for (size_t k = 1; k < order.size(); ++k) {
        if (order[k].first != order[run_start].first) {
            run_start = k;
            continue;
        }
        if (order[k].second < repeat) {
            repeat = order[k].second;
            first = order[run_start].second;
        }
    }
    if (repeat < rows.size())
        throw InputError(name, rows[repeat].line,
                         "azimuth " + number_text(rows[repeat].value[0]) + " repeats the one on line " +
                             std::to_string(rows[first].line));
    if (outside < rows.size())
        throw InputError(name, rows[outside].line,
                         "azimuth " + number_text(rows[outside].value[0]) + " is outside 0 to 360");
    if (rows.size() < 2)
        throw InputError(
            name, table.last_line,
            std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows") + ", at least 2 are needed");
}

}  // namespace rarovar::inputs
