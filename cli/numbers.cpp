#include "cli/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace rarovar::cli {

std::optional<double> parse_number(std::string_view text) {
    std::string_view t = text;
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    // from_chars would also take "inf", "nan" and a second sign.
    if (t.empty() || !((t[0] >= '0' && t[0] <= '9') || t[0] == '.')) return std::nullopt;
    // Plain decimals of up to 15 digits, the common case, by Clinger's fast
    // path: both the digits and the power of ten are exact doubles, so one
    // correctly rounded division gives what from_chars gives.
    {
        static constexpr double POW10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                           1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        uint64_t digits = 0;
        int count = 0;
        int after_point = -1;
        size_t i = 0;
        for (; i < t.size(); ++i) {
            const char c = t[i];
            if (c >= '0' && c <= '9') {
                digits = digits * 10 + uint64_t(c - '0');
                ++count;
                if (after_point >= 0) ++after_point;
            } else if (c == '.' && after_point < 0) {
                after_point = 0;
            } else {
                break;
            }
        }
        if (i == t.size() && count > 0 && count <= 15) {
            const double value = double(digits) / POW10[after_point < 0 ? 0 : after_point];
            return negative ? -value : value;
        }
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace rarovar::cli
