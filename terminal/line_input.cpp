// Keyboard line input with echo, and the formatted read of a line under an
// A item.
#include "terminal/line_input.h"

#include "runtime/format_items.h"
#include "runtime/report.h"
#include "terminal/backend.h"
#include "terminal/screen.h"

namespace rarovar {

namespace {

constexpr int16_t MAX_LINE = 126;
constexpr char END_OF_FILE = 0x1A;
constexpr int BEL = 0x07;
constexpr int CAN = 0x18;
constexpr int ESC = 0x1B;
constexpr uint16_t LOC_READ_ENDFILE = 0x0401;

// The C1 controls that begin something longer, and the string terminator.
constexpr int SS3 = 0x8F;
constexpr int DCS = 0x90;
constexpr int SOS = 0x98;
constexpr int CSI = 0x9B;
constexpr int ST = 0x9C;
constexpr int OSC = 0x9D;
constexpr int PM = 0x9E;
constexpr int APC = 0x9F;

bool printable(int b) { return b >= 0x20 && b <= 0x7E; }

// Which keyboard bytes count as typed. The line holds only ASCII: escape
// sequences, control strings, C1 controls and UTF-8 characters are taken
// out whole, so that nothing of a pasted sequence is echoed or stored.
//
// - CSI is ESC "[" parameter and intermediate bytes and one final byte;
//   SS3 is ESC "O" and one byte. A control byte inside one ends it and
//   counts as typed, so that Enter is never swallowed by a broken one.
// - A control string (DCS, SOS, OSC, PM, APC: ESC "P", "X", "]", "^", "_")
//   runs up to BEL or ST (ESC "\"). It can hold anything but CR, LF, CAN
//   and Ctrl-Z, which end it and count as typed (as on a terminal, CAN and
//   SUB cancel a sequence), so a string left open ends with its line. An
//   ESC that does not begin ST ends the string and begins a sequence.
// - Any other escape sequence is ESC, intermediate bytes 20h to 2Fh and one
//   final byte 30h to 7Eh: an Alt key (Alt+5 is ESC "5") or a sequence
//   that sets a character set (ESC "(" "B"). A control byte (DEL among
//   them) ends it and counts as typed, as inside CSI; so ESC before Enter
//   is a lone ESC.
// - A byte 80h to 9Fh is a C1 control, the 8-bit form of ESC and a byte
//   40h to 5Fh, unless it continues a UTF-8 character; the UTF-8 forms
//   C2 80 to C2 9F of these controls count as them too. Every other UTF-8
//   character, complete or broken, and every byte that fits none of this,
//   is dropped.
class KeyFilter {
public:
    // False when b belongs to something that is dropped.
    bool typed(int b);

private:
    enum class State { TEXT, ESCAPE, ESCAPE_INTERMEDIATE, CONTROL_SEQUENCE, SINGLE_SHIFT, STRING, STRING_ESCAPE };
    static constexpr int NOT_CONTINUED = -1;
    static constexpr int CONSUMED = 0;
    int continue_utf8(int b);
    void begin_utf8(int b);
    bool begin_c1(int c1);

