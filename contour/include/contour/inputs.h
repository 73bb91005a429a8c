#pragma once
// The two input tables of a contour: the HAAT file (azimuth_deg, haat_m and
// optionally erp_kw on each row) and the horizontal pattern (azimuth_deg,
// relative_field, or a pattern file in the MSI form). Both are read whole
// by the readers of inputs/ and checked before anything is computed; a
// fault names the file, the line and the reason.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "inputs/heights.h"
#include "inputs/numbers.h"
#include "inputs/table.h"

namespace rarovar::contour {

// A fault in an input: "FILE:LINE: REASON", or "FILE: REASON" when it is
// about the file as a whole (line 0).
using inputs::InputError;

// The value toward `azimuth_deg` (0 to 360) of values given at `azimuths`
// (ascending, in [0, 360), no two alike, at least one): straight between
// the two given azimuths on either side, going round through 360 degrees.
// The one interpolation by azimuth: patterns, HAAT files and the study's
// contour distances are all read by it.
double value_toward(const std::vector<double>& azimuths, const std::vector<double>& values, double azimuth_deg);

// Values given at some azimuths, read at any azimuth by value_toward.
// Azimuths are in [0, 360), ascending, no two alike.
class AzimuthTable {
public:
    AzimuthTable() = default;
    // Sorts the pairs by azimuth; 360 is taken as 0. The caller has checked
    // that there are at least two and that no azimuth repeats.
    AzimuthTable(std::vector<double> azimuth_deg, std::vector<double> value);
    double at(double azimuth_deg) const;
    const std::vector<double>& azimuths() const { return azimuth_; }
    const std::vector<double>& values() const { return value_; }

private:
    std::vector<double> azimuth_;
    std::vector<double> value_;
};

struct HaatFile {
    AzimuthTable haat_m;
    // The square root of the ERP in kW, that is the field relative to 1 kW,
    // so that between rows the ERP follows the same rule as a pattern:
    // field interpolated, ERP its square. Empty without an erp_kw column.
    std::optional<AzimuthTable> erp_field;
    double erp_kw_at(double azimuth_deg) const;
};

// `name` is the file name used in messages. The pattern may be CSV or
// the MSI form (inputs/pattern.h); only its horizontal part is used.
//
// The HAAT column is haat_m or haat_ft, as the header names it; a file
// without a header gives its HAAT in `unit`. Every HAAT is kept in metres.
HaatFile parse_haat_file(std::string_view text, const std::string& name,
                         inputs::HeightUnit unit = inputs::HeightUnit::M);
// A pattern is given relative to the antenna's boresight; `rotation_deg`
// (-360 to 360) turns it clockwise, so that the value given at azimuth a
// stands at true azimuth a + rotation_deg. It is turned here, as it is
// read, so that everything after sees a pattern in degrees true.
AzimuthTable parse_pattern_file(std::string_view text, const std::string& name, double rotation_deg = 0.0);

// A warning for a pattern whose greatest relative field is not 1 (below
// 0.9995, so not 1 to the three decimals patterns are written with): the
// ERP is then still the ERP where the field would be 1, and no azimuth
// gets all of it. The pattern is used as it is, not rescaled. Empty for a
// pattern that reaches 1.
std::optional<std::string> pattern_warning(const AzimuthTable& pattern);

// Reads the whole file (inputs::FileError when it is a directory or cannot
// be read), then parses it.
HaatFile read_haat_file(const std::string& path);
AzimuthTable read_pattern_file(const std::string& path, double rotation_deg = 0.0);

// A number by the one rule of inputs/numbers.h.
using inputs::parse_number;

}  // namespace rarovar::contour
