/*
 * Turns the text of a named value into a checked number, throwing ValueError with that name when
 * it does not parse or is out of range. The height and rotation readers both parse through
 * number_value and then apply their own limits.
 */
#include "inputs/values.h"

#include <charconv>

#include "inputs/numbers.h"
#include "inputs/text.h"

namespace rarovar::inputs {

ValueError::ValueError(std::string_view name, std::string_view reason)
    : std::runtime_error(std::string(name) + ": " + std::string(reason)) {}

std::string limit_text(double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// Six significant digits hide the long tail a conversion leaves: 9842.519685 is written 9842.52.
std::string converted_limit_text(double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
    return std::string(buffer, r.ptr);
}

double number_value(std::string_view name, std::string_view text) {
    double v = 0.0;
    const NumberFault fault = read_number(text, v);
    if (fault != NumberFault::NONE) throw ValueError(name, number_fault_text(fault, text));
    return v;
}

// The limits are in metres whatever the unit. The text is converted before the test, and the
// limits are converted back only for the message.
double height_value(std::string_view name, std::string_view text, double lo_m, double hi_m, HeightUnit unit) {
    const double m = metres_from(number_value(name, text), unit);
    if (!(m >= lo_m && m <= hi_m)) {
        const auto limit = unit == HeightUnit::FT ? converted_limit_text : limit_text;
        throw ValueError(name, quoted(trim(text)) + " is not " + limit(height_in(lo_m, unit)) + " to " +
                                   limit(height_in(hi_m, unit)) + " " + std::string(height_unit_name(unit)));
    }
    return m;
}

double rotation_value(std::string_view name, std::string_view text) {
    const double deg = number_value(name, text);
    // Written as a negation so that NaN is refused too.
    if (!(deg >= -360.0 && deg <= 360.0))
        throw ValueError(name, quoted(trim(text)) + " is not a rotation of -360 to 360 degrees");
    return deg;
}

}  // namespace rarovar::inputs
