#include "inputs/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "inputs/text.h"

namespace rarovar::inputs {

namespace {

bool is_digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

}  // namespace

NumberFault read_number(std::string_view text, double& value) {
    if (!text.empty() && (is_blank(text.front()) || is_blank(text.back()))) text = trim(text);
    if (text.empty()) return NumberFault::EMPTY;
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // from_chars would also take "inf", "nan" and a second sign.
    if (p == end || !(is_digit(*p) || *p == '.')) return NumberFault::MALFORMED;
    const char* const start = p;
    // Plain decimals of up to 15 digits, the common case, by Clinger's fast
    // path: both the digits and the power of ten are exact doubles, so one
    // correctly rounded division gives what from_chars gives. The digits
    // before and after the point are read in two loops, so that neither
    // has to ask on each digit which side of the point it is on.
    static constexpr double POW10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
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
        return NumberFault::NONE;
    }
    double v = 0.0;
    const auto [stop, ec] = std::from_chars(start, end, v, std::chars_format::general);
    if (stop != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) return NumberFault::MALFORMED;
    if (ec == std::errc::result_out_of_range || !std::isfinite(v)) return NumberFault::OUT_OF_RANGE;
    value = negative ? -v : v;
    return NumberFault::NONE;
}

std::optional<double> parse_number(std::string_view text) {
    double value = 0.0;
    if (read_number(text, value) != NumberFault::NONE) return std::nullopt;
    return value;
}

std::string number_fault_text(NumberFault fault, std::string_view text) {
    switch (fault) {
    case NumberFault::NONE: return {};
    case NumberFault::EMPTY: return "no value";
    case NumberFault::OUT_OF_RANGE: return "out of range: " + quoted(trim(text));
    case NumberFault::MALFORMED: break;
    }
    return "not a finite number: " + quoted(trim(text));
}

void append_fixed(std::string& out, double v, int digits) {
    // The common case without the general formatter: the value scaled to
    // an integer, when it lies clearly away from a rounding tie (the scaled
    // product is within a few units in the last place of the exact one).
    static constexpr double SCALE[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double scaled = digits >= 0 && digits <= 9 ? std::fabs(v) * SCALE[digits] : INFINITY;
    if (scaled < 1e15) {
        const double whole = std::floor(scaled);
        const double frac = scaled - whole;
        if (std::fabs(frac - 0.5) > 1e-6) {
            uint64_t n = uint64_t(whole) + (frac > 0.5 ? 1 : 0);
            const bool zero = n == 0;
            char buffer[32];
            char* p = buffer + sizeof buffer;
            for (int k = 0; k < digits; ++k) {
                *--p = char('0' + n % 10);
                n /= 10;
            }
            if (digits > 0) *--p = '.';
            do {
                *--p = char('0' + n % 10);
                n /= 10;
            } while (n != 0);
            if (v < 0.0 && !zero) *--p = '-';
            out.append(p, size_t(buffer + sizeof buffer - p));
            return;
        }
    }
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, digits);
    std::string_view text(buffer, size_t(r.ptr - buffer));
    if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos)
        text.remove_prefix(1);
    out.append(text);
}

std::string fixed_text(double v, int digits) {
    std::string s;
    append_fixed(s, v, digits);
    return s;
}

}  // namespace rarovar::inputs
