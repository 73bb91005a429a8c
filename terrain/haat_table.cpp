/*
 * Writes a station's computed heights as aligned text, CSV or JSON. write_haat_table() converts a
 * copy of the result to the requested unit once, then hands it to the writer for the chosen
 * format, so the writers do no conversion themselves. The unit's name is passed along and becomes
 * part of the column names and JSON keys. Missing heights arrive as NaN, and each writer shows
 * them in its own way.
 */
#include "terrain/haat_table.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "inputs/angles.h"
#include "inputs/numbers.h"
#include "inputs/text.h"

namespace rarovar::terrain {

namespace {

std::string fixed1(double v) { return std::isnan(v) ? "-" : inputs::fixed_text(v, 1); }

// Right-aligns `s`. Text longer than `width` is returned whole, so a large value shifts its row
// rather than losing digits.
std::string padded(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// A rule's distance as the caption says it: 3, 16.1.
std::string km_text(double km) {
    // Default stream formatting drops trailing zeros, so 16.0 comes out as 16.
    std::ostringstream s;
    s << km;
    return s.str();
}

// Every height of `s` in `unit`.
StationHaat in_unit(StationHaat s, inputs::HeightUnit unit) {
    // Converts in place. `s` was taken by value, so the caller's heights stay in metres.
    const auto to = [unit](double& m) { m = inputs::height_in(m, unit); };
    to(s.ground_elevation_m);
    to(s.rcamsl_m);
    to(s.haat_m);
    for (RadialHaat& r : s.radials) {
        to(r.average_terrain_m);
        to(r.haat_m);
    }
    return s;
}

void write_text(std::ostream& out, const StationHaat& s, const std::string& u, const HaatCaption& caption) {
    const HaatRule& rule = caption.rule;
    out << "HAAT at " << inputs::latitude_text(caption.lat_deg) << ", " << inputs::longitude_text(caption.lon_deg)
        << ", " << (rule.service == Service::TV ? "TV" : "FM") << ": " << rule.points << " points from "
        << km_text(rule.from_km) << " to " << km_text(rule.to_km) << " km on each radial, terrain "
        << inputs::shown(caption.terrain) << "\n";
    out << "ground elevation " << fixed1(s.ground_elevation_m) << " " << u << ", RCAMSL " << fixed1(s.rcamsl_m) << " "
        << u << "\n";
    // The widths 11, 19, 10 and 13 must match those in the row loop below; the last is the 11
    // letters of points_used plus two spaces.
    out << "azimuth_deg" << padded("average_terrain_" + u, 19) << padded("haat_" + u, 10) << "  points_used\n";
    for (const RadialHaat& r : s.radials)
        out << padded(azimuth_text(r.azimuth_deg), 11) << padded(fixed1(r.average_terrain_m), 19)
            << padded(fixed1(r.haat_m), 10) << padded(std::to_string(r.points_used), 13) << "\n";
    int with = 0;
    // Adds 1 for each radial with a HAAT, the same radials station_haat() averaged, so the count
    // printed fits the mean.
    for (const RadialHaat& r : s.radials) with += r.has_haat;
    out << "HAAT " << fixed1(s.haat_m) << " " << u << ", the mean of " << with << (with == 1 ? " radial" : " radials")
        << "\n";
}

void write_csv(std::ostream& out, const StationHaat& s, const std::string& u) {
    out << "azimuth_deg,average_terrain_" << u << ",haat_" << u << ",points_used\n";
    // fixed1() would give "-" for NaN, which a numeric CSV column should not hold, so NaN is
    // caught first and the cell left empty.
    auto field = [](double v) { return std::isnan(v) ? std::string() : fixed1(v); };
    for (const RadialHaat& r : s.radials)
        out << azimuth_text(r.azimuth_deg) << ',' << field(r.average_terrain_m) << ',' << field(r.haat_m) << ','
            << r.points_used << "\n";
}

nlohmann::ordered_json number_or_null(double v) {
    return std::isnan(v) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(v);
}

void write_json(std::ostream& out, const StationHaat& s, const std::string& u) {
    // The ordered type keeps keys in the order they are inserted, so moving these assignments
    // changes the output.
    nlohmann::ordered_json j;
    j["ground_elevation_" + u] = number_or_null(s.ground_elevation_m);
    j["rcamsl_" + u] = s.rcamsl_m;
    j["haat_" + u] = number_or_null(s.haat_m);
    nlohmann::ordered_json radials = nlohmann::ordered_json::array();
    for (const RadialHaat& r : s.radials) {
        nlohmann::ordered_json o;
        o["azimuth_deg"] = r.azimuth_deg;
        o["average_terrain_" + u] = number_or_null(r.average_terrain_m);
        o["haat_" + u] = number_or_null(r.haat_m);
        o["points_used"] = r.points_used;
        radials.push_back(o);
    }
    j["radials"] = radials;
    out << j.dump() << "\n";
}

}  // namespace

std::string azimuth_text(double azimuth_deg) {
    // Tries one decimal, then two, and keeps the first text that reads back as the same azimuth.
    // 22.5 stops at one; 22.25 fails at one and stops at two; 360/7 fails both and falls through
    // to 51.429.
    for (int decimals = 1; decimals < 3; ++decimals) {
        const std::string t = inputs::fixed_text(azimuth_deg, decimals);
        // The tolerance absorbs binary rounding. The parsed value is dereferenced unchecked, so
        // fixed_text() must write what parse_number() can read.
        if (std::fabs(*inputs::parse_number(t) - azimuth_deg) < 1e-9) return t;
    }
    return inputs::fixed_text(azimuth_deg, 3);
}

void write_haat_table(std::ostream& out, const StationHaat& haat, HaatFormat format, inputs::HeightUnit unit,
                      const HaatCaption& caption) {
    // Name and conversion come from the same `unit`, which keeps the labels true to the numbers.
    const std::string u(inputs::height_unit_name(unit));
    const StationHaat s = in_unit(haat, unit);
    switch (format) {
    case HaatFormat::Csv: write_csv(out, s, u); break;
    case HaatFormat::Json: write_json(out, s, u); break;
    case HaatFormat::Text: write_text(out, s, u, caption); break;
    }
}

}  // namespace rarovar::terrain
