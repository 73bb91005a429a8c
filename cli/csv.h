#pragma once
// A CSV reader and the writer's quoting, after RFC 4180: fields separated
// by commas, records ended by CR LF or LF (a lone CR too), fields in double
// quotes may hold commas, line ends and doubled quotes. A UTF-8 byte-order
// mark at the start is skipped, and so are blank lines (empty, or blanks
// and tabs only).
//
// A record that breaks the quoting is still a record, with its error: text
// after a closing quote ends it at the end of that line; a quote never
// closed ends it at the end of the line it started on, and reading goes on
// from the next line. The broken field keeps its text as written, from its
// opening quote to the end of that line. So every line of the input belongs to exactly one
// record or is blank, and records come out in the order of the input.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace rarovar::cli {

struct CsvRecord {
    long line = 0;  // the line the record starts on, from 1
    std::vector<std::string_view> fields;
    std::string error;  // empty for a record read cleanly
    // The record as written, without its line end, and whether a quote
    // appears in it. Without one its fields are `text` split at the commas,
    // so a writer may copy `text` in place of the fields.
    std::string_view text;
    bool quoted = false;
    // Fields that had doubled quotes are unescaped here; the views point
    // into the input or into this storage.
    std::deque<std::string> unescaped;
};

class CsvReader {
public:
    explicit CsvReader(std::string_view text);
    // The next record, false at the end of the input.
    bool next(CsvRecord& record);

private:
    void end_of_line();
    std::string_view text_;
    size_t pos_ = 0;
    long line_ = 1;
};

// Appends one field, quoted when it holds a comma, a quote, a line end or
// a blank at either end.
void append_csv_field(std::string& out, std::string_view field);

}  // namespace rarovar::cli
