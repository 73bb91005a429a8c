#pragma once
// The one rule for numbers typed on the command line and in batch files.
#include <optional>
#include <string_view>

namespace rarovar::cli {

// A decimal number as the C locale writes it: an optional sign, digits with
// an optional point ("6", "6.0", ".5", "6."), an optional exponent ("6e0",
// "1.5E-3"). No blanks, no hexadecimal, no "inf" or "nan", nothing after
// the number. Empty when the text is not such a number or its value is not
// a finite double.
std::optional<double> parse_number(std::string_view text);

// The same rule, for the batch's hot path: true with the number in
// `value`, false (and `value` untouched) when the text is not a number.
bool parse_number(std::string_view text, double& value);

}  // namespace rarovar::cli
