#pragma once
// Rows as JSON Lines: one flat JSON object per line, its keys the columns
// and its values the cells: {"erp_kw": 6, "haat_m": "100", "curve": null}.
// A number is kept as written (the number rule reads it later, as it reads
// a CSV cell), a string unescaped, true and false as those words, null as
// an empty cell; an object or an array is no cell (JsonlRow::nested).
// Blank lines are skipped; a UTF-8 byte-order mark at the
// start too. A line that is not such an object is a row with an error and
// no cells, and reading goes on with the next line.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "inputs/csv.h"

namespace rarovar::inputs {

struct JsonlRow {
    long line = 0;
    std::vector<std::pair<std::string, std::string>> cells;  // in the order written
    // The keys whose values are objects or arrays: not cells, but read
    // through (strings in them included), so that a reader that ignores
    // keys it does not know can ignore these too.
    std::vector<std::string> nested;
    std::string error;  // empty for a row read cleanly
};

// Reads one line's object into `row` (its line left as it is).
void parse_jsonl_line(std::string_view text, JsonlRow& row);

class JsonlReader {
public:
    explicit JsonlReader(ByteSource& source);
    explicit JsonlReader(std::string_view text);
    bool next(JsonlRow& row);

private:
    CsvReader lines_;
    CsvRecord record_;
};

// Whether an input starts (after blanks and a byte-order mark) with '{':
// JSON Lines rather than CSV.
bool looks_like_jsonl(std::string_view start);

}  // namespace rarovar::inputs
