// Readers of the HAAT and pattern tables, through the readers of inputs/:
// CSV rows of numbers, blank lines and '#' comments skipped, an optional
// header naming the columns in any order; a pattern also in the MSI form.
#include "contour/inputs.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>
#include <tuple>
#include <utility>

#include "engine/limits.h"
#include "inputs/files.h"
#include "inputs/pattern.h"

namespace rarovar::contour {

AzimuthTable::AzimuthTable(std::vector<double> azimuth_deg, std::vector<double> value) {
    // Sorted as pairs, in one array: twice as fast as through an index on
    // a million rows. No two azimuths are alike, so the order is the same.
    std::vector<std::pair<double, double>> pairs(azimuth_deg.size());
    for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = {azimuth_deg[i] == 360.0 ? 0.0 : azimuth_deg[i], value[i]};
    if (!std::is_sorted(pairs.begin(), pairs.end())) std::sort(pairs.begin(), pairs.end());
    azimuth_.resize(pairs.size());
    value_.resize(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) std::tie(azimuth_[i], value_[i]) = pairs[i];
}

double value_toward(const std::vector<double>& azimuths, const std::vector<double>& values, double azimuth_deg) {
    const size_t n = azimuths.size();
    const size_t hi = size_t(std::upper_bound(azimuths.begin(), azimuths.end(), azimuth_deg) - azimuths.begin());
    // Below the first given azimuth or past the last, between the last and
    // the first one past 360.
    const size_t i1 = hi % n;
    const size_t i0 = (hi + n - 1) % n;
    double a0 = azimuths[i0], a1 = azimuths[i1];
    if (a1 <= a0) a1 += 360.0;
    double a = azimuth_deg;
    if (a < a0) a += 360.0;
    const double t = a1 > a0 ? (a - a0) / (a1 - a0) : 0.0;
    return values[i0] + t * (values[i1] - values[i0]);
}

double AzimuthTable::at(double azimuth_deg) const {
    double az = std::fmod(azimuth_deg, 360.0);
    if (az < 0.0) az += 360.0;
    return value_toward(azimuth_, value_, az);
}

double HaatFile::erp_kw_at(double azimuth_deg) const {
    const double f = erp_field->at(azimuth_deg);
    return f * f;
}

HaatFile parse_haat_file(std::string_view text, const std::string& name, inputs::HeightUnit unit) {
    const inputs::Table table = inputs::read_table(text, name, {"azimuth_deg", "haat_m|haat_ft"}, {"erp_kw"});
    inputs::check_azimuths(table, name);
    if (table.header) unit = table.names[1] == "haat_ft" ? inputs::HeightUnit::FT : inputs::HeightUnit::M;
    const char* unit_name = unit == inputs::HeightUnit::FT ? "ft" : "m";
    const bool erp = table.present[2];
    std::vector<double> az, haat, field;
    // A value beyond what the engine takes is refused with its line, not
    // carried into the interpolation between rows.
    const auto outside = [&](int line, const char* what, double v, double lo, double hi, const char* in) {
        std::ostringstream s;
        s << what << ' ' << v << ' ' << in << " is outside " << lo << " to " << hi << ' ' << in;
        throw InputError(name, line, s.str());
    };
    for (const inputs::TableRow& r : table.rows) {
        const double m = inputs::metres_from(r.value[1], unit);
        if (!(m >= HAAT_READ_M_MIN && m <= HAAT_READ_M_MAX))
            outside(r.line, "HAAT", r.value[1], inputs::height_in(HAAT_READ_M_MIN, unit),
                    inputs::height_in(HAAT_READ_M_MAX, unit), unit_name);
        az.push_back(r.value[0]);
        haat.push_back(m);
        if (erp) {
            if (!(r.value[2] > 0.0)) {
                std::ostringstream s;
                s << "ERP " << r.value[2] << " kW is not more than 0";
                throw InputError(name, r.line, s.str());
            }
            if (!(r.value[2] >= ERP_KW_MIN && r.value[2] <= ERP_KW_MAX))
                outside(r.line, "ERP", r.value[2], ERP_KW_MIN, ERP_KW_MAX, "kW");
            field.push_back(std::sqrt(r.value[2]));
        }
    }
    HaatFile file;
    file.haat_m = AzimuthTable(az, haat);
    if (erp) file.erp_field = AzimuthTable(az, field);
    return file;
}

AzimuthTable parse_pattern_file(std::string_view text, const std::string& name, double rotation_deg) {
    inputs::Pattern p = inputs::read_pattern(text, name);
    if (rotation_deg != 0.0) {
        for (double& az : p.azimuth_deg) {
            az = std::fmod(az + rotation_deg, 360.0);
            if (az < 0.0) az += 360.0;
            if (az >= 360.0) az = 0.0;  // -1e-17 + 360 rounds to 360
        }
    }
    AzimuthTable table(std::move(p.azimuth_deg), std::move(p.relative_field));
    // Two azimuths a hair apart may round to one when turned: the table
    // would then divide by their difference.
    const std::vector<double>& az = table.azimuths();
    for (size_t i = 1; i < az.size(); ++i)
        if (az[i] == az[i - 1]) {
            std::ostringstream m;
            m << "two azimuths fall together at " << az[i] << " degrees when the pattern is turned";
            throw InputError(name, 0, m.str());
        }
    return table;
}

std::optional<std::string> pattern_warning(const AzimuthTable& pattern) {
    const std::vector<double>& field = pattern.values();
    const size_t top = size_t(std::max_element(field.begin(), field.end()) - field.begin());
    const double most = field[top];
    if (most >= 0.9995) return std::nullopt;
    std::ostringstream s;
    s << "the greatest relative field is " << most << " (at " << pattern.azimuths()[top]
      << " degrees), not 1: taken as given, with the ERP as the ERP where the field would be 1, so the strongest "
         "azimuth gets "
      << most * most * 100.0 << " % of it; the pattern is not rescaled";
    return s.str();
}

HaatFile read_haat_file(const std::string& path) {
    return parse_haat_file(inputs::read_file(path, inputs::TABLE_FILE), path);
}

AzimuthTable read_pattern_file(const std::string& path, double rotation_deg) {
    return parse_pattern_file(inputs::read_file(path, inputs::TABLE_FILE), path, rotation_deg);
}

}  // namespace rarovar::contour
