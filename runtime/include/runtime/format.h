#pragma once
// Formatted console output and the internal conversion, driven by format
// texts such as "(1X,'POWER<KW> = ',1F7.3 $".
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "runtime/charvalue.h"

namespace rarovar {

// One value for an I item (16-bit integer) or an F/E item (32-bit real).
class FormatValue {
public:
    FormatValue(int16_t i) : is_real_(false), i_(i), r_(0.0f) {}
    FormatValue(float r) : is_real_(true), i_(0), r_(r) {}
    FormatValue(int) = delete;  // say which: int16_t or float
    FormatValue(double) = delete;
    bool is_real() const { return is_real_; }
    int16_t integer() const { return i_; }
    float real() const { return r_; }

private:
    bool is_real_;
    int16_t i_;
    float r_;
};

// Writes one or more records at the cursor on the console device. The first
// character of every record is its carriage control character.
void write_formatted(std::string_view format, std::initializer_list<FormatValue> values = {});

// Converts source under an F item (the system uses F10.6) into target.
// Returns false, leaving target unchanged and writing nothing, when the
// text cannot be read, its exponent lies outside -32767..32767, or its
// value lies beyond the single-precision range. A nonzero value below the
// smallest normal single-precision value gives 0 after the "floating
// underflow." arithmetic report.
bool read_internal(const CharValue& source, std::string_view format, float& target);

}  // namespace rarovar
