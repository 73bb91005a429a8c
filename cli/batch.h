#pragma once
// rarovar batch: one answer per row of a CSV file.
//
// The header row names the columns: erp_kw or erp_dbk, haat_m, channel or
// mhz, curve (optional, 50,50 when absent or empty), and distance_km or
// distance_mi (the field at that distance) and/or field_dbu or field_mvm
// (the distance to that field). With both, each row answers what it
// gives: a distance gets its field, a field its distance (a row giving
// both, or neither, fails). Other columns are carried through. Each input
// row gives one output row, in order: the input columns, then result,
// code and message. A row that cannot be read gives a row with an empty
// result and code and the reason, with its line number, in message.
//
// The batch streams: a row is read, answered and written before the next
// is read, so memory stays flat whatever the input's length, and the
// output is flushed whenever the input has to be waited for (a pipe).
#include <iosfwd>
#include <string>
#include <string_view>

#include "cli/options.h"

namespace rarovar::inputs {
class ByteSource;
}

namespace rarovar::cli {

struct BatchOptions {
    Units units;                 // the units of the result column
    std::string format = "csv";  // csv or jsonl
};

struct BatchCounts {
    long rows = 0;              // rows read after the header (and written)
    long failed = 0;            // rows that could not be read or got no answer
    long unreadable = 0;        // of them, the rows that could not be read
    std::string first_failure;  // "line 17: ..." for the first failed row
};

// The most columns a header may name.
inline constexpr size_t MAX_BATCH_COLUMNS = 4096;

// Answers every row of `input`, writing to `out`. A header that cannot be
// used (no header, a required column missing, a column named twice or
// named result, code or message, more than MAX_BATCH_COLUMNS columns) is a
// UsageError, and nothing is written.
BatchCounts run_batch(inputs::ByteSource& input, const BatchOptions& options, std::ostream& out);
// The same on a whole input in memory.
BatchCounts run_batch(std::string_view input, const BatchOptions& options, std::ostream& out);

// The exit status of a batch: 2 when a row could not be read (an input
// fault, as a usage error is), else 1 when a row got no answer from the
// engine, else 0.
int batch_status(const BatchCounts& counts);

}  // namespace rarovar::cli
