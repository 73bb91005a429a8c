// Numeric entry. The typed characters are checked and a missing decimal
// point is placed before the fixed-format conversion sees the text, so
// that 150 reads as 150.0 and not with six implied decimals.
#include "frontend/getnum.h"

#include <string_view>

#include "runtime/charvalue.h"
#include "runtime/format.h"
#include "terminal/line_input.h"

namespace rarovar {

namespace {

// Blank, plus, minus, point and the ten digits. Blanks become zeros.
constexpr std::string_view VALID = " +-.0123456789";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void GETNUM(float& value, const float& low, const float& high, int16_t& status) {
    // Room for the ten characters read and one point appended after them.
    CharValue text(12);
    read_formatted("(1A10)", text);
    const int16_t typed = text.length();
    if (typed == 0) {
        status = -1;
        return;
    }

    int16_t points = 0;
    int16_t digits = 0;
    int16_t after_last_digit = 0;
    for (int16_t i = 1; i <= typed; ++i) {
        const char c = text.at(i);
        if (c == '.') ++points;
        if (is_digit(c)) {
            ++digits;
            after_last_digit = static_cast<int16_t>(i + 1);
        }
    }
    if (digits == 0 || points > 1) {
        status = 1;
        return;
    }

    // The point goes right after the last digit, replacing the character
    // standing there (never a digit) or appended after the text. This runs
    // before the character check, so 150m is 150. while 150mm is refused.
    if (points == 0) text.store(after_last_digit, '.');

    for (int16_t i = 1; i <= typed; ++i) {
        const char c = text.at(i);
        if (VALID.find(c) == std::string_view::npos) {
            status = 1;
            return;
        }
        if (c == ' ') text.store(i, '0');
    }

    // Ten characters that end in a digit get their point in position 11,
    // outside a 10-wide field, where the six implied decimals would make
    // 0000000100 read as 0.0001. Such an entry is read as the whole number
    // typed: the field is widened to take in the appended point.
    const std::string_view conversion = text.length() > 10 ? "(F11.6)" : "(F10.6)";
    float number = 0.0f;
    if (!read_internal(text, conversion, number)) {
        status = 1;
        return;
    }

    // Written so that a not-a-number result is refused too.
    if (!(number >= low && number <= high)) {
        status = 1;
        return;
    }
    value = number;
    status = 0;
}

}  // namespace rarovar
