// The screen form. Cells get their colours only here, by painting; text
// written later keeps the colour of the cells it lands in.
#include "frontend/form.h"

#include <array>

#include "runtime/format.h"
#include "terminal/screen.h"

namespace rarovar {

namespace {

void paint_rows(int16_t first_row, int16_t last_row, int16_t attribute) {
    for (int16_t row = first_row; row <= last_row; ++row) {
        for (int16_t column = 0; column < SCREEN_COLS; ++column) {
            set_cursor(column, row);
            put_cell(attribute, ' ');
        }
    }
}

// The status texts, each filled with blanks to 58 characters inside the
// quotes so that a short text covers a longer one left by the last call.
constexpr std::array<std::string_view, 10> STATUS_FORMATS = {
    "(1X,'                                                          '$",
    "(1X,'** FREE SPACE EQUATION USED TO FIND REQUESTED ARGUMENT. **'$",
    "(1X,'** DISTANCE EXCEEDS GREATEST VALUE ON CURVES. **          '$",
    "(1X,'** INVALID CHANNEL NUMBER. **                             '$",
    "(1X,'** INVALID CURVE SELECTED. **                             '$",
    "(1X,'** INVALID SWITCH VALUE. **                               '$",
    "(1X,'** ERP LESS THAN OR EQUAL TO 0 KILOWATTS. **              '$",
    "(1X,'** HAAT LESS THAN 30 METERS, SET TO 30 METERS. **         '$",
    "(1X,'** HAAT EXCEEDS 1600 METERS, SET TO 1600 METERS. **       '$",
    "(1X,'** INVALID \"DISTANCE\" VALUE FOR SWITCH = 1. **            '$",
};

constexpr bool all_filled_to_58() {
    for (std::string_view f : STATUS_FORMATS) {
        if (f.size() != 5 + 58 + 2) return false;
    }
    return true;
}
static_assert(all_filled_to_58(), "every status text is 58 characters inside its quotes");

}  // namespace

void paint_frame() {
    clear_screen();
    paint_rows(0, SCREEN_ROWS - 1, ATTR_BODY);
    paint_rows(0, 1, ATTR_BAND);
    paint_rows(ENTRY_ROW, SCREEN_ROWS - 1, ATTR_BAND);
    set_cursor(0, 0);
    // Closed by ")": each banner line ends its record, which takes the
    // cursor to the start of the next row.
    write_formatted("(1X,'RAROVAR    +++ FIND TV/FM FIELD AT A Distance OR DISTANCE TO A FIELD  +++')");
    write_formatted("(1X,'           <Based on PASNEL_M of the QAV RUBO programs.  OSK 9/13/99>')");
}

void draw_curve_item(int16_t CURVE) {
    set_cursor(0, 4);
    if (CURVE == 0) write_formatted("(1X,'QAV CURVE  F[50:50] ' $");
    if (CURVE == 1) write_formatted("(1X,'QAV CURVE  F[50:10] ' $");
}

void draw_mode_item(int16_t SWITCH) {
    set_cursor(21, 4);
    if (SWITCH == 1) write_formatted("(1X,'to FIND the FIELD (dbu) at a DISTANCE (km) ' $");
    if (SWITCH == 2) write_formatted("(1X,'to FIND the DISTANCE (km) to a FIELD (dbu) ' $");
}

void draw_channel_item(int16_t CHANNEL) {
    set_cursor(64, 4);
    write_formatted("(1X,'for CHANNEL ',1I3 $", {CHANNEL});
}

void draw_power_item(float ERP) {
    set_cursor(0, 7);
    write_formatted("(1X,'POWER<KW> = ',1F7.3 $", {ERP});
}

// The height item starts in column 19, not 18: drawn from 18 its leading
// blank would cover the power's third decimal after every recompute
// (0.015 kW would read .01). From 19 its last two characters land on two
// of the field item's three leading blanks, so every digit of the row
// stays visible.
void draw_height_item(float HAAT) {
    set_cursor(19, 7);
    write_formatted("(1X,'   HAAT<M> = ',1F7.2 $", {HAAT});
}

void draw_field_item(float FIELD) {
    set_cursor(37, 7);
    write_formatted("(1X,'   FIELD<DBU> = ',1F6.2 $", {FIELD});
}

void draw_distance_item(float DISTANCE) {
    set_cursor(60, 7);
    write_formatted("(1X,'  DIST<KM> = ',1F6.2 $", {DISTANCE});
}

void draw_status_line(int16_t IERR) {
    const int16_t colour = IERR == 0 ? ATTR_BODY : ATTR_ALERT;
    paint_rows(STATUS_ROW, STATUS_ROW, colour);
    set_cursor(0, STATUS_ROW);
    // A code outside 0 to 9 leaves an empty bar in the alert colour.
    if (IERR >= 0 && IERR < static_cast<int16_t>(STATUS_FORMATS.size())) {
        write_formatted(STATUS_FORMATS[IERR]);
    }
}

void write_prompt(std::string_view prompt_format) {
    // 78 blanks after the carriage control blank, then a line end: columns
    // 0 to 77 are cleared. The echo of an answer can reach column 78, which
    // that clear does not, so the last two cells are blanked in the band
    // colour too; otherwise a long answer would leave a stray character at
    // the end of every later prompt.
    set_cursor(0, ENTRY_ROW);
    write_formatted("(79X)");
    for (int16_t column = SCREEN_COLS - 2; column < SCREEN_COLS; ++column) {
        set_cursor(column, ENTRY_ROW);
        put_cell(ATTR_BAND, ' ');
    }
    set_cursor(0, ENTRY_ROW);
    write_formatted(prompt_format);
}

}  // namespace rarovar
