#pragma once
// rarovar batch: one answer per row of a CSV file.
//
// The header row names the columns: erp_kw or erp_dbk, haat_m, channel or
// mhz, curve (optional, 50,50 when absent), and one of distance_km or
// distance_mi (the field at that distance) or field_dbu or field_mvm (the
// distance to that field). Other columns are carried through. Each input
// row gives one output row, in order: the input columns, then result,
// code and message. A row that cannot be read gives a row with an empty
// result and code and the reason, with its line number, in message.
#include <iosfwd>
#include <string>
#include <string_view>

#include "cli/options.h"

namespace rarovar::cli {

struct BatchOptions {
    Units units;                 // the units of the result column
    std::string format = "csv";  // csv or jsonl
};

struct BatchCounts {
    long rows = 0;    // rows read after the header (and written)
    long failed = 0;  // rows that could not be read or got no answer
};

// Answers every row of `input`, writing to `out`. A header that cannot be
// used (no header, a required column missing, a column named twice or
// named result, code or message) is a UsageError, and nothing is written.
BatchCounts run_batch(std::string_view input, const BatchOptions& options, std::ostream& out);

}  // namespace rarovar::cli