    State state_ = State::TEXT;
    int utf8_left_ = 0;    // continuation bytes still to come
    int utf8_low_ = 0x80;  // the range the next one must lie in
    int utf8_high_ = 0xBF;
    bool utf8_c1_ = false;  // begun with C2, the lead byte of U+0080 to U+00BF
};

// b as the next byte of a UTF-8 character begun before: NOT_CONTINUED when
// it cannot be (the character is broken off and dropped), the C1 control
// when the character completes as one, CONSUMED otherwise.
int KeyFilter::continue_utf8(int b) {
    if (utf8_left_ == 0) return NOT_CONTINUED;
    if (b < utf8_low_ || b > utf8_high_) {
        utf8_left_ = 0;
        return NOT_CONTINUED;
    }
    utf8_low_ = 0x80;
    utf8_high_ = 0xBF;
    if (--utf8_left_ == 0 && utf8_c1_ && b <= 0x9F) return b;
    return CONSUMED;
}

// Begins a character when b is a UTF-8 lead byte. The range of the second
// byte leaves out overlong forms, surrogates and code points past 10FFFF.
void KeyFilter::begin_utf8(int b) {
    utf8_left_ = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
    utf8_low_ = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    utf8_high_ = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    utf8_c1_ = b == 0xC2;
}

// Begins what a C1 control introduces; false for the controls that stand
// alone (ST among them).
bool KeyFilter::begin_c1(int c1) {
    switch (c1) {
    case CSI: state_ = State::CONTROL_SEQUENCE; return true;
    case SS3: state_ = State::SINGLE_SHIFT; return true;
    case DCS:
    case SOS:
    case OSC:
    case PM:
    case APC: state_ = State::STRING; return true;
    default: return false;
    }
}

bool KeyFilter::typed(int b) {
    // A byte that ends a sequence without belonging to it is looked at again.
    for (;;) {
        switch (state_) {
        case State::TEXT: {
            int u = continue_utf8(b);
            if (u == CONSUMED) return false;
            if (u == NOT_CONTINUED) {
                if (b == ESC) {
                    state_ = State::ESCAPE;
                    return false;
                }
                if (b < 0x80) return true;
                u = b;
            }
            if (u <= 0x9F) begin_c1(u);
            else begin_utf8(u);
            return false;
        }
        case State::ESCAPE:
            if (b >= 0x40 && b <= 0x5F && begin_c1(b + 0x40)) return false;
            [[fallthrough]];
        case State::ESCAPE_INTERMEDIATE:
            if (b >= 0x20 && b <= 0x2F) {
                state_ = State::ESCAPE_INTERMEDIATE;
                return false;
            }
            state_ = State::TEXT;
            if (b >= 0x30 && b <= 0x7E) return false;
            continue;
        case State::CONTROL_SEQUENCE:
            if (b >= 0x20 && b <= 0x3F) return false;
            state_ = State::TEXT;
            if (b >= 0x40 && b <= 0x7E) return false;
            continue;
        case State::SINGLE_SHIFT:
            state_ = State::TEXT;
            if (printable(b)) return false;
            continue;
        case State::STRING: {
            int u = continue_utf8(b);
            if (u == CONSUMED) return false;
            if (u == NOT_CONTINUED) {
                if (b == BEL) {
                    state_ = State::TEXT;
                    return false;
                }
                if (b == ESC) {
                    state_ = State::STRING_ESCAPE;
                    return false;
                }
                if (b == '\r' || b == '\n' || b == CAN || b == END_OF_FILE) {
                    state_ = State::TEXT;
                    continue;
                }
                u = b;
            }
            if (u == ST) state_ = State::TEXT;
            else begin_utf8(u);
            return false;
        }
        case State::STRING_ESCAPE:
            if (b == '\\') {
                state_ = State::TEXT;
                return false;
            }
            state_ = State::ESCAPE;
            continue;
        }
    }
}

}  // namespace

int16_t read_line(char* line, int16_t capacity) {
    backend().flush();
    backend().line_starting();
    const int16_t limit = capacity < 0 ? 0 : capacity > MAX_LINE ? MAX_LINE : capacity;
    const int16_t row = cursor_row();
    int16_t n = 0;
    KeyFilter keys;
    // A line ended by CR LF (a file written on another system, piped in) is
    // one line, not a line and an empty one: the LF right after a CR that
    // ended the previous line is dropped.
    bool line_start = true;
    for (;;) {
        const int b = backend().read_byte();
        if (line_start) {
            line_start = false;
            const bool after_cr = backend().line_ended_by_cr;
            backend().line_ended_by_cr = false;
            if (after_cr && b == '\n') continue;
        }
        if (b >= 0 && !keys.typed(b)) continue;
        if (b < 0) {
            // The end of input stands for a typed end-of-file character; there
            // is always room for it.
            if (n == limit && n > 0) --n;
            if (n < limit) line[n++] = END_OF_FILE;
            return n;
        }
        if (b == '\r' || b == '\n') {
            backend().line_ended_by_cr = b == '\r';
            tty_put('\r');
            tty_put('\n');
            return n;
        }
        if (b == 0x08 || b == 0x7F) {
            if (n == 0) continue;
            if (line[--n] == END_OF_FILE) continue;  // it was never echoed
            const int16_t col = static_cast<int16_t>(cursor_column() - 1);
            set_cursor(col, row);
            tty_put(' ');
            set_cursor(col, row);
            continue;
        }
        if (b == END_OF_FILE) {
            // Kept in the line, not echoed: the report it leads to starts on a
            // fresh line anyway.
            if (n < limit) line[n++] = END_OF_FILE;
            continue;
        }
        // The echo of a character in column 79 would wrap to the next row, so
        // the last accepted character stands in column 78.
        if (printable(b) && n < limit && cursor_column() < SCREEN_COLS - 1) {
            line[n++] = static_cast<char>(b);
            tty_put(static_cast<int16_t>(b));
        }
        // Every other byte is dropped.
    }
}

void read_formatted(std::string_view format, CharValue& target) {
    static char line[MAX_LINE + 1];
    const int16_t n = read_line(line, MAX_LINE);
    for (int16_t i = 0; i < n; ++i)
        if (line[i] == END_OF_FILE) runtime_error_stop(205, LOC_READ_ENDFILE, 1);

    // nX items skip characters of the record; the first A item takes what
    // follows. A format with no A item reads and discards the line.
    FormatReader reader(format);
    int16_t pos = 0;
    for (;;) {
        const FormatItem item = reader.next();
        if (item.kind == FormatItem::SKIP) {
            pos = static_cast<int16_t>(pos + item.count);
            continue;
        }
        if (item.kind != FormatItem::ALPHA) return;
        const int16_t width = item.width == 0 ? target.capacity() : item.width;
        int16_t taken = 0;
        while (taken < width && taken < target.capacity() && pos + taken < n) {
            target.store(static_cast<int16_t>(taken + 1), line[pos + taken]);
            ++taken;
        }
        target.set_length(taken);
        return;
    }
}

}  // namespace rarovar
