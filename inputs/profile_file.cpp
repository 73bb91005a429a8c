/*
 * Reads a terrain profile from text in one of two forms and returns the spacing of its points in
 * metres with their elevations in order. read_profile drops a byte-order mark, then the first
 * significant character picks the form: a letter, underscore or double quote means CSV with a
 * header, anything else a bare list of numbers. Both forms report bad input by throwing InputError
 * with the file's name and, where one is known, the line.
 */
#include "inputs/profile_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "inputs/numbers.h"
#include "inputs/table.h"
#include "inputs/text.h"

namespace rarovar::inputs {

namespace {

std::string km_text(double km) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.4f", km);
    return buf;
}

// The first character that is not blank, outside '#' comment lines.
char first_significant(std::string_view text) {
    bool line_start = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            line_start = true;
            continue;
        }
        // Blanks leave line_start set, so an indented '#' opens a comment line too.
        if (c == ' ' || c == '\t') continue;
        if (line_start && c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        return c;
    }
    return '\0';
}

TerrainProfile read_csv_form(std::string_view text, const std::string& name) {
    // The values of a row follow the order asked for here: value[0] is the distance, value[1] the
    // elevation. lat and lon may be present and must then be numbers, but do not reach the
    // profile.
    const Table table = read_table(text, name, {"distance_km", "elevation_m"}, {"lat", "lon"});
    if (table.rows.size() < 2) throw InputError(name, table.last_line, "a profile needs at least two rows");
    const TableRow& first = table.rows.front();
    if (first.value[0] != 0.0)
        throw InputError(name, first.line, "the first row is at " + km_text(first.value[0]) + " km, not 0 (the transmitter)");
    const double length_km = table.rows.back().value[0];
    // Rows at 0, 0.03, 0.06 and 0.09 km give 0.09 / 3 = 0.03 km. The check for two rows above
    // keeps the divisor from being 0.
    const double step_km = length_km / static_cast<double>(table.rows.size() - 1);
    if (!(step_km > 0.0))
        throw InputError(name, table.rows.back().line, "the last row is at " + km_text(length_km) + " km, not beyond 0");
    // Distances written to the metre (three decimals) are in step.
    const double tolerance_km = std::max(0.0005, 1e-3 * step_km) + 1e-9;
    TerrainProfile profile;
    profile.step_m = step_km * 1000.0;
    for (size_t k = 0; k < table.rows.size(); ++k) {
        const TableRow& row = table.rows[k];
        // Each row is held against its place from the start, not against the row before, so small
        // errors cannot add up along the profile.
        const double expected = step_km * static_cast<double>(k);
        if (std::abs(row.value[0] - expected) > tolerance_km)
            throw InputError(name, row.line,
                             "distance " + km_text(row.value[0]) + " km is out of step: the rows must be equally spaced, " +
                                 km_text(step_km) + " km apart, and this one at " + km_text(expected) + " km");
        profile.elevation_m.push_back(row.value[1]);
    }
    return profile;
}

// Takes the numbers as one run in which line ends do not matter: "3, 30, 100, 110, 120, 115" is 3
// intervals of 30 m and their 4 elevations.
TerrainProfile read_model_form(std::string_view text, const std::string& name) {
    std::vector<double> numbers;
    int line = 1;
    int count_line = 0;
    int last_line = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (c == ',' || c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            // The newline is left for the next pass, which counts the line.
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ',' && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' &&
               text[end] != '\r')
            ++end;
        const std::string_view cell = text.substr(i, end - i);
        double v = 0.0;
        const NumberFault fault = read_number(cell, v);
        if (fault != NumberFault::NONE) throw InputError(name, line, number_fault_text(fault, cell));
        if (numbers.empty()) count_line = line;
        last_line = line;
        numbers.push_back(v);
        i = end;
    }
    if (numbers.size() < 2) throw InputError(name, 0, "no profile: give the number of intervals, the interval in m, then the elevations");
    const double n = numbers[0];
    // NaN fails the first comparison, and the upper bound keeps the cast to size_t in range.
    if (!(n >= 1.0 && n == std::floor(n) && n < 1e7))
        throw InputError(name, count_line, "the number of intervals is not a whole number above 0");
    if (!(numbers[1] > 0.0)) throw InputError(name, count_line, "the interval is not above 0 m");
    const auto points = static_cast<size_t>(n) + 1;
    // At least two numbers are present by now, so the subtraction cannot wrap.
    if (numbers.size() - 2 != points)
        throw InputError(name, last_line, std::to_string(static_cast<long>(n)) + " intervals need " + std::to_string(points) +
                                         " elevations, the file gives " + std::to_string(numbers.size() - 2));
    return TerrainProfile{numbers[1], std::vector<double>(numbers.begin() + 2, numbers.end())};
}

}  // namespace

TerrainProfile read_profile(std::string_view text, const std::string& name) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte-order mark
    const char c = first_significant(text);
    // A CSV without a header starts with a digit and so goes to the other form.
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '"') return read_csv_form(text, name);
    return read_model_form(text, name);
}

}  // namespace rarovar::inputs
