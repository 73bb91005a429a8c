#pragma once
// The 80 x 25 text screen: an in-memory model of cells (character and
// colour attribute) with one cursor. The model is the truth; a back end
// (terminal/backend.h) mirrors it to a real terminal before every keyboard
// wait.
#include <cstdint>

namespace rarovar {

constexpr int16_t SCREEN_COLS = 80;
constexpr int16_t SCREEN_ROWS = 25;

// PC colour text attribute: bits 0-3 foreground, 4-6 background, 7 blink.
constexpr uint8_t ATTR_CLEARED = 0x07;  // light grey on black

struct Cell {
    uint8_t ch;
    uint8_t attr;
};

// Moves the cursor; nothing on the screen changes. Only the low byte of
// each argument counts; a column beyond 79 or a row beyond 24 is taken as
// 79 or 24.
void set_cursor(int16_t column, int16_t row);
// Every cell becomes a blank with attribute 07h; the cursor does not move.
void clear_screen();
// Stores character and attribute in the cell under the cursor; the cursor
// does not move.
void put_cell(int16_t attribute, int16_t character);
// Teletype output at the cursor: CR, LF (scrolling on row 24), any other
// character stored keeping the cell's attribute, wrap after column 79.
// A scroll brings in a blank bottom row with attribute 07h.
void tty_put(int16_t character);

// Read access to the model, for the back ends and the tests.
const Cell& screen_cell(int16_t column, int16_t row);
int16_t cursor_column();
int16_t cursor_row();

}  // namespace rarovar
