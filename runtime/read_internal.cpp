// The conversion of a character value to a real under an F item.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/format.h"
#include "runtime/format_items.h"
#include "runtime/report.h"

namespace rarovar {

namespace {

constexpr uint16_t LOC_CONVERSION_UNDERFLOW = 0x0402;
constexpr int MAX_EXPONENT = 32767;

// The characters of one input field, read as the F item reads them.
struct Field {
    bool negative = false;
    // The significant digits of the number, leading zeros dropped.
    char digits[FormatReader::MAX_NUMBER + 1];
    int count = 0;
    int fraction_digits = 0;  // digits after an explicit point
    bool has_point = false;
    int exponent = 0;  // held at MAX_EXPONENT + 1 once out of range
};

enum class Parse { OK, FAILED };

bool is_digit(char c) { return c >= '0' && c <= '9'; }

Parse parse_field(const CharValue& source, int first, int width, Field& f) {
    enum { MANTISSA, EXPONENT_START, EXPONENT_DIGITS } phase = MANTISSA;
    bool has_sign = false, nonzero_seen = false, exponent_negative = false;
    for (int i = first; i < first + width; ++i) {
        char c = i < source.length() ? source.at(static_cast<int16_t>(i + 1)) : ' ';
        if (c == ' ') c = '0';  // blanks are zeros wherever they stand
        if (phase == MANTISSA) {
            if (is_digit(c)) {
                if (c != '0') nonzero_seen = true;
                if (nonzero_seen) f.digits[f.count++] = c;
                if (f.has_point) ++f.fraction_digits;
            } else if (c == '.') {
                if (f.has_point) return Parse::FAILED;
                f.has_point = true;
            } else if (c == '+' || c == '-') {
                if (nonzero_seen || f.has_point) {
                    // A sign after the number begins its exponent.
                    exponent_negative = c == '-';
                    phase = EXPONENT_DIGITS;
                } else {
                    if (has_sign) return Parse::FAILED;
                    has_sign = true;
                    f.negative = c == '-';
                }
            } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
                phase = EXPONENT_START;
            } else {
                return Parse::FAILED;
            }
            continue;
        }
        if (phase == EXPONENT_START) {
            phase = EXPONENT_DIGITS;
            if (c == '+' || c == '-') {
                exponent_negative = c == '-';
                continue;
            }
        }
        if (!is_digit(c)) return Parse::FAILED;
        if (f.exponent <= MAX_EXPONENT) f.exponent = f.exponent * 10 + (c - '0');
        if (f.exponent > MAX_EXPONENT) f.exponent = MAX_EXPONENT + 1;
    }
    if (f.exponent > MAX_EXPONENT) return Parse::FAILED;
    if (exponent_negative) f.exponent = -f.exponent;
    return Parse::OK;
}

}  // namespace

bool read_internal(const CharValue& source, std::string_view format, float& target) {
    // nX items skip positions of the record; the first F (or E) item is the
    // field. A format without one reads nothing.
    FormatReader reader(format);
    int first = 0;
    FormatItem item;
    for (;;) {
        item = reader.next();
        if (item.kind == FormatItem::SKIP) {
            first += item.count;
            continue;
        }
        if (item.kind != FormatItem::REAL && item.kind != FormatItem::EXPONENT) return false;
        break;
    }

    static Field f;
    f = Field{};
    if (parse_field(source, first, item.width, f) == Parse::FAILED) return false;
    if (f.count == 0) {
        target = 0.0f;
        return true;
    }
    // Without a point the last d digit positions of the number are its
    // fraction.
    const int scale = f.has_point ? f.fraction_digits : item.decimals;
    // The digits and the power of ten, converted once with correct rounding
    // to single precision.
    static char text[FormatReader::MAX_NUMBER + 16];
    int len = 0;
    if (f.negative) text[len++] = '-';
    for (int i = 0; i < f.count; ++i) text[len++] = f.digits[i];
    std::snprintf(text + len, sizeof text - len, "e%d", f.exponent - scale);
    const float value = std::strtof(text, nullptr);
    // A value beyond the single-precision range cannot be read.
    if (std::isinf(value)) return false;
    if (std::fabs(value) < FLT_MIN) {
        arithmetic_error_report("floating underflow.", LOC_CONVERSION_UNDERFLOW);
        target = 0.0f;
        return true;
    }
    target = value;
    return true;
}

}  // namespace rarovar
