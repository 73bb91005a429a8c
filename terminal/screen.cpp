// The 80 x 25 screen model and its cursor.
#include "terminal/screen.h"

#include "runtime/console_device.h"
#include "terminal/backend.h"

namespace rarovar {

namespace {

Cell cells[SCREEN_ROWS][SCREEN_COLS] = {};
int16_t cur_col = 0;
int16_t cur_row = 0;

// Only the low 8 bits of an argument count; positions beyond the screen are
// held at its last column or row so that no primitive can reach outside the
// model.
int16_t clamp_low_byte(int16_t value, int16_t limit) {
    const int16_t v = static_cast<int16_t>(value & 0xFF);
    return v < limit ? v : static_cast<int16_t>(limit - 1);
}

void fill_row(int16_t row) {
    for (Cell& c : cells[row]) c = Cell{' ', ATTR_CLEARED};
}

struct InitialScreen {
    InitialScreen() {
        for (int16_t r = 0; r < SCREEN_ROWS; ++r) fill_row(r);
    }
} initial_screen;

// Moves every row up by one; the new bottom row is blank with the cleared
// attribute.
void scroll_up() {
    for (int16_t r = 0; r + 1 < SCREEN_ROWS; ++r)
        for (int16_t c = 0; c < SCREEN_COLS; ++c) cells[r][c] = cells[r + 1][c];
    fill_row(SCREEN_ROWS - 1);
}

void line_feed() {
    if (cur_row == SCREEN_ROWS - 1) scroll_up();
    else ++cur_row;
}

// The runtime's formatted writes and reports land in this model, and its
// ways out show the model and give the terminal back through the back end.
// Whatever uses the screen links this file, and with it this device.
class ScreenDevice final : public ConsoleDevice {
public:
    ScreenDevice() { set_console_device(this); }
    void teletype(int16_t character) override { tty_put(character); }
    void leave() override {
        backend().flush();
        backend().restore();
    }
};

ScreenDevice screen_device;

}  // namespace

void set_cursor(int16_t column, int16_t row) {
    cur_col = clamp_low_byte(column, SCREEN_COLS);
    cur_row = clamp_low_byte(row, SCREEN_ROWS);
}

void clear_screen() {
    for (int16_t r = 0; r < SCREEN_ROWS; ++r) fill_row(r);
}

void put_cell(int16_t attribute, int16_t character) {
    cells[cur_row][cur_col] = Cell{static_cast<uint8_t>(character & 0xFF), static_cast<uint8_t>(attribute & 0xFF)};
}

void tty_put(int16_t character) {
    const uint8_t ch = static_cast<uint8_t>(character & 0xFF);
    if (ch == '\r') {
        cur_col = 0;
    } else if (ch == '\n') {
        line_feed();
    } else {
        cells[cur_row][cur_col].ch = ch;
        if (++cur_col == SCREEN_COLS) {
            cur_col = 0;
            line_feed();
        }
    }
}

const Cell& screen_cell(int16_t column, int16_t row) {
    return cells[clamp_low_byte(row, SCREEN_ROWS)][clamp_low_byte(column, SCREEN_COLS)];
}

int16_t cursor_column() { return cur_col; }
int16_t cursor_row() { return cur_row; }

}  // namespace rarovar
