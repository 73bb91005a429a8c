#pragma once
// Rows by column name: CSV whose first row names the columns, or JSON Lines
// whose objects name them on every row. One rule for every reader of rows:
// a header's names are trimmed, none may hold a control character (a name
// is shown in messages and carried into outputs), and a name that means
// something is given once; a column is looked up by its name, or by any of
// the names a value goes by ("erp_kw|erp_dbk"). Every row keeps its line,
// for the messages.
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "inputs/csv.h"
#include "inputs/files.h"
#include "inputs/jsonl.h"
#include "inputs/values.h"

namespace rarovar::inputs {

struct HeaderRules {
    // More columns than this is refused.
    size_t max_columns = std::numeric_limits<size_t>::max();
    // The names that may be given only once; empty: every name. A reader
    // that ignores the columns it does not know lets those repeat.
    std::vector<std::string_view> once;
};

// The columns a header row names.
class Header {
public:
    static constexpr size_t npos = std::numeric_limits<size_t>::max();

    Header() = default;  // no columns
    // The names of `record`, each trimmed. Refuses, with a ValueError
    // naming the header: a record that broke the quoting ("header, line 1:
    // ..."), more than rules.max_columns columns, a name that holds a
    // control character ("header: column 3: ..."), a name `rules` allows
    // once given twice ("header: column 'lat' named twice"), in that order
    // and the columns from the left.
    explicit Header(const CsvRecord& record, const HeaderRules& rules = {});

    const std::vector<std::string>& names() const { return names_; }
    size_t size() const { return names_.size(); }

    // The index of the column named `name`, or npos.
    size_t find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != npos; }

    // The columns of values that each go by one or more names, parted by
    // '|' ("haat_m|haat_ft"): for each value, the index of the column the
    // header gives it, or npos when it gives none. A value given two
    // columns is a ValueError naming the header, for the first such column
    // from the left: "column 'haat_ft' conflicts with 'haat_m'".
    std::vector<size_t> columns(std::initializer_list<std::string_view> values) const;

    // Why `record` cannot be read under this header: "3 fields where the
    // header has 4"; "" when its fields match the columns.
    std::string width_fault(const CsvRecord& record) const;

private:
    std::vector<std::string> names_;
};

// One row by column name.
class NamedRow {
public:
    long line = 0;  // where the row starts, from 1
    // Why the row could not be read ("" when it was): the quoting broken, a
    // count of fields the header does not have, a line that is not a JSON
    // object. A row with an error may have no cells.
    std::string error;
    // Of JSON Lines, the keys whose values are objects or arrays: no cell,
    // which a reader refuses where the key is a column it reads.
    std::vector<std::string> nested;

    // The cell of column `name`, or nullptr when the row has no such column.
    const std::string* find(std::string_view name) const;
    // The cell, or "" when the row has no such column.
    std::string_view get(std::string_view name) const;
    // Whether the row gives column `name` a value that is not blank.
    bool has(std::string_view name) const;

    void clear();
    void set(std::string name, std::string value);

private:
    std::vector<std::pair<std::string, std::string>> cells_;  // in the order of the file
};

enum class RowFormat { CSV, JSONL };

// JSON Lines by the file's name (.jsonl, .ndjson) or, whatever its name, by
// its first character as looks_like_jsonl tells it; CSV otherwise.
RowFormat row_format(std::string_view path, std::string_view text);

// The rows of a whole input held in memory, by column name.
class NamedRows {
public:
    // CSV reads its header row here, by `rules` (ValueError naming the
    // header, "header: the file is empty" without one); JSON Lines has
    // none, every object naming its own columns.
    NamedRows(std::string_view text, RowFormat format, const HeaderRules& rules = {});

    // The CSV header; nullptr for JSON Lines.
    const Header* header() const { return format_ == RowFormat::CSV ? &header_ : nullptr; }

    // The next row, false at the end of the input.
    bool next(NamedRow& row);

private:
    RowFormat format_;
    CsvReader csv_;
    CsvRecord record_;
    Header header_;
    JsonlReader jsonl_;
    JsonlRow json_;
};

// JSON Lines as CSV records, for a reader of records (the batch): the first
// object's keys are the header record, and every object, the first
// included, a record with its values in the header's order. A key left out
// is an empty cell; a key the first object does not have, or a value that
// is an object or an array, is the record's error. The records are written
// from their fields (CsvRecord::quoted), never copied as text.
class JsonlRecords {
public:
    explicit JsonlRecords(ByteSource& source) : reader_(source) {}
    explicit JsonlRecords(std::string_view text) : reader_(text) {}

    // The header record first, then each row; false at the end.
    bool next(CsvRecord& record);

private:
    JsonlReader reader_;
    JsonlRow row_;
    std::vector<std::string> names_, values_;
    std::unordered_map<std::string_view, size_t> index_;  // into names_
    bool started_ = false, pending_ = false;
};

// A source whose first bytes are read ahead and can be looked at before a
// reader takes them all: enough to tell JSON Lines from CSV
// (looks_like_jsonl), past blank lines and a byte-order mark.
class PeekedSource : public ByteSource {
public:
    explicit PeekedSource(ByteSource& source);
    std::string_view head() const { return head_; }
    size_t read(char* buffer, size_t size) override;
    bool may_wait() const override { return source_.may_wait(); }

private:
    ByteSource& source_;
    std::string head_;
    size_t given_ = 0;
};

}  // namespace rarovar::inputs
