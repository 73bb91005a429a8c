#pragma once
// Antenna pattern files, in either of the forms engineers receive them:
//
// - CSV: rows of azimuth_deg,relative_field (0 to 1), read as inputs/table.h
//   reads a table;
// - the MSI (Planet) form: keyword lines (NAME, MAKE, FREQUENCY in MHz,
//   GAIN, TILT, COMMENT and others, each "KEYWORD value"), then
//   "HORIZONTAL N" followed by N lines of "azimuth loss" (degrees, dB below
//   the maximum), and "VERTICAL N" with N lines of "angle loss". The
//   relative field is 10^(-loss/20).
//
// The form is told by the content: a file whose first line (after blank
// lines) starts with a keyword of the MSI form is read as one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rarovar::inputs {

struct Pattern {
    bool msi = false;  // read from the MSI form
    std::string name;  // NAME, when given
    std::optional<double> frequency_mhz;
    std::optional<double> gain;  // GAIN's number, as written (dBd or dBi)
    // The horizontal pattern: azimuths (0 to 360, no two alike, at least
    // two) and the relative field at each, in the order of the file.
    std::vector<double> azimuth_deg;
    std::vector<double> relative_field;
    // The vertical pattern of an MSI file (angles and relative field);
    // empty for CSV.
    std::vector<double> vertical_angle_deg;
    std::vector<double> vertical_relative_field;
};

// Reads a pattern; `name` is the file named in an InputError
// (inputs/table.h), which names the line and the reason.
Pattern read_pattern(std::string_view text, const std::string& name);

}  // namespace rarovar::inputs
