/*
 * Reads the screen model back as text and attributes, and ends the process with a dump of that
 * screen when a target finds a broken invariant. The search and the dump both build on row_text. A
 * target sets the context before a call that may leave the program, because fail prints whichever
 * context was set last.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "runtime/report.h"
#include "terminal/screen.h"

using namespace rarovar;

std::string row_text(int16_t row) {
    std::string text;
    for (int16_t col = 0; col < SCREEN_COLS; ++col) text += static_cast<char>(screen_cell(col, row).ch);
    return text;
}

bool row_has_attr(int16_t row, uint8_t attr) {
    for (int16_t col = 0; col < SCREEN_COLS; ++col)
        if (screen_cell(col, row).attr != attr) return false;
    return true;
}

bool screen_contains(std::string_view text) {
    // Rows are searched one by one, so a text that runs over from one row to the next is not
    // found.
    for (int16_t row = 0; row < SCREEN_ROWS; ++row)
        if (row_text(row).find(text) != std::string::npos) return true;
    return false;
}

namespace {
std::string current_context;
}  // namespace

void set_context(std::string context) { current_context = std::move(context); }

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n==== invariant broken: %s\n", what);
    if (!current_context.empty()) std::fprintf(stderr, "while: %s\n", current_context.c_str());
    if (!detail.empty()) std::fprintf(stderr, "%s\n", detail.c_str());
    std::fprintf(stderr, "---- screen (cursor at column %d, row %d):\n", cursor_column(), cursor_row());
    for (int16_t row = 0; row < SCREEN_ROWS; ++row) {
        std::string text = row_text(row);
        // Each byte outside printable ASCII becomes one '~', so the columns still line up.
        for (char& c : text)
            if (static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) > 0x7E) c = '~';
        std::fprintf(stderr, "%2d |%s| attr %3d\n", row, text.c_str(), screen_cell(0, row).attr);
    }
    std::abort();
}

bool plain_number(std::string_view text, PlainNumber& number) {
    size_t last_digit = std::string_view::npos;
    int points = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') last_digit = i;
        else if (text[i] == '.') ++points;
        else if (text[i] != ' ') return false;
    }
    if (last_digit == std::string_view::npos || points > 1) return false;
    std::string digits;
    // Without a point the text is cut after its last digit, so " 1 2 " becomes "012", or 12; with
    // one, trailing blanks are zeros too, so "1 .5 " becomes "10.50", or 10.5.
    for (size_t i = 0; i < text.size() && (points == 1 || i <= last_digit); ++i)
        digits += text[i] == ' ' ? '0' : text[i];
    number.exact = std::strtod(digits.c_str(), nullptr);
    // Read from the text again, since narrowing the double could round twice.
    number.single = std::strtof(digits.c_str(), nullptr);
    return true;
}

void throw_program_exit() { throw ProgramExit{}; }

void abort_on_exit() { fail("the program ended (a runtime report or a stop) where it must go on"); }
