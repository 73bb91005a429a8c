#include "inputs/csv.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "inputs/text.h"

namespace rarovar::inputs {

namespace {

// Bytes asked of the source at a time: large reads cost little per row.
constexpr size_t CHUNK = size_t(1) << 18;

// The characters that end an unquoted field, or that a reader of one must
// note: the comma, the line ends and the quote.
struct Stops {
    bool stop[256] = {};
    constexpr Stops() { stop[uint8_t(',')] = stop[uint8_t('\r')] = stop[uint8_t('\n')] = stop[uint8_t('"')] = true; }
};
constexpr Stops STOPS;

// The same stops in eight bytes at once: a set high bit in each byte that
// is a comma, a line end or a quote. Bytes above the first stop may be
// marked wrongly (a borrow runs upward), so only the lowest mark counts,
// which on a little-endian machine is the first stop in memory.
inline uint64_t stops_in(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    constexpr uint64_t ONES = 0x0101010101010101ull, HIGH = 0x8080808080808080ull;
    const auto zero_bytes = [](uint64_t x) { return (x - ONES) & ~x & HIGH; };
    return zero_bytes(w ^ (ONES * ',')) | zero_bytes(w ^ (ONES * '\n')) | zero_bytes(w ^ (ONES * '\r')) |
           zero_bytes(w ^ (ONES * '"'));
}

}  // namespace

CsvReader::CsvReader(std::string_view text, CsvOptions options) : options_(options), text_(text) {}

CsvReader::CsvReader(ByteSource& source, CsvOptions options) : source_(&source), options_(options), eof_(false) {
    // Room for the longest record and a read after it, not cleared: only
    // the bytes read are ever looked at.
    capacity_ = MAX_RECORD + CHUNK;
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    text_ = std::string_view(buffer_.get(), 0);
}

// Keeps the bytes not yet consumed and reads more after them. False at the
// end of the input.
bool CsvReader::refill() {
    if (eof_) return false;
    const size_t keep = text_.size() - pos_;
    if (pos_ > 0 && keep > 0) std::memmove(buffer_.get(), text_.data() + pos_, keep);
    const size_t got = source_->read(buffer_.get() + keep, capacity_ - keep);
    if (got == 0) eof_ = true;
    text_ = std::string_view(buffer_.get(), keep + got);
    pos_ = 0;
    return true;
}

bool CsvReader::next(CsvRecord& record) {
    for (;;) {
        if (!started_) {
            if (text_.size() - pos_ < 3 && refill()) continue;
            if (text_.substr(pos_, 3) == "\xEF\xBB\xBF") pos_ += 3;
            started_ = true;
        }
        // A record that fills the whole buffer is read as if the input
        // ended there; if it did not end by itself, it is cut.
        const bool at_limit = !eof_ && text_.size() - pos_ >= MAX_RECORD;
        const Step step = parse(record, at_limit);
        if (step == Step::RECORD) {
            if (at_limit && record.text.data() + record.text.size() == text_.data() + text_.size())
                cut_long_record(record);
            return true;
        }
        if (step == Step::END && eof_) return false;
        if (step == Step::END) pos_ = text_.size();  // a long run of blanks
        refill();
    }
}

void CsvReader::cut_long_record(CsvRecord& record) {
    record.fields.clear();
    record.unescaped.clear();
    record.text = {};
    record.quoted = false;
    record.error = "a record of more than " + std::to_string(MAX_RECORD) + " bytes";
    // On to the line after the one it was cut in (parse has counted the
    // lines up to the cut, and that one).
    while (refill()) {
        const size_t nl = text_.find('\n');
        if (nl != std::string_view::npos) {
            pos_ = nl + 1;
            return;
        }
        pos_ = text_.size();
    }
}

CsvReader::Step CsvReader::parse(CsvRecord& record, bool at_limit) {
    const char* const s = text_.data();
    const size_t n = text_.size();
    const bool eof = eof_ || at_limit;
    size_t p = pos_;
    long line = line_;
    // Steps over the line end at p (CR LF, LF or CR); false when a CR ends
    // the bytes read so far and what follows it is not yet known.
    const auto line_end = [&]() -> bool {
        if (p < n && s[p] == '\r') {
            if (p + 1 == n && !eof) return false;
            ++p;
        }
        if (p < n && s[p] == '\n') ++p;
        ++line;
        return true;
    };
    const auto done = [&]() {
        pos_ = p;
        line_ = line;
        return Step::RECORD;
    };

    // Blank lines and comments, consumed as they are passed.
    for (;;) {
        size_t q = p;
        while (q < n && is_blank(s[q])) ++q;
        if (q == n) return eof ? (pos_ = q, Step::END) : Step::MORE;
        const bool comment = options_.comments && s[q] == '#';
        if (!comment && s[q] != '\r' && s[q] != '\n') break;
        while (q < n && s[q] != '\r' && s[q] != '\n') ++q;
        if (q == n && !eof) return Step::MORE;
        p = q;
        if (!line_end()) return Step::MORE;
        pos_ = p;
        line_ = line;
    }

    record.fields.clear();
    record.error.clear();
    if (!record.unescaped.empty()) record.unescaped.clear();
    record.quoted = false;
    record.line = line;
    const size_t record_begin = p;
    if (options_.whole_lines) {
        while (p < n && s[p] != '\r' && s[p] != '\n') ++p;
        if (p == n && !eof) return Step::MORE;
        record.text = text_.substr(record_begin, p - record_begin);
        record.fields.push_back(record.text);
        if (!line_end()) return Step::MORE;
        return done();
    }
    for (;;) {
        // One field.
        if (p < n && s[p] == '"') {
            record.quoted = true;
            const size_t open = p++;
            const long open_line = line;
            size_t begin = p;
            std::string* owned = nullptr;
            bool closed = false;
            while (p < n) {
                const char c = s[p];
                if (c == '"') {
                    if (p + 1 == n && !eof) return Step::MORE;
                    if (p + 1 < n && s[p + 1] == '"') {
                        if (owned == nullptr) owned = &record.unescaped.emplace_back(text_.substr(begin, p - begin));
                        else owned->append(text_.substr(begin, p - begin));
                        owned->push_back('"');
                        p += 2;
                        begin = p;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (c == '\n' || (c == '\r' && !(p + 1 < n && s[p + 1] == '\n'))) ++line;
                ++p;
            }
            if (!closed) {
                if (!eof) return Step::MORE;
                // Never closed: the record ends with the line the quote
                // opened on, and keeps its text from the quote as the last
                // field.
                record.error = "a quoted field is not closed";
                p = open;
                line = open_line;
                while (p < n && s[p] != '\r' && s[p] != '\n') ++p;
                record.fields.emplace_back(text_.substr(open, p - open));
                record.text = text_.substr(record_begin, p - record_begin);
                line_end();
                return done();
            }
            if (owned != nullptr) {
                owned->append(text_.substr(begin, p - begin));
                record.fields.emplace_back(*owned);
            } else {
                record.fields.emplace_back(text_.substr(begin, p - begin));
            }
            ++p;  // the closing quote
            if (p == n && !eof) return Step::MORE;
            if (p < n && s[p] != ',' && s[p] != '\r' && s[p] != '\n') {
                // The record ends with this line; the field keeps its text
                // as written, from its opening quote.
                record.error = "text after a closing quote";
                while (p < n && s[p] != '\r' && s[p] != '\n') ++p;
                if (p == n && !eof) return Step::MORE;
                record.fields.back() = text_.substr(open, p - open);
                record.text = text_.substr(record_begin, p - record_begin);
                if (!line_end()) return Step::MORE;
                return done();
            }
        } else {
            const size_t begin = p;
            while (p < n) {
                // Eight bytes at a time to the next stop, then one by one
                // near the end of the bytes read.
                if (std::endian::native == std::endian::little && p + 8 <= n) {
                    const uint64_t stops = stops_in(s + p);
                    if (stops == 0) {
                        p += 8;
                        continue;
                    }
                    p += size_t(std::countr_zero(stops)) / 8;
                } else if (!STOPS.stop[uint8_t(s[p])]) {
                    ++p;
                    continue;
                }
                if (s[p] != '"') break;
                record.quoted = true;  // a quote inside an unquoted field is its own
                ++p;
            }
            if (p == n && !eof) return Step::MORE;
            record.fields.emplace_back(text_.substr(begin, p - begin));
        }
        if (p < n && s[p] == ',') {
            ++p;
            continue;
        }
        record.text = text_.substr(record_begin, p - record_begin);
        if (!line_end()) return Step::MORE;
        return done();
    }
}

void append_csv_field(std::string& out, std::string_view field) {
    bool plain = field.empty() || (!is_blank(field.front()) && !is_blank(field.back()));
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

}  // namespace rarovar::inputs
