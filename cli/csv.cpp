#include "cli/csv.h"

#include <cstdint>

namespace rarovar::cli {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// The characters that end an unquoted field, or that a reader of one must
// note: the comma, the line ends and the quote.
struct Stops {
    bool stop[256] = {};
    constexpr Stops() {
        stop[uint8_t(',')] = stop[uint8_t('\r')] = stop[uint8_t('\n')] = stop[uint8_t('"')] = true;
    }
};
constexpr Stops STOPS;

}  // namespace

CsvReader::CsvReader(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

// Steps over the line end at pos_ (CR LF, LF or CR).
void CsvReader::end_of_line() {
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    ++line_;
}

bool CsvReader::next(CsvRecord& record) {
    record.fields.clear();
    record.error.clear();
    if (!record.unescaped.empty()) record.unescaped.clear();
    record.quoted = false;
    const size_t n = text_.size();
    // Blank lines.
    for (;;) {
        if (pos_ >= n) return false;
        size_t p = pos_;
        while (p < n && blank(text_[p])) ++p;
        if (p < n && text_[p] != '\r' && text_[p] != '\n') break;
        pos_ = p;
        if (pos_ >= n) return false;
        end_of_line();
    }
    record.line = line_;
    const size_t record_begin = pos_;
    for (;;) {
        // One field.
        if (pos_ < n && text_[pos_] == '"') {
            record.quoted = true;
            const size_t open = pos_++;
            const long open_line = line_;
            size_t begin = pos_;
            std::string* owned = nullptr;
            bool closed = false;
            while (pos_ < n) {
                const char c = text_[pos_];
                if (c == '"') {
                    if (pos_ + 1 < n && text_[pos_ + 1] == '"') {
                        if (owned == nullptr) owned = &record.unescaped.emplace_back(text_.substr(begin, pos_ - begin));
                        else owned->append(text_.substr(begin, pos_ - begin));
                        owned->push_back('"');
                        pos_ += 2;
                        begin = pos_;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (c == '\n' || (c == '\r' && !(pos_ + 1 < n && text_[pos_ + 1] == '\n'))) ++line_;
                ++pos_;
            }
            if (!closed) {
                // Never closed: the record ends with the line the quote
                // opened on.
                record.error = "a quoted field is not closed";
                // Its text, from the quote to the end of that line, is kept
                // as the last field.
                pos_ = open;
                line_ = open_line;
                while (pos_ < n && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
                record.fields.emplace_back(text_.substr(open, pos_ - open));
                record.text = text_.substr(record_begin, pos_ - record_begin);
                end_of_line();
                return true;
            }
            if (owned != nullptr) {
                owned->append(text_.substr(begin, pos_ - begin));
                record.fields.emplace_back(*owned);
            } else {
                record.fields.emplace_back(text_.substr(begin, pos_ - begin));
            }
            ++pos_;  // the closing quote
            if (pos_ < n && text_[pos_] != ',' && text_[pos_] != '\r' && text_[pos_] != '\n') {
                // The record ends with this line; the field keeps its text
                // as written, from its opening quote.
                record.error = "text after a closing quote";
                while (pos_ < n && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
                record.fields.back() = text_.substr(open, pos_ - open);
                record.text = text_.substr(record_begin, pos_ - record_begin);
                end_of_line();
                return true;
            }
        } else {
            const size_t begin = pos_;
            for (; pos_ < n; ++pos_) {
                const char c = text_[pos_];
                if (!STOPS.stop[uint8_t(c)]) continue;
                if (c != '"') break;
                record.quoted = true;  // a quote inside an unquoted field is its own
            }
            record.fields.emplace_back(text_.substr(begin, pos_ - begin));
        }
        if (pos_ < n && text_[pos_] == ',') {
            ++pos_;
            continue;
        }
        record.text = text_.substr(record_begin, pos_ - record_begin);
        end_of_line();
        return true;
    }
}

void append_csv_field(std::string& out, std::string_view field) {
    bool plain = field.empty() || (!blank(field.front()) && !blank(field.back()));
    for (char c : field) plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
    if (plain) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace rarovar::cli
