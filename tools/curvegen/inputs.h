#pragma once
// The generator's inputs: the printed rows of the six tables and the
// published reference figures of the low-VHF and FM band.
#include <array>
#include <string>
#include <vector>

namespace curvegen {

struct PrintedRow {
    std::string table;  // LOVHF50 ... UHF10
    int row;            // distance number, from 1
    std::array<double, 13> values;
};

struct Reference {
    bool is_field;  // false: a distance to a field; true: a field at a distance
    int curve;
    double erp, haat;
    double field;     // dBu
    double distance;  // km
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
