#pragma once
// A CSV reader and the writer's quoting, after RFC 4180: fields separated
// by commas, records ended by CR LF or LF (a lone CR too), fields in double
// quotes may hold commas, line ends and doubled quotes. A UTF-8 byte-order
// mark at the start is skipped, and so are blank lines (empty, or blanks
// and tabs only); with `comments`, so are lines whose first non-blank
// character is '#'.
//
// A record that breaks the quoting is still a record, with its error: text
// after a closing quote ends it at the end of that line; a quote never
// closed ends it at the end of the line it started on, and reading goes on
// from the next line. The broken field keeps its text as written, from its
// opening quote to the end of that line. So every line of the input belongs
// to exactly one record or is blank, and records come out in the order of
// the input.
//
// The reader streams: it holds one record and a read-ahead buffer, never
// the whole input. A record may be at most MAX_RECORD bytes; a longer one
// is a record with an error and no fields, and reading goes on from the
// line after the point where it was cut.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "inputs/files.h"

namespace rarovar::inputs {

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
    // into the reader's buffer or into this storage, and hold until the
    // next call of CsvReader::next.
    std::deque<std::string> unescaped;
};

struct CsvOptions {
    bool comments = false;  // skip lines starting with '#'
    // Each line one field, commas and quotes in it as they are: a reader
    // of lines (JSON Lines) with the same line ends, mark and blank lines.
    bool whole_lines = false;
};

class CsvReader {
public:
    static constexpr size_t MAX_RECORD = size_t(1) << 20;

    // The whole input in memory, read in place.
    explicit CsvReader(std::string_view text, CsvOptions options = {});
    // An input read in pieces as records are asked for.
    explicit CsvReader(ByteSource& source, CsvOptions options = {});
    // The next record, false at the end of the input.
    bool next(CsvRecord& record);

private:
    enum class Step { RECORD, END, MORE };
    Step parse(CsvRecord& record, bool at_limit);
    bool refill();
    void cut_long_record(CsvRecord& record);

    ByteSource* source_ = nullptr;
    CsvOptions options_;
    std::unique_ptr<char[]> buffer_;  // the bytes read ahead, when streaming
    size_t capacity_ = 0;
    std::string_view text_;  // the bytes not yet consumed are text_[pos_...]
    size_t pos_ = 0;
    long line_ = 1;
    bool eof_ = true;
    bool started_ = false;  // the byte-order mark has been looked for
};

// Appends one field, quoted when it holds a comma, a quote, a line end or
// a blank at either end.
void append_csv_field(std::string& out, std::string_view field);

}  // namespace rarovar::inputs
