#pragma once
// The one rule for numbers, wherever they are typed: command-line values,
// batch cells, the rows of HAAT and pattern files.
//
// A decimal number as the C locale writes it: an optional sign, digits with
// an optional point ("6", "6.0", ".5", "6."), an optional exponent ("6e0",
// "1.5E-3"). Blanks at either end are not part of the value (see
// inputs/text.h); anything else is refused: blanks inside, a second sign
// ("+-41.5"), hexadecimal, "inf" and "nan", text after the number, and a
// value a double cannot hold (1e400, 1e-400).
#include <optional>
#include <string>
#include <string_view>

namespace rarovar::inputs {

enum class NumberFault {
    NONE,          // read
    EMPTY,         // nothing but blanks
    MALFORMED,     // not a number by the rule above
    OUT_OF_RANGE,  // a number, but beyond what a double holds
};

// Reads `text` into `value`; `value` is untouched unless the result is
// NumberFault::NONE. Built for the batch's inner loop: no allocation.
NumberFault read_number(std::string_view text, double& value);

// The value, or empty for any fault.
std::optional<double> parse_number(std::string_view text);

// A number written with `digits` digits after the point (0 to 17), as the
// C locale writes it whatever the process's locale is: "60.20", "-3.5",
// "12". A value that rounds to zero has no sign ("0.00", never "-0.00").
// Every table of the program writes its numbers by this rule.
std::string fixed_text(double v, int digits);
// The same appended to `out`, without allocating when `out` has room:
// the batch's writer of every row.
void append_fixed(std::string& out, double v, int digits);

// The reason a value is refused, for a message: "no value", "not a finite
// number: '6x'", "out of range: '1e-400'" (what was read is quoted by
// inputs/text.h's rule). Empty for NumberFault::NONE.
std::string number_fault_text(NumberFault fault, std::string_view text);

}  // namespace rarovar::inputs
