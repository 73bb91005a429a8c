#pragma once
// Checked forms of the operations that can fail. Each call site passes its
// own stable location, printed as four hexadecimal digits in the reports.
// Location ranges: front end 01xxh, engine 02xxh, interpolation 03xxh,
// console 04xxh.
#include <cstdint>

namespace rarovar {

// Runtime report 106 (and the end of the program) for x <= 0.
float checked_log10(float x, uint16_t location);
// Runtime report 107 for x < 0; the square root of 0 is 0.
float checked_sqrt(float x, uint16_t location);
// base ** exponent as exp(exponent * ln base) in single precision. Runtime
// report 105 for a negative base, 102 when the result overflows; a zero
// base gives 0, an underflow gives 0, neither reported.
float checked_pow(float base, float exponent, uint16_t location);
// a / b with the arithmetic reports for division by zero, 0/0 or a
// not-a-number operand, overflow and underflow.
float checked_div(float a, float b, uint16_t location);
// 16-bit multiply: the low 16 bits of the product, no report.
int16_t checked_imul(int16_t a, int16_t b, uint16_t location);
// 16-bit division truncating toward zero, with the reports for division by
// zero (32767 or -32768) and -32768 / -1 (-32768).
int16_t checked_idiv(int16_t a, int16_t b, uint16_t location);
// Real to 16-bit integer by truncation; "conversion error." and 32767 or
// -32768 when out of range.
int16_t checked_to_int(float x, uint16_t location);

}  // namespace rarovar
