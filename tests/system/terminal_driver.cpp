// A small program on the console library and the terminal back end, for the
// terminal tests: a coloured form with text in every row (column 79
// included), a prompt on row 23 that reads lines, the last line shown on
// row 20, Q to quit.
#include <cstdint>

#include "runtime/charvalue.h"
#include "runtime/format.h"
#include "runtime/report.h"
#include "terminal/line_input.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"

using namespace rarovar;

namespace {

constexpr int16_t PROMPT_ROW = 23;
constexpr int16_t ECHO_ROW = 20;

void paint_row(int16_t row, int16_t attribute) {
    for (int16_t column = 0; column < SCREEN_COLS; ++column) {
        set_cursor(column, row);
        put_cell(attribute, ' ');
    }
}

void put_cells(int16_t column, int16_t row, int16_t attribute, const char* text) {
    for (; *text != '\0'; ++text, ++column) {
        set_cursor(column, row);
        put_cell(attribute, *text);
    }
}

void paint_form() {
    clear_screen();
    paint_row(0, 0x1E);
    paint_row(1, 0x1E);
    set_cursor(0, 0);
    write_formatted("(1X,'TERMINAL DRIVER   yellow on blue band')");
    write_formatted("(1X,'ROW01 second band line')");
    // Every foreground colour on black, then every background colour.
    for (int16_t i = 0; i < 16; ++i) {
        set_cursor(static_cast<int16_t>(10 + i), 2);
        put_cell(i == 0 ? 0x70 : i, static_cast<int16_t>('A' + i));
    }
    for (int16_t i = 0; i < 8; ++i) {
        set_cursor(static_cast<int16_t>(30 + i), 2);
        put_cell(static_cast<int16_t>(i << 4 | (i == 7 ? 0 : 15)), static_cast<int16_t>('a' + i));
    }
    set_cursor(0, 2);
    write_formatted("(1X,'ROW02' $");
    for (int16_t row = 3; row < SCREEN_ROWS; ++row) {
        if (row == PROMPT_ROW) continue;
        set_cursor(0, row);
        write_formatted("(1X,'ROW',I2,' ',I5 $", {row, static_cast<int16_t>(row * 111)});
        // The last column of every row holds a character of its own.
        char edge[] = "END00";
        edge[3] = static_cast<char>('0' + row / 10);
        edge[4] = static_cast<char>('0' + row % 10);
        put_cells(75, row, row == SCREEN_ROWS - 1 ? 0x40 : 0x07, edge);
    }
    set_cursor(20, SCREEN_ROWS - 1);
    write_formatted("(1X,'BOTTOM ROW' $");
}

}  // namespace

int main() {
    set_backend(open_terminal_backend());
    paint_form();
    CharValue line(70);
    for (;;) {
        paint_row(PROMPT_ROW, 0x70);
        set_cursor(0, PROMPT_ROW);
        write_formatted("(1X,'ENTER LINE: ' $");
        read_formatted("(1A70)", line);
        if (line.length() >= 1 && (line.at(1) == 'Q' || line.at(1) == 'q')) stop_program();
        paint_row(ECHO_ROW, 0x07);
        set_cursor(0, ECHO_ROW);
        write_formatted("(1X,'GOT:' $");
        for (int16_t i = 1; i <= line.length(); ++i) tty_put(static_cast<uint8_t>(line.at(i)));
    }
}
