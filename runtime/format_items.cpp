// The format text reader: "(" items ")" or "(" items "$", commas between
// items, "/" standing by itself, blanks ignored outside literals and H texts.
#include "runtime/format_items.h"

namespace rarovar {

FormatReader::FormatReader(std::string_view format) : text_(format) {
    if (peek() == '(') ++pos_;
}

char FormatReader::peek() {
    while (!at_end() && text_[pos_] == ' ') ++pos_;
    return at_end() ? '\0' : text_[pos_];
}

// Decimal digits, blanks between them ignored; false when there is none.
bool FormatReader::number(int16_t& value) {
    char c = peek();
    if (c < '0' || c > '9') return false;
    int v = 0;
    while (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        if (v > MAX_NUMBER) v = MAX_NUMBER;
        ++pos_;
        c = peek();
    }
    value = static_cast<int16_t>(v);
    return true;
}

FormatItem FormatReader::next() {
    FormatItem item;
    if (closed_) {
        item.kind = close_kind_;
        return item;
    }
    while (peek() == ',') ++pos_;
    char c = peek();
    int16_t n = 1;
    const bool counted = number(n);
    if (counted) c = peek();
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

    switch (c) {
    case '\'': {
        if (counted) break;
        const size_t start = ++pos_;
        while (!at_end()) {
            if (text_[pos_] == '\'') {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    pos_ += 2;
                    continue;
                }
                break;
            }
            ++pos_;
        }
        item.kind = FormatItem::LITERAL;
        item.text = text_.substr(start, pos_ - start);
        if (!at_end()) ++pos_;  // the closing quote
        return item;
    }
    case 'H': {
        if (!counted) break;
        const size_t start = ++pos_;
        const size_t len = start + n <= text_.size() ? n : text_.size() - start;
        pos_ = start + len;
        item.kind = FormatItem::HOLLERITH;
        item.text = text_.substr(start, len);
        return item;
    }
    case 'X':
        ++pos_;
        item.kind = FormatItem::SKIP;
        item.count = n;
        return item;
    case '/':
        if (counted) break;
        ++pos_;
        item.kind = FormatItem::SLASH;
        return item;
    case 'I':
    case 'F':
    case 'E':
    case 'A': {
        ++pos_;
        item.kind = c == 'I'   ? FormatItem::INTEGER
                    : c == 'F' ? FormatItem::REAL
                    : c == 'E' ? FormatItem::EXPONENT
                               : FormatItem::ALPHA;
        item.count = n;
        const bool has_width = number(item.width);
        if (!has_width && c != 'A') break;  // Iw, Fw.d and Ew.d need their width
        if (peek() == '.') {
            ++pos_;
            number(item.decimals);
        }
        return item;
    }
    case '$':
        if (counted) break;
        closed_ = true;
        close_kind_ = FormatItem::CLOSE_OPEN;
        item.kind = FormatItem::CLOSE_OPEN;
        return item;
    default: break;
    }
    // ")", the end of the text, or something no item begins with: the format
    // ends here as if closed by ")".
    closed_ = true;
    close_kind_ = FormatItem::CLOSE;
    item.kind = FormatItem::CLOSE;
    return item;
}

}  // namespace rarovar
