/*
 * Escapes, checks and measures text that may hold bytes that are not valid UTF-8. Most functions
 * walk the text with utf8_length, taking a whole sequence where it is valid and a single byte
 * where it returns 0, so that they move forward on any input. shown escapes what cannot be
 * displayed, quoted shortens and wraps its result for messages, and valid_utf8 escapes invalid
 * bytes alone. find_control scans the bytes directly, and display_width looks code points up in
 * sorted range tables.
 */
#include "inputs/text.h"

#include <algorithm>
#include <cstdint>

namespace rarovar::inputs {

namespace {

// Both ends belong to the range.
struct CodeRange {
    uint32_t first, last;
};

#include "inputs/display_width.inc"

// The ranges must be sorted and must not overlap, as only the last one starting at or before cp is
// tested. With 10-20 and 30-40, cp 25 picks 10-20 and fails on its end.
bool in_ranges(const CodeRange* begin, const CodeRange* end, uint32_t cp) {
    const CodeRange* r = std::upper_bound(begin, end, cp, [](uint32_t c, const CodeRange& x) { return c < x.first; });
    return r != begin && cp <= (r - 1)->last;
}

// The length of the valid UTF-8 sequence at s[i], or 0 when the byte there
// does not start one (overlong forms, surrogates and values above U+10FFFF
// are not valid).
size_t utf8_length(std::string_view s, size_t i, uint32_t& code_point) {
    // The caller must pass an i inside the text, as the first byte is read unchecked.
    const auto b = [&](size_t k) { return uint8_t(s[i + k]); };
    const uint8_t c = b(0);
    code_point = c;
    if (c < 0x80) return 1;
    size_t n = 0;
    uint32_t cp = 0;
    // C0 and C1 could only start overlong forms, and F5 and up only values above U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
        // 0xE9.
        cp = cp << 6 | (b(k) & 0x3F);
    }
    // Two-byte forms need no test for overlength, since C2 80 already gives 0x80.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    code_point = cp;
    return n;
}

size_t utf8_length(std::string_view s, size_t i) {
    uint32_t cp = 0;
    return utf8_length(s, i, cp);
}

void append_hex(std::string& out, uint8_t c) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    const char escaped[4] = {'\\', 'x', HEX[c >> 4], HEX[c & 15]};
    out.append(escaped, 4);
}

}  // namespace

std::string shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = uint8_t(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            // Doubling the backslash keeps a typed \n apart from an escaped newline.
            if (c == '\\') out.push_back('\\');
            out.push_back(char(c));
            ++i;
            continue;
        }
        switch (c) {
        case 0:
            out.append("\\0", 2);
            ++i;
            continue;
        case '\t':
            out.append("\\t", 2);
            ++i;
            continue;
        case '\r':
            out.append("\\r", 2);
            ++i;
            continue;
        case '\n':
            out.append("\\n", 2);
            ++i;
            continue;
        default: break;
        }
        // The bytes below 0x80 that get here are control bytes or DEL. utf8_length would accept
        // them as valid, so they are given 0 to be escaped.
        const size_t n = c >= 0x80 ? utf8_length(text, i) : 0;
        // U+0080 to U+009F (C2 80 to C2 9F) are control characters, and the
        // byte-order mark U+FEFF shows nothing.
        const bool invisible =
            (n == 2 && c == 0xC2 && uint8_t(text[i + 1]) < 0xA0) || (n == 3 && text.substr(i, 3) == "\xEF\xBB\xBF");
        if (n == 0 || invisible) {
            const size_t k = n == 0 ? 1 : n;
            for (size_t j = 0; j < k; ++j) append_hex(out, uint8_t(text[i + j]));
            i += k;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string quoted(std::string_view text) {
    // The first QUOTED_CHARACTERS characters, a byte that is not part of
    // valid UTF-8 counting as one.
    size_t end = 0;
    // The cut falls between characters and is made before escaping, so neither a sequence nor an
    // escape is split.
    for (size_t k = 0; k < QUOTED_CHARACTERS && end < text.size(); ++k)
        end += std::max<size_t>(1, utf8_length(text, end));
    std::string out(1, '\'');
    out += shown(text.substr(0, end));
    out.push_back('\'');
    if (end < text.size()) {
        out.append("... (");
        out.append(std::to_string(text.size()));
        out.append(" bytes)");
    }
    return out;
}

size_t find_control(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // The subtraction wraps for bytes below 0x20, so 0x1F becomes 0xFF and fails the
        // comparison along with 0x7F and above.
        const uint8_t c = uint8_t(text[i]);
        // Printable ASCII, the common case, in one comparison.
        if (uint8_t(c - 0x20) < 0x5F) continue;
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return i;
        // C2 is never a continuation byte, so this test cannot match inside another valid
        // sequence.
        if (c == 0xC2 && i + 1 < text.size() && uint8_t(text[i + 1]) >= 0x80 && uint8_t(text[i + 1]) < 0xA0) return i;
    }
    return std::string_view::npos;
}

// An empty result means that no control character was found.
std::string control_fault(std::string_view text) {
    const size_t at = find_control(text);
    if (at == std::string_view::npos) return "";
    // Only the two-byte test in find_control returns the position of a C2.
    const size_t n = uint8_t(text[at]) == 0xC2 ? 2 : 1;
    return quoted(text) + " holds a control character (" + shown(text.substr(at, n)) + ")";
}

size_t display_width(std::string_view text) {
    size_t width = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t n = utf8_length(text, i, cp);
        if (n == 0) {
            ++width;
            ++i;
            continue;
        }
        i += n;
        // Zero width is tested first, so it wins for a code point that is in both tables.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || in_ranges(std::begin(ZERO_WIDTH), std::end(ZERO_WIDTH), cp))
            continue;
        width += in_ranges(std::begin(DOUBLE_WIDTH), std::end(DOUBLE_WIDTH), cp) ? 2 : 1;
    }
    return width;
}

// Control characters and backslashes pass unchanged, unlike in shown.
std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8_length(text, i);
        if (n == 0) {
            // Only this byte is escaped and the next is judged afresh: E2 82 followed by A becomes
            // \xE2\x82A.
            append_hex(out, uint8_t(text[i]));
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace rarovar::inputs
