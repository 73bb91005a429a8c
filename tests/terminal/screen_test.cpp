// The screen primitives: cursor, clearing, painting and teletype output.
#include <gtest/gtest.h>

#include "screen_text.h"
#include "terminal/screen.h"

using namespace rarovar;

namespace {

// Drives the screen through its free functions and reads it back cell by cell, with the helpers of
// screen_text.h turning rows into strings. The functions take no screen object, so the tests share
// one screen. SetUp therefore blanks it and then homes the cursor, a separate step because
// clear_screen leaves the cursor where it was. From there a test places the cursor, writes with
// put_cell, which stays put, or tty_put, which advances, and checks characters, colours and
// cursor.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_screen();
        set_cursor(0, 0);
    }
    static void put_text(const char* s) {
        while (*s) tty_put(*s++);
    }
};

TEST_F(ScreenTest, ClearBlanksEveryCellAndKeepsTheCursor) {
    set_cursor(3, 4);
    // A character and a colour that both differ from a cleared cell, so the loop below would catch
    // a clear that reset just one of them.
    put_cell(0x40, 'Z');
    set_cursor(40, 12);
    clear_screen();
    EXPECT_EQ(cursor_column(), 40);
    EXPECT_EQ(cursor_row(), 12);
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c) {
            ASSERT_EQ(screen_cell(c, r).ch, ' ');
            ASSERT_EQ(screen_cell(c, r).attr, ATTR_CLEARED);
        }
}

TEST_F(ScreenTest, PutCellStoresBothAndLeavesTheCursor) {
    set_cursor(79, 5);
    put_cell(30, ' ');
    EXPECT_EQ(cursor_column(), 79);
    EXPECT_EQ(cursor_row(), 5);
    EXPECT_EQ(screen_cell(79, 5).attr, 30);
    // Only the low byte of each argument counts.
    put_cell(0x170, 0x141);
    // 0x141 keeps 0x41, which is 'A', and 0x170 keeps 0x70.
    EXPECT_EQ(screen_cell(79, 5).ch, 'A');
    EXPECT_EQ(screen_cell(79, 5).attr, 0x70);
}

TEST_F(ScreenTest, TextTakesTheColourPaintedInItsCells) {
    for (int c = 0; c < SCREEN_COLS; ++c) {
        // put_cell does not advance, so each column needs its own set_cursor.
        set_cursor(c, 7);
        put_cell(0x1E, ' ');
    }
    set_cursor(2, 7);
    put_text("HAAT");
    set_cursor(2, 8);
    put_text("HAAT");
    EXPECT_EQ(row_text(7, 2, 5), "HAAT");
    EXPECT_EQ(row_text(8, 2, 5), "HAAT");
    for (int c = 2; c <= 5; ++c) {
        EXPECT_EQ(screen_cell(c, 7).attr, 0x1E);
        EXPECT_EQ(screen_cell(c, 8).attr, ATTR_CLEARED);
    }
    EXPECT_EQ(cursor_column(), 6);
}

TEST_F(ScreenTest, CarriageReturnAndLineFeed) {
    set_cursor(0, 23);
    // Fills columns 0 to 77 and leaves the cursor at 78, short of the wrap.
    for (int i = 0; i < 78; ++i) tty_put('.');
    set_cursor(78, 22);
    put_cell(0x40, 'a');
    set_cursor(78, 23);
    put_cell(0x40, 'b');
    tty_put('\r');
    EXPECT_EQ(cursor_column(), 0);
    EXPECT_EQ(cursor_row(), 23);
    tty_put('\n');
    EXPECT_EQ(cursor_column(), 0);
    EXPECT_EQ(cursor_row(), 24);
    // Columns 78 and 79 untouched, nothing scrolled.
    EXPECT_EQ(screen_cell(78, 23).ch, 'b');
    EXPECT_EQ(screen_cell(79, 23).ch, ' ');
    EXPECT_EQ(screen_cell(78, 22).ch, 'a');
    // LF keeps the column.
    set_cursor(17, 3);
    tty_put('\n');
    EXPECT_EQ(cursor_column(), 17);
    EXPECT_EQ(cursor_row(), 4);
}

TEST_F(ScreenTest, WrapsAfterColumn79) {
    set_cursor(78, 10);
    // 'x' and 'y' take columns 78 and 79; 'z' lands in column 0 of row 11, leaving the cursor at
    // column 1.
    put_text("xyz");
    EXPECT_EQ(row_text(10, 78, 79), "xy");
    EXPECT_EQ(screen_cell(0, 11).ch, 'z');
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(cursor_row(), 11);
}

TEST_F(ScreenTest, ScrollsOnTheBottomRow) {
    set_cursor(0, 0);
    put_text("top");
    set_cursor(0, 1);
    put_cell(0x1E, 'S');
    set_cursor(5, 24);
    put_cell(0x70, ' ');
    // Starts at column 5 and ends with the cursor at 9, the column the line feed must keep.
    put_text("last");

    tty_put('\n');  // LF on row 24 scrolls and keeps the cursor there
    EXPECT_EQ(cursor_row(), 24);
    EXPECT_EQ(cursor_column(), 9);
    // The old row 0, "top", is gone and row 1 has taken its place.
    EXPECT_EQ(row_trimmed(0), "S");
    EXPECT_EQ(screen_cell(0, 0).attr, 0x1E);  // cells move with their colours
    EXPECT_EQ(row_trimmed(23), "     last");
    EXPECT_EQ(screen_cell(5, 23).attr, 0x70);
    EXPECT_EQ(row_trimmed(24), "");
    EXPECT_EQ(screen_cell(5, 24).attr, ATTR_CLEARED);

    // Wrapping off column 79 of row 24 scrolls too.
    set_cursor(79, 24);
    put_text("pq");
    EXPECT_EQ(screen_cell(79, 23).ch, 'p');
    EXPECT_EQ(screen_cell(0, 24).ch, 'q');
    EXPECT_EQ(cursor_row(), 24);
    EXPECT_EQ(cursor_column(), 1);
}

TEST_F(ScreenTest, PositionsBeyondTheScreenAreHeldAtItsEdge) {
    set_cursor(200, 30);
    EXPECT_EQ(cursor_column(), 79);
    EXPECT_EQ(cursor_row(), 24);
    // Reduced to the low byte before the edge is applied: 0x105 is 261, which would otherwise be
    // held at column 79.
    set_cursor(0x105, 0x103);  // low bytes 5 and 3
    EXPECT_EQ(cursor_column(), 5);
    EXPECT_EQ(cursor_row(), 3);
}

}  // namespace
