#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "console/report.h"
#include "console/screen.h"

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
    for (char& c : text)
      if (static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) > 0x7E) c = '~';
    std::fprintf(stderr, "%2d |%s| attr %3d\n", row, text.c_str(), screen_cell(0, row).attr);
  }
  std::abort();
}

void throw_program_exit() { throw ProgramExit{}; }

void abort_on_exit() { fail("the program ended (a runtime report or a stop) where it must go on"); }
