#pragma once
// Formatted console output and line input, driven by format texts such as
// "(1X,'POWER<KW> = ',1F7.3 $".
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "console/charvalue.h"

// One value for an I item (16-bit integer) or an F/E item (32-bit real).
class FormatValue {
 public:
  FormatValue(int16_t i) : is_real_(false), i_(i), r_(0.0f) {}
  FormatValue(float r) : is_real_(true), i_(0), r_(r) {}
  FormatValue(int) = delete;     // say which: int16_t or float
  FormatValue(double) = delete;
  bool is_real() const { return is_real_; }
  int16_t integer() const { return i_; }
  float real() const { return r_; }

 private:
  bool is_real_;
  int16_t i_;
  float r_;
};

// Writes one or more records at the cursor through tty_put. The first
// character of every record is its carriage control character.
void write_formatted(std::string_view format,
                     std::initializer_list<FormatValue> values = {});

// Reads one keyboard line (read_line) into target under an A item. The
// rest of the line is discarded. Ctrl-Z in the line ends the program with
// the "ENDFILE ON UNIT" runtime report.
void read_formatted(std::string_view format, CharValue& target);

// Converts source under an F item (the system uses F10.6) into target.
// Returns false, leaving target unchanged and writing nothing, when the
// text cannot be read, its exponent lies outside -32767..32767, or its
// value lies beyond the single-precision range. A nonzero value below the
// smallest normal single-precision value gives 0 after the "floating
// underflow." arithmetic report.
bool read_internal(const CharValue& source, std::string_view format, float& target);

// Line input with echo at the cursor, Backspace (08h or 7Fh), Enter (CR or
// LF, echoed as CR LF); at most 126 characters, and fewer than capacity.
// The echo never leaves the row it starts on: a character is refused once
// the cursor stands in column 79, so the last one stands in column 78.
// Only bytes 20h-7Eh are echoed and stored; Ctrl-Z (1Ah) is stored without
// echo; other control bytes, bytes above 7Eh and escape sequences (ESC "["
// ... final byte, ESC "O" x, a lone ESC) are dropped. Flushes the back end
// before waiting. Returns the number of characters stored in line (not
// terminated). End of input is returned as a line ending in the
// end-of-file character 1Ah.
int16_t read_line(char* line, int16_t capacity);
