#pragma once
// Builds the six curve tables from the printed rows and the published
// figures, fitting each table through the engine's own interpolation: the
// low band's F(50,50) and F(50,10) to the FM figures, the television
// bands (the low band's shape carried through their own printed rows) to
// their exhibits' F(50,90) distances.
#include <array>
#include <string>
#include <vector>

#include "tools/curvegen/inputs.h"

namespace curvegen {

enum TableId { LO50 = 0, LO10, HI50, HI10, UHF50, UHF10, NTABLES };

const char* table_name(int id);
const char* table_description(int id);  // curve family, band and its channels
int table_curve(int id);                // 0 for the F(50,50) tables, 1 for F(50,10)
int table_band(int id);                 // 0 low VHF and FM, 1 high VHF, 2 UHF
int table_rows(int id);                 // 25 or 30

struct TableSet {
    // Stored order, in tenths of a dB: value 13 * i + j is Z(i + 1, j + 1) * 10.
    std::array<std::vector<int>, NTABLES> tenths;
    // The same before rounding to one decimal.
    std::array<std::vector<double>, NTABLES> smooth;
    // Which values are printed rows, in stored order.
    std::array<std::vector<bool>, NTABLES> printed;
    // A readable account of the fit, one line each.
    std::vector<std::string> log;
};

// Throws std::runtime_error when the inputs lack a printed row.
TableSet build_tables(const Inputs& inputs);

}  // namespace curvegen
