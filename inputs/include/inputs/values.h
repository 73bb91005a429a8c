#pragma once
// A typed value refused, and the rules that read a value by its name: an
// option ("--haat") or a column ("haat_m"). Every command and every file of
// rows refuses a value with the same words; only the name differs.
#include <stdexcept>
#include <string>
#include <string_view>

#include "inputs/heights.h"

namespace rarovar::inputs {

// A refused value: the option or column it was given as, and the reason.
// what(): "haat_m: '12x' is not a number". The command line shows it as
// one line on standard error.
class ValueError : public std::runtime_error {
public:
    ValueError(std::string_view name, std::string_view reason);
};

// A number by the rule of inputs/numbers.h, or ValueError naming `name`.
double number_value(std::string_view name, std::string_view text);

// A height in `unit` (an RCAMSL, a height above ground, a HAAT), in m,
// lo_m to hi_m: "'13000' is not -500 to 12000 m".
double height_value(std::string_view name, std::string_view text, double lo_m, double hi_m,
                    HeightUnit unit = HeightUnit::M);

// A pattern's rotation, degrees clockwise, -360 to 360.
double rotation_value(std::string_view name, std::string_view text);

// The shortest text of a limit, for a message: 1e-09, 1000, 0.000001.
std::string limit_text(double v);
// A limit converted to another unit (miles, mV/m, feet), to the six
// significant digits that say it: 621.371, 6.21371e-07.
std::string converted_limit_text(double v);

}  // namespace rarovar::inputs
