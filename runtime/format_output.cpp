// write_formatted: records, carriage control and the I, F and E fields.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/console_device.h"
#include "runtime/digits.h"
#include "runtime/format.h"
#include "runtime/format_items.h"

namespace rarovar {

namespace {

// One record being written: the first character produced is its carriage
// control character and is acted on, not shown.
class Record {
public:
    void put(char c) {
        if (!started_) {
            started_ = true;
            carriage_control(c);
            return;
        }
        console_put(static_cast<uint8_t>(c));
    }
    void put_repeated(char c, int n) {
        for (int i = 0; i < n; ++i) put(c);
    }
    void put_text(const char* s, int n) {
        for (int i = 0; i < n; ++i) put(s[i]);
    }
    void end() {
        console_put('\r');
        console_put('\n');
        started_ = false;
    }

private:
    static void carriage_control(char c) {
        if (c == '0') {
            console_put('\r');
            console_put('\n');
        } else if (c == '-') {
            for (int i = 0; i < 2; ++i) {
                console_put('\r');
                console_put('\n');
            }
        } else if (c == '1') {
            console_put(0x0C);
        }
    }
    bool started_ = false;
};

// A text right-justified in a field of w columns, or w asterisks when it
// does not fit.
void put_justified(Record& rec, const char* text, int len, int w) {
    if (len > w) {
        rec.put_repeated('*', w);
        return;
    }
    rec.put_repeated(' ', w - len);
    rec.put_text(text, len);
}

// Iw.
void put_integer(Record& rec, int value, int w) {
    char text[12];
    put_justified(rec, text, detail::decimal_text(value, text), w);
}

// The exact decimal digits of |x| (finite): every float has a terminating
// expansion of at most 39 integer and 149 fraction digits, so printing 150
// fraction digits involves no rounding. The integer part has no leading
// zeros and is empty when it is 0.
constexpr int EXACT_FRACTION = 150;
struct Decimal {
    char digits[48 + EXACT_FRACTION];  // integer digits, then EXACT_FRACTION fraction digits
    int int_len;
    char fraction(int i) const { return i < EXACT_FRACTION ? digits[int_len + i] : '0'; }
};

void exact_decimal(float x, Decimal& out) {
    char buf[sizeof out.digits + 8];
    std::snprintf(buf, sizeof buf, "%.*f", EXACT_FRACTION, std::fabs(static_cast<double>(x)));
    const char* point = std::strchr(buf, '.');
    const char* first = buf;
    while (first < point && *first == '0') ++first;
    out.int_len = static_cast<int>(point - first);
    std::memcpy(out.digits, first, out.int_len);
    std::memcpy(out.digits + out.int_len, point + 1, EXACT_FRACTION);
}

// Adds one unit in the last place of digits[0..n); true when the carry runs
// out of the front (all nines).
bool increment(char* digits, int n) {
    for (int i = n - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

constexpr int MAX_FIELD = FormatReader::MAX_NUMBER;

// Fw.d: rounded to d decimals halves away from zero, "-" for any negative
// value, no digit before the point when the integer part is 0.
void put_real(Record& rec, float x, int w, int d) {
    if (std::isnan(x)) {
        rec.put_repeated('?', w);
        return;
    }
    if (std::isinf(x)) {
        rec.put_repeated(x > 0 ? '+' : '-', w);
        return;
    }
    static Decimal dec;
    exact_decimal(x, dec);
    // Integer digits and d fraction digits in one string, with a spare place
    // in front for a carry out of the rounding.
    static char digits[1 + 48 + MAX_FIELD];
    int n = 1;
    digits[0] = '0';
    std::memcpy(digits + n, dec.digits, dec.int_len);
    n += dec.int_len;
    for (int i = 0; i < d; ++i) digits[n++] = dec.fraction(i);
    if (dec.fraction(d) >= '5') increment(digits, n);

    static char text[2 + 48 + MAX_FIELD];
    int len = 0;
    if (x < 0) text[len++] = '-';
    const int int_end = n - d;
    int first = 0;
    while (first < int_end && digits[first] == '0') ++first;
    for (int i = first; i < int_end; ++i) text[len++] = digits[i];
    text[len++] = '.';
    for (int i = int_end; i < n; ++i) text[len++] = digits[i];
    put_justified(rec, text, len, w);
}

// Ew.d: [-].ddd right-justified in w - 5 columns, "E", and the exponent in
// 4 columns; the value is 0.ddd times ten to the exponent.
void put_exponent(Record& rec, float x, int w, int d) {
    if (w < 5 || std::isnan(x) || std::isinf(x)) {
        rec.put_repeated(w < 5 ? '*' : std::isnan(x) ? '?' : x > 0 ? '+' : '-', w);
        return;
    }
    static Decimal dec;
    exact_decimal(x, dec);
    const int total = dec.int_len + EXACT_FRACTION;
    int first = 0;
    while (first < total && dec.digits[first] == '0') ++first;
    int exponent = 0;
    static char mantissa[MAX_FIELD + 1];
    if (first == total) {
        std::memset(mantissa, '0', d);
    } else {
        exponent = dec.int_len - first;
        for (int i = 0; i < d; ++i) mantissa[i] = first + i < total ? dec.digits[first + i] : '0';
        const char next = first + d < total ? dec.digits[first + d] : '0';
        if (next >= '5' && increment(mantissa, d)) {
            // .999.. rounded up is .100.. with the next exponent.
            if (d > 0) mantissa[0] = '1';
            ++exponent;
        }
    }
    static char text[2 + MAX_FIELD];
    int len = 0;
    if (x < 0) text[len++] = '-';
    text[len++] = '.';
    std::memcpy(text + len, mantissa, d);
    len += d;
    put_justified(rec, text, len, w - 5);
    rec.put('E');
    put_integer(rec, exponent, 4);
}

// A value for an I field given as a real, or for an F or E field given as
// an integer, is converted; a real that does not truncate to a 16-bit
// integer fills the I field with asterisks.
void put_value(Record& rec, const FormatItem& item, const FormatValue& v) {
    const float real = v.is_real() ? v.real() : static_cast<float>(v.integer());
    switch (item.kind) {
    case FormatItem::INTEGER:
        if (v.is_real() && !(real > -32769.0f && real < 32768.0f)) rec.put_repeated('*', item.width);
        else put_integer(rec, v.is_real() ? static_cast<int>(real) : v.integer(), item.width);
        break;
    case FormatItem::REAL: put_real(rec, real, item.width, item.decimals); break;
    default: put_exponent(rec, real, item.width, item.decimals); break;
    }
}

void put_literal(Record& rec, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        rec.put(text[i]);
        if (text[i] == '\'') ++i;  // a doubled quote stands for one
    }
}

}  // namespace

void write_formatted(std::string_view format, std::initializer_list<FormatValue> values) {
    FormatReader reader(format);
    Record rec;
    const FormatValue* next_value = values.begin();
    for (;;) {
        const FormatItem item = reader.next();
        switch (item.kind) {
        case FormatItem::LITERAL: put_literal(rec, item.text); break;
        case FormatItem::HOLLERITH: rec.put_text(item.text.data(), static_cast<int>(item.text.size())); break;
        case FormatItem::SKIP: rec.put_repeated(' ', item.count); break;
        case FormatItem::SLASH: rec.end(); break;
        case FormatItem::INTEGER:
        case FormatItem::REAL:
        case FormatItem::EXPONENT:
        case FormatItem::ALPHA:
            for (int r = 0; r < item.count; ++r) {
                // No character values are written: an A item always finds its
                // value missing.
                if (item.kind == FormatItem::ALPHA || next_value == values.end()) {
                    rec.end();
                    return;
                }
                put_value(rec, item, *next_value++);
            }
            break;
        case FormatItem::CLOSE: rec.end(); return;
        case FormatItem::CLOSE_OPEN: return;
        }
    }
}

}  // namespace rarovar
