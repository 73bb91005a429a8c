#pragma once
// Reading the screen model back as text, for the console tests.
#include <string>

#include "terminal/screen.h"

namespace rarovar {

// Characters of columns first..last (inclusive) of one row.
inline std::string row_text(int row, int first = 0, int last = SCREEN_COLS - 1) {
    std::string s;
    for (int c = first; c <= last; ++c) s += static_cast<char>(screen_cell(c, row).ch);
    return s;
}

// A row without its trailing blanks.
inline std::string row_trimmed(int row) {
    std::string s = row_text(row);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

}  // namespace rarovar
