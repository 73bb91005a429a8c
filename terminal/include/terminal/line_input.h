#pragma once
// Keyboard line input: the line editor and the formatted read built on it.
#include <cstdint>
#include <string_view>

#include "runtime/charvalue.h"

namespace rarovar {

// Line input with echo at the cursor, Backspace (08h or 7Fh), Enter (CR or
// LF, echoed as CR LF); at most 126 characters, and fewer than capacity.
// The echo never leaves the row it starts on: a character is refused once
// the cursor stands in column 79, so the last one stands in column 78.
// Only bytes 20h-7Eh are echoed and stored; Ctrl-Z (1Ah) is stored without
// echo; other control bytes, bytes above 7Eh and escape sequences are
// dropped whole (ESC "[" ... final byte, ESC "O" x, an Alt key such as
// ESC "5", control strings, a lone ESC). Flushes the back end
// before waiting. Returns the number of characters stored in line (not
// terminated). End of input is returned as a line ending in the
// end-of-file character 1Ah.
int16_t read_line(char* line, int16_t capacity);

// Reads one keyboard line (read_line) into target under an A item. The
// rest of the line is discarded. Ctrl-Z in the line ends the program with
// the "ENDFILE ON UNIT" runtime report.
void read_formatted(std::string_view format, CharValue& target);

}  // namespace rarovar
