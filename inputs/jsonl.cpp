/*
 * Turns each line of JSON Lines into a row of text cells. JsonlReader takes whole lines from a
 * CsvReader and hands each to parse_jsonl_line, which runs one Parser across it from left to
 * right. Scalars become cells, while a key whose value is an object or an array is only listed in
 * `nested`. The first fault ends the parsing of that line and becomes the row's error, and the
 * reader can go on to the next line.
 */
#include "inputs/jsonl.h"

#include <algorithm>
#include <cstdint>

#include "inputs/text.h"

namespace rarovar::inputs {

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | cp >> 6));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | cp >> 12));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | cp >> 18));
        out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// A reader of one flat object; each step sets `error` and returns false on
// the first fault.
class Parser {
public:
    explicit Parser(std::string_view text) : t_(text) {}

    // `row` must come in without cells or nested keys, since a repeated key is found by looking
    // there. {"a":1,"b":[2]} gives the cell a = "1" and the nested key b. A fault can leave the
    // members read so far in the row, for the caller to clear.
    bool object(JsonlRow& row) {
        skip();
        if (!take('{')) return fail("not a JSON object");
        skip();
        if (take('}')) return end();
        for (;;) {
            // New on every pass, because string() appends to what it is given and a null leaves
            // `value` as it was.
            std::string key, value;
            skip();
            if (!string(key)) return false;
            skip();
            if (!take(':')) return fail("no ':' after the key " + quoted(key));
            skip();
            // A copy for the message below, as `key` has been moved into the row by then.
            const std::string last = key;
            for (const auto& [k, v] : row.cells)
                if (k == key) return fail("the key " + quoted(key) + " is given twice");
            if (std::find(row.nested.begin(), row.nested.end(), key) != row.nested.end())
                return fail("the key " + quoted(key) + " is given twice");
            if (p_ < t_.size() && (t_[p_] == '{' || t_[p_] == '[')) {
                if (!nested()) return false;
                row.nested.push_back(std::move(key));
            } else {
                if (!scalar(value)) return false;
                row.cells.emplace_back(std::move(key), std::move(value));
            }
            skip();
            if (take('}')) return end();
            // After a comma the loop asks for another key, so {"a":1,} is refused.
            if (!take(',')) return fail("no ',' or '}' after the value of " + quoted(last));
        }
    }
    std::string error;

private:
    bool fail(std::string reason) {
        error = std::move(reason);
        return false;
    }
    void skip() {
        while (p_ < t_.size() && is_json_space(t_[p_])) ++p_;
    }
    bool take(char c) {
        if (p_ < t_.size() && t_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // Only white space may follow the closing brace, so a second object on the same line is a
    // fault.
    bool end() {
        skip();
        return p_ == t_.size() || fail("text after the object");
    }
    bool hex4(uint32_t& v) {
        if (p_ + 4 > t_.size()) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = t_[p_++];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0) return false;
            v = v << 4 | uint32_t(d);
        }
        return true;
    }
    // Appends the decoded string to `out` and leaves p_ after the closing quote. Keys, string
    // values and the strings inside nested values all come through here.
    bool string(std::string& out) {
        if (!take('"')) return fail("a key must be a string in double quotes");
        for (;;) {
            if (p_ >= t_.size()) return fail("a string is not closed");
            const char c = t_[p_++];
            if (c == '"') return true;
            // Without the cast, bytes of UTF-8 from 0x80 up would be negative where char is
            // signed, and would be refused as control bytes.
            if (static_cast<unsigned char>(c) < 0x20) return fail("a control byte in a string");
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (p_ >= t_.size()) return fail("a string is not closed");
            const char e = t_[p_++];
            switch (e) {
            case '"':
            case '\\':
            case '/': out.push_back(e); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                uint32_t cp = 0;
                if (!hex4(cp)) return fail("a \\u escape without four hexadecimal digits");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    uint32_t low = 0;
                    if (!(take('\\') && take('u') && hex4(low) && low >= 0xDC00 && low <= 0xDFFF))
                        return fail("a \\u escape of half a character");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    // A low half is valid only straight after a high one, where the branch above
                    // has already taken it.
                    return fail("a \\u escape of half a character");
                }
                append_utf8(out, cp);
                break;
            }
            default: return fail("an unknown escape \\" + shown(std::string_view(&e, 1)));
            }
        }
    }
    // An object or an array, read through to its end: its brackets
    // matched (strings in it read as strings, so a bracket in one counts
    // for nothing), to a depth of 64.
    bool nested() {
        std::string open;  // the closing brackets awaited, innermost last
        // The test comes last because `open` starts empty: the caller has seen an opening bracket
        // at p_, so the first pass pushes one.
        do {
            if (p_ >= t_.size()) return fail("an object or an array is not closed");
            const char c = t_[p_];
            if (c == '"') {
                // Decoded only to find where the string ends, past any escaped quote.
                std::string unused;
                if (!string(unused)) return false;
                continue;
            }
            ++p_;
            if (c == '{' || c == '[') {
                if (open.size() == 64) return fail("an object or an array nested more than 64 deep");
                open.push_back(c == '{' ? '}' : ']');
            } else if (c == '}' || c == ']') {
                // back() has an element here, as the loop ends as soon as the last bracket is
                // closed.
                if (c != open.back()) return fail("an object or an array is not closed");
                open.pop_back();
            }
        } while (!open.empty());
        return true;
    }
    // Takes a quoted string, or a bare word up to white space, a comma or a closing brace. A bare
    // 1.50 stays "1.50".
    bool scalar(std::string& out) {
        if (p_ < t_.size() && t_[p_] == '"') return string(out);
        const size_t b = p_;
        while (p_ < t_.size() && !is_json_space(t_[p_]) && t_[p_] != ',' && t_[p_] != '}') ++p_;
        const std::string_view word = t_.substr(b, p_ - b);
        if (word.empty()) return fail("a key without a value");
        // `out` stays empty, so null and "" give the same cell.
        if (word == "null") return true;
        // Numbers, true and false as written; the number rule decides later.
        out.assign(word);
        return true;
    }

    std::string_view t_;
    size_t p_ = 0;
};

}  // namespace

// Starts by emptying the row, so that one row can be used for line after line. row.line is left to
// the caller.
void parse_jsonl_line(std::string_view text, JsonlRow& row) {
    row.cells.clear();
    row.nested.clear();
    row.error.clear();
    Parser parser(text);
    if (!parser.object(row)) {
        // A row with an error keeps no cells, so a half-read object cannot pass for a short one.
        row.cells.clear();
        row.nested.clear();
        row.error = parser.error;
    }
}

JsonlReader::JsonlReader(ByteSource& source) : lines_(source, CsvOptions{.whole_lines = true}) {}
JsonlReader::JsonlReader(std::string_view text) : lines_(text, CsvOptions{.whole_lines = true}) {}

// False means only that the input has ended. A line that could not be read still returns true,
// with row.error set.
bool JsonlReader::next(JsonlRow& row) {
    if (!lines_.next(record_)) return false;
    row.line = record_.line;
    if (!record_.error.empty()) {
        row.cells.clear();
        row.nested.clear();
        row.error = record_.error;
        return true;
    }
    parse_jsonl_line(record_.text, row);
    return true;
}

bool looks_like_jsonl(std::string_view start) {
    // The byte-order mark is not JSON white space, so left in place it would make the loop answer
    // false at once.
    if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
    for (char c : start) {
        if (is_json_space(c)) continue;
        return c == '{';
    }
    return false;
}

}  // namespace rarovar::inputs
