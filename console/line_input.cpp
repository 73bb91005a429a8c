// Keyboard line input with echo, and the formatted read of a line under an
// A item.
#include "console/backend.h"
#include "console/format.h"
#include "console/format_items.h"
#include "console/report.h"
#include "console/screen.h"

namespace {

constexpr int16_t MAX_LINE = 126;
constexpr char END_OF_FILE = 0x1A;
constexpr int ESC = 0x1B;
constexpr uint16_t LOC_READ_ENDFILE = 0x0401;

bool printable(int b) { return b >= 0x20 && b <= 0x7E; }

// After an ESC: drops the rest of the sequence and returns the first byte
// that is not part of it (to be taken as typed), or -2 when the whole
// sequence was consumed. CSI is ESC "[" parameter and intermediate bytes
// and one final byte; SS3 is ESC "O" and one byte. Any other byte after
// ESC makes it a lone ESC, and that byte counts as typed. A control byte
// inside a sequence ends it and counts as typed, so that Enter is never
// swallowed by a broken sequence.
int skip_escape() {
  int b = backend().read_byte();
  if (b == '[') {
    do b = backend().read_byte();
    while (b >= 0x20 && b <= 0x3F);
    return b >= 0x40 && b <= 0x7E ? -2 : b;
  }
  if (b == 'O') {
    b = backend().read_byte();
    return printable(b) ? -2 : b;
  }
  return b;
}

}  // namespace

int16_t read_line(char* line, int16_t capacity) {
  backend().flush();
  backend().line_starting();
  const int16_t limit = capacity < 0 ? 0 : capacity > MAX_LINE ? MAX_LINE : capacity;
  const int16_t row = cursor_row();
  int16_t n = 0;
  int pending = -2;  // a byte already read, to be taken next
  // A line ended by CR LF (a file written on another system, piped in) is
  // one line, not a line and an empty one: the LF right after a CR that
  // ended the previous line is dropped.
  bool line_start = true;
  for (;;) {
    int b = pending != -2 ? pending : backend().read_byte();
    pending = -2;
    if (line_start) {
      line_start = false;
      const bool after_cr = backend().line_ended_by_cr;
      backend().line_ended_by_cr = false;
      if (after_cr && b == '\n') continue;
    }
    if (b == ESC) {
      pending = skip_escape();
      continue;
    }
    if (b < 0) {
      // The end of input stands for a typed end-of-file character; there
      // is always room for it.
      if (n == limit && n > 0) --n;
      if (n < limit) line[n++] = END_OF_FILE;
      return n;
    }
    if (b == '\r' || b == '\n') {
      backend().line_ended_by_cr = b == '\r';
      tty_put('\r');
      tty_put('\n');
      return n;
    }
    if (b == 0x08 || b == 0x7F) {
      if (n == 0) continue;
      if (line[--n] == END_OF_FILE) continue;  // it was never echoed
      const int16_t col = static_cast<int16_t>(cursor_column() - 1);
      set_cursor(col, row);
      tty_put(' ');
      set_cursor(col, row);
      continue;
    }
    if (b == END_OF_FILE) {
      // Kept in the line, not echoed: the report it leads to starts on a
      // fresh line anyway.
      if (n < limit) line[n++] = END_OF_FILE;
      continue;
    }
    // The echo of a character in column 79 would wrap to the next row, so
    // the last accepted character stands in column 78.
    if (printable(b) && n < limit && cursor_column() < SCREEN_COLS - 1) {
      line[n++] = static_cast<char>(b);
      tty_put(static_cast<int16_t>(b));
    }
    // Every other byte is dropped.
  }
}

void read_formatted(std::string_view format, CharValue& target) {
  static char line[MAX_LINE + 1];
  const int16_t n = read_line(line, MAX_LINE);
  for (int16_t i = 0; i < n; ++i)
    if (line[i] == END_OF_FILE) runtime_error_stop(205, LOC_READ_ENDFILE, 1);

  // nX items skip characters of the record; the first A item takes what
  // follows. A format with no A item reads and discards the line.
  FormatReader reader(format);
  int16_t pos = 0;
  for (;;) {
    const FormatItem item = reader.next();
    if (item.kind == FormatItem::SKIP) {
      pos = static_cast<int16_t>(pos + item.count);
      continue;
    }
    if (item.kind != FormatItem::ALPHA) return;
    const int16_t width = item.width == 0 ? target.capacity() : item.width;
    int16_t taken = 0;
    while (taken < width && taken < target.capacity() && pos + taken < n) {
      target.store(static_cast<int16_t>(taken + 1), line[pos + taken]);
      ++taken;
    }
    target.set_length(taken);
    return;
  }
}
