#include "cli/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace rarovar::cli {

namespace {

bool is_digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

}  // namespace

bool parse_number(std::string_view text, double& value) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars would also take "inf", "nan" and a second sign.
    if (p == end || !(is_digit(*p) || *p == '.')) return false;
    const char* const start = p;
    // Plain decimals of up to 15 digits, the common case, by Clinger's fast
    // path: both the digits and the power of ten are exact doubles, so one
    // correctly rounded division gives what from_chars gives. The digits
    // before and after the point are read in two loops, so that neither
    // has to ask on each digit which side of the point it is on.
    static constexpr double POW10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    uint64_t digits = 0;  // wraps on a long number, which takes the general path
    while (p != end && is_digit(*p)) digits = digits * 10 + uint64_t(*p++ - '0');
    const long whole = p - start;
    long fraction = 0;
    if (p != end && *p == '.') {
        const char* const first = ++p;
        while (p != end && is_digit(*p)) digits = digits * 10 + uint64_t(*p++ - '0');
        fraction = p - first;
    }
    if (p == end && whole + fraction > 0 && whole + fraction <= 15) {
        double v = double(digits);
        if (fraction > 0) v /= POW10[fraction];
        value = negative ? -v : v;
        return true;
    }
    double v = 0.0;
    const auto [stop, ec] = std::from_chars(start, end, v, std::chars_format::general);
    if (ec != std::errc() || stop != end || !std::isfinite(v)) return false;
    value = negative ? -v : v;
    return true;
}

std::optional<double> parse_number(std::string_view text) {
    double value = 0.0;
    if (!parse_number(text, value)) return std::nullopt;
    return value;
}

}  // namespace rarovar::cli
