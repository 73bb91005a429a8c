/*
 * Hands out rows of named values from CSV or JSON Lines text. Header checks the column names and
 * finds their positions, and NamedRows uses it to pair each CSV field with its name, while JSON
 * Lines rows bring their own keys. JsonlRecords goes the other way and presents JSON Lines as CSV
 * records, header first. PeekedSource reads the start of a byte source ahead and then gives those
 * bytes out again. Faults in a data row are left in its error field, so reading can go on, while a
 * bad header makes Header throw ValueError.
 */
#include "inputs/rows.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "inputs/text.h"

namespace rarovar::inputs {

Header::Header(const CsvRecord& record, const HeaderRules& rules) {
    if (!record.error.empty()) throw ValueError("header, line " + std::to_string(record.line), record.error);
    if (record.fields.size() > rules.max_columns)
        throw ValueError(
            "header", std::to_string(record.fields.size()) + " columns, at most " + std::to_string(rules.max_columns));
    // The set below holds views into these strings, so names_ must not reallocate while it is
    // being filled.
    names_.reserve(record.fields.size());
    std::unordered_set<std::string_view> seen;
    // With no list in the rules, every name that is not empty must be unique. With a list of only
    // "lat", two "note" columns pass and two "lat" columns throw.
    const auto once = [&](std::string_view name) {
        return rules.once.empty() ? !name.empty()
                                  : std::find(rules.once.begin(), rules.once.end(), name) != rules.once.end();
    };
    for (size_t i = 0; i < record.fields.size(); ++i) {
        const std::string_view name = trim(record.fields[i]);
        if (const std::string control = control_fault(name); !control.empty())
            throw ValueError("header", "column " + std::to_string(i + 1) + ": " + control);
        names_.emplace_back(name);
        if (once(name) && !seen.insert(names_.back()).second)
            throw ValueError("header", "column " + inputs::quoted(name) + " named twice");
    }
}

size_t Header::find(std::string_view name) const {
    const auto at = std::find(names_.begin(), names_.end(), name);
    return at == names_.end() ? npos : size_t(at - names_.begin());
}

namespace {

// Whether `name` is one of `names`, parted by '|'.
bool one_of(std::string_view name, std::string_view names) {
    for (;;) {
        const size_t bar = names.find('|');
        if (name == names.substr(0, bar)) return true;
        if (bar == std::string_view::npos) return false;
        names.remove_prefix(bar + 1);
    }
}

}  // namespace

// Gives one position for each entry of `values`, in that order, with npos where the header has no
// such column.
std::vector<size_t> Header::columns(std::initializer_list<std::string_view> values) const {
    std::vector<size_t> found(values.size(), npos);
    for (size_t i = 0; i < names_.size(); ++i) {
        size_t v = 0;
        for (const std::string_view names : values) {
            if (one_of(names_[i], names)) {
                // Two spellings of one value cannot both be used: for "haat_m|haat_ft", a header
                // with both columns throws at the second.
                if (found[v] != npos)
                    throw ValueError("header", "column " + inputs::quoted(names_[i]) + " conflicts with " +
                                                   inputs::quoted(names_[found[v]]));
                found[v] = i;
            }
            ++v;
        }
    }
    return found;
}

std::string Header::width_fault(const CsvRecord& record) const {
    if (record.fields.size() == names_.size()) return {};
    return std::to_string(record.fields.size()) + " fields where the header has " + std::to_string(names_.size());
}

// The pointer leads into cells_, so do not keep it past clear or set. Where a name is repeated,
// the first cell wins.
const std::string* NamedRow::find(std::string_view name) const {
    for (const auto& [n, v] : cells_)
        if (n == name) return &v;
    return nullptr;
}

// An absent cell and an empty one look the same here; find tells them apart.
std::string_view NamedRow::get(std::string_view name) const {
    const std::string* v = find(name);
    return v ? std::string_view(*v) : std::string_view();
}

// A cell of blanks alone counts as not given.
bool NamedRow::has(std::string_view name) const {
    const std::string* v = find(name);
    return v && !trim(*v).empty();
}

void NamedRow::clear() {
    cells_.clear();
    nested.clear();
    error.clear();
}

void NamedRow::set(std::string name, std::string value) { cells_.emplace_back(std::move(name), std::move(value)); }

RowFormat row_format(std::string_view path, std::string_view text) {
    const std::string ext = std::filesystem::path(path).extension().string();
    // The extension is compared with its case, and text that looks like JSON Lines wins over any
    // other extension.
    return ext == ".jsonl" || ext == ".ndjson" || looks_like_jsonl(text) ? RowFormat::JSONL : RowFormat::CSV;
}

NamedRows::NamedRows(std::string_view text, RowFormat format, const HeaderRules& rules)
    : format_(format),
      csv_(format == RowFormat::CSV ? text : std::string_view()),
      jsonl_(format == RowFormat::JSONL ? text : std::string_view()) {
    if (format_ != RowFormat::CSV) return;
    // The header record is consumed here, so the first call of next gives the first data row.
    if (!csv_.next(record_)) throw ValueError("header", "the file is empty");
    header_ = Header(record_, rules);
}

// True means that a row was read, not that it is good: check row.error first. A faulty CSV row has
// no cells.
bool NamedRows::next(NamedRow& row) {
    row.clear();
    if (format_ == RowFormat::JSONL) {
        if (!jsonl_.next(json_)) return false;
        row.line = json_.line;
        row.error = std::move(json_.error);
        row.nested = std::move(json_.nested);
        for (auto& [key, value] : json_.cells) row.set(std::move(key), std::move(value));
        return true;
    }
    if (!csv_.next(record_)) return false;
    row.line = record_.line;
    row.error = record_.error.empty() ? header_.width_fault(record_) : record_.error;
    if (!row.error.empty()) return true;
    const std::vector<std::string>& names = header_.names();
    // The width check has made sure that there is a field for each name.
    for (size_t i = 0; i < names.size(); ++i) row.set(names[i], std::string(record_.fields[i]));
    return true;
}

// The first call turns the keys of the first row into a header record and keeps the row pending;
// the second call gives its values. Rows {"a":"1","b":"2"} and {"b":"3"} come out as a,b then 1,2
// then an empty field and 3.
bool JsonlRecords::next(CsvRecord& record) {
    if (!started_) {
        started_ = true;
        if (!reader_.next(row_)) return false;
        pending_ = true;
        record.line = row_.line;
        record.error = row_.error;
        if (record.error.empty() && !row_.nested.empty())
            record.error = "the value of " + inputs::quoted(row_.nested.front()) + " is an object or an array";
        record.fields.clear();
        for (const auto& [key, value] : row_.cells) names_.push_back(key);
        for (size_t i = 0; i < names_.size(); ++i) {
            // emplace leaves an existing entry alone, so a repeated key keeps its first position.
            index_.emplace(names_[i], i);
            record.fields.push_back(names_[i]);
        }
        record.text = {};
        record.quoted = true;
        return true;
    }
    if (!pending_ && !reader_.next(row_)) return false;
    pending_ = false;
    record.line = row_.line;
    record.error = row_.error;
    record.text = {};
    record.quoted = true;
    // Starting from empty strings gives a key missing from this row an empty field, and the record
    // the header's width.
    values_.assign(names_.size(), std::string());
    // Every key of a row is a column carried through to the output: there
    // is no cell for an object or an array.
    if (record.error.empty() && !row_.nested.empty())
        record.error = "the value of " + inputs::quoted(row_.nested.front()) + " is an object or an array";
    for (auto& [key, value] : row_.cells) {
        const auto at = index_.find(key);
        if (at == index_.end()) {
            // Only the first fault of a row is kept.
            if (record.error.empty())
                record.error = "the key " + inputs::quoted(key) + " is not one of the first row's";
            continue;
        }
        values_[at->second] = std::move(value);
    }
    record.fields.assign(values_.begin(), values_.end());
    return true;
}

PeekedSource::PeekedSource(ByteSource& source) : source_(source) {
    char buffer[4096];
    // Reads on until something other than white space turns up, since blanks or a lone byte-order
    // mark tell nothing about the content. A source of white space alone ends up in head_ whole.
    while (head_.find_first_not_of(" \t\r\n") == std::string::npos || head_ == "\xEF\xBB\xBF") {
        const size_t n = source_.read(buffer, sizeof buffer);
        if (n == 0) break;
        head_.append(buffer, n);
    }
}

// A call never mixes the two sources, so it may return less than `size` with more to come: 10
// bytes in head_ read 4 at a time give 4, 4 and 2, and then the source takes over.
size_t PeekedSource::read(char* buffer, size_t size) {
    if (given_ < head_.size()) {
        const size_t n = std::min(size, head_.size() - given_);
        head_.copy(buffer, n, given_);
        given_ += n;
        return n;
    }
    return source_.read(buffer, size);
}

}  // namespace rarovar::inputs
