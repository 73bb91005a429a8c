#pragma once
// The generator's inputs: the printed rows of the six tables and the
// published reference figures.
#include <array>
#include <string>
#include <vector>

namespace curvegen {

struct PrintedRow {
    std::string table;  // LOVHF50 ... UHF10
    int row;            // distance number, from 1
    std::array<double, 13> values;
};

// Curve numbers of the figures: the engine's two, and F(50,90) formed from
// them.
constexpr int CURVE_F50 = 0;
constexpr int CURVE_F10 = 1;
constexpr int CURVE_F90 = 2;

struct Reference {
    bool is_field;  // false: a distance to a field; true: a field at a distance
    int curve;      // CURVE_F50, CURVE_F10 or CURVE_F90
    int channel;
    double erp, haat;
    double field;     // dBu
    double distance;  // km
    // How far the engine's distance may lie from the published one: the
    // larger of tol_km and tol_share of the distance.
    double tol_km = 0.05, tol_share = 0.0;
    std::string group;  // figures left out together when cross-checking; "" alone
    std::string note;

    double tolerance() const;
    int band() const;  // 0 low VHF and FM, 1 high VHF, 2 UHF
};

struct Inputs {
    std::vector<PrintedRow> rows;
    std::vector<Reference> refs;

    // The printed row of a table, or nullptr.
    const PrintedRow* row(const std::string& table, int number) const;
};

// Reads the inputs file; throws std::runtime_error on a malformed line.
Inputs read_inputs(const std::string& path);

}  // namespace curvegen
