/*
 * Writes computed contours to a stream as aligned text, CSV or JSON lines, one row or object per
 * radial. write_table picks the writer and handles what lies between levels: a blank line for
 * text, a single shared header for CSV. The writers read the same radials and take the height unit
 * from the contour's request; heights are kept in metres and converted only on output. A radial
 * without an answer still gets its row, with its distances marked as absent and its code and
 * message kept.
 */
#include "contour/table.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "inputs/numbers.h"

namespace rarovar::contour {

namespace {

// Quotes a field only when it holds a comma, a quote or a newline, and doubles inner quotes: a "b"
// becomes "a ""b""".
std::string csv_field(std::string_view s) {
    if (s.find_first_of(",\"\n") == std::string_view::npos) return std::string(s);
    std::string q = "\"";
    for (char ch : s) {
        if (ch == '"') q += '"';
        q += ch;
    }
    return q + "\"";
}

// The shortest text of a single-precision value.
std::string short_text(double v) { return nlohmann::json(tidy(v)).dump(); }

// A height in metres, in feet to the nine digits a conversion carries.
double feet_value(double m) {
    // Rounding goes through text and back, so that dump() later prints the short form:
    // 99.99999999999999 is written as 100 and read back as exactly 100.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, inputs::height_in(m, inputs::HeightUnit::FT),
                                 std::chars_format::general, 9);
    double v = 0.0;
    std::from_chars(buf, r.ptr, v);
    return v;
}
std::string feet_text(double m) { return nlohmann::json(feet_value(m)).dump(); }

std::string padded(const std::string& s, size_t width) {
    // Text already at or over the width is returned whole; the test also keeps the unsigned
    // subtraction from wrapping.
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

constexpr auto fixed = inputs::fixed_text;

void write_text(std::ostream& out, const Contour& c) {
    out << contour_title(c.request) << ", " << inputs_text(c.request) << "\n";
    const inputs::HeightUnit unit = c.request.heights;
    // The widths passed to padded below (11, 10, 10, 13, 13, 6) match these headings, so a change
    // to one needs the other.
    out << (unit == inputs::HeightUnit::FT ? "azimuth_deg    erp_kw   haat_ft  distance_km  distance_mi  code\n"
                                           : "azimuth_deg    erp_kw    haat_m  distance_km  distance_mi  code\n");
    // As many decimals of azimuth as the finest radial needs, up to 3.
    int az_decimals = 1;
    for (const Radial& r : c.radials) {
        const std::string t = number_text(r.azimuth_deg, 3);
        const size_t point = t.find('.');
        // The text 11.25 gives 5 - 2 - 1 = 2 decimals, and then 90 is printed as 90.00 to keep the
        // points aligned.
        if (point != std::string::npos) az_decimals = std::max(az_decimals, int(t.size() - point - 1));
    }
    for (const Radial& r : c.radials) {
        std::string line = padded(fixed(r.azimuth_deg, az_decimals), 11) + padded(fixed(r.erp_kw, 3), 10) +
                           padded(fixed(inputs::height_in(r.haat_m, unit), 1), 10);
        if (r.answer.answered) {
            line += padded(fixed(r.answer.value, 3), 13) + padded(fixed(rarovar::mi_from_km(r.answer.value), 3), 13);
        } else {
            // Dashes fill both distance columns, so the code stays under its heading.
            line += padded("-", 13) + padded("-", 13);
        }
        line += padded(std::to_string(r.answer.code), 6);
        const std::string m = r.answer.warnings.text();
        if (!m.empty()) line += "  " + std::string(m);
        out << line << "\n";
    }
}

// The column order here must match the order in which write_csv writes its fields.
void write_csv_header(std::ostream& out, inputs::HeightUnit unit, bool level_columns) {
    out << (level_columns ? "field_dbu,curve," : "") << "azimuth_deg,erp_kw,haat_" << inputs::height_unit_name(unit)
        << ",distance_km,distance_mi,code,message\n";
}

void write_csv(std::ostream& out, const Contour& c, bool level_columns) {
    const inputs::HeightUnit unit = c.request.heights;
    // These leading fields are the same for the whole contour, so they are built once, with the
    // trailing comma included. The model name is quoted if it holds a comma.
    const std::string level =
        level_columns ? nlohmann::json(c.request.field_dbu).dump() + "," + csv_field(model_name(c.request)) + "," : "";
    for (const Radial& r : c.radials) {
        out << level << short_text(r.azimuth_deg) << ',' << short_text(r.erp_kw) << ','
            << (unit == inputs::HeightUnit::FT ? feet_text(r.haat_m) : short_text(r.haat_m)) << ',';
        // With no answer a single comma is written; together with the commas before and after, it
        // leaves two empty fields and keeps the column count.
        if (r.answer.answered)
            out << short_text(r.answer.value) << ',' << short_text(rarovar::mi_from_km(r.answer.value));
        else out << ',';
        out << ',' << r.answer.code << ',' << csv_field(r.answer.warnings.text()) << "\n";
    }
}

void write_json(std::ostream& out, const Contour& c, bool level_columns) {
    for (const Radial& r : c.radials) {
        // ordered_json keeps the keys in the order they are set below; the plain json type would
        // sort them by name.
        nlohmann::ordered_json j;
        if (level_columns) {
            j["field_dbu"] = c.request.field_dbu;
            j["curve"] = model_name(c.request);
        }
        j["azimuth_deg"] = tidy(r.azimuth_deg);
        j["erp_kw"] = tidy(r.erp_kw);
        if (c.request.heights == inputs::HeightUnit::FT) {
            j["haat_ft"] = feet_value(r.haat_m);
            // The site's height and its own HAAT are given only when a terrain source is named.
            if (!c.request.terrain_source.empty()) {
                j["rcamsl_ft"] = feet_value(c.request.rcamsl_m);
                j["station_haat_ft"] = feet_value(c.request.station_haat_m);
            }
        } else {
            j["haat_m"] = tidy(r.haat_m);
            if (!c.request.terrain_source.empty()) {
                j["rcamsl_m"] = c.request.rcamsl_m;
                j["station_haat_m"] = c.request.station_haat_m;
            }
        }
        if (r.answer.answered) {
            j["distance_km"] = tidy(r.answer.value);
            j["distance_mi"] = tidy(rarovar::mi_from_km(r.answer.value));
        } else {
            // Null rather than a missing key, so a reader finds the same distance keys on each
            // line.
            j["distance_km"] = nullptr;
            j["distance_mi"] = nullptr;
        }
        j["code"] = r.answer.code;
        j["message"] = r.answer.warnings.text();
        // An indent of -1 keeps the object on one line, and the replace handler turns invalid
        // UTF-8 into a replacement character where the default would throw.
        out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
}

}  // namespace

// The CSV header takes its height unit from the first level while rows use their own, so the
// levels must share one unit. An empty list writes nothing, not even the header.
void write_table(std::ostream& out, const std::vector<Contour>& levels, TableFormat format, bool level_columns) {
    if (format == TableFormat::Csv && !levels.empty())
        write_csv_header(out, levels.front().request.heights, level_columns);
    for (size_t i = 0; i < levels.size(); ++i) {
        switch (format) {
        case TableFormat::Text:
            if (i) out << "\n";
            write_text(out, levels[i]);
            break;
        case TableFormat::Csv: write_csv(out, levels[i], level_columns); break;
        case TableFormat::Json: write_json(out, levels[i], level_columns); break;
        }
    }
}

}  // namespace rarovar::contour
