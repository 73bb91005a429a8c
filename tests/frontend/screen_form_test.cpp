// The screen form: the first screen as the user sees it, the colours, the
// status line for every code, and the items at their columns.
#include <gtest/gtest.h>

#include <string>

#include "frontend/form.h"
#include "program_run.h"
#include "terminal/screen.h"

using namespace rarovar;

namespace {

using ScreenForm = ProgramRun;

TEST_F(ScreenForm, FirstScreen) {
    ASSERT_TRUE(run("Q\n"));
    EXPECT_EQ(row_trimmed(0), "RAROVAR    +++ FIND TV/FM FIELD AT A Distance OR DISTANCE TO A FIELD  +++");
    EXPECT_EQ(row_trimmed(1), "           <Based on PASNEL_M of the QAV RUBO programs.  OSK 9/13/99>");
    EXPECT_EQ(row_trimmed(4), "QAV CURVE  F[50:50]  to FIND the FIELD (dbu) at a DISTANCE (km) for CHANNEL 265");
    EXPECT_EQ(row_trimmed(20), "");
    for (int row : {2, 3, 5, 6, 8, 19, 21, 22, 24}) EXPECT_EQ(row_trimmed(row), "") << "row " << row;

    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].entry, MENU);
    EXPECT_EQ(waits[0].column, 69);
    EXPECT_EQ(waits[0].row, 23);
}

// The field comes from the curve tables: 60.20 dBu at 28 km for 6 kW at
// 100 m on channel 265.
TEST_F(ScreenForm, FirstScreenRowSeven) {
    ASSERT_TRUE(run("Q\n"));
    EXPECT_EQ(row_trimmed(7), "POWER<KW> =   6.000   HAAT<M> =  100.00 FIELD<DBU> =  60.20   DIST<KM> =  28.00");
}

TEST_F(ScreenForm, BandsAndBodyColours) {
    ASSERT_TRUE(run("Q\n"));
    for (int row = 0; row < 25; ++row) {
        const int colour = (row <= 1 || row >= 23) ? ATTR_BAND : ATTR_BODY;
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(screen_cell(c, row).attr, colour) << "column " << c << " row " << row;
        }
    }
}

// Every digit of row 7 stays visible, the power's third decimal included.
TEST_F(ScreenForm, RowSevenKeepsEveryDigit) {
    ASSERT_TRUE(run("5\n0.015\n4\n1600\nQ\n"));
    EXPECT_EQ(row_text(7, 0, 39), "POWER<KW> =    .015   HAAT<M> = 1600.00 ");
    ASSERT_TRUE(run("5\n0.01\nQ\n"));
    EXPECT_EQ(row_text(7, 0, 18), "POWER<KW> =    .010");
    ASSERT_TRUE(run("5\n100\nQ\n"));
    EXPECT_EQ(row_text(7, 0, 18), "POWER<KW> = 100.000");
}

TEST_F(ScreenForm, CurveItem) {
    ASSERT_TRUE(run("1\n2\nQ\n"));
    EXPECT_EQ(row_text(4, 0, 20), "QAV CURVE  F[50:10]  ");
    ASSERT_TRUE(run("1\n2\n1\n1\nQ\n"));
    EXPECT_EQ(row_text(4, 0, 20), "QAV CURVE  F[50:50]  ");
}

// The entry line is cleared across its width before each prompt, so a
// short prompt leaves nothing of a longer one or of the typed answer (whose
// echo reaches column 78); the echo of a long answer stays on row 23 and the
// form never scrolls.
TEST_F(ScreenForm, EntryLineClearedBeforeEachPrompt) {
    const std::string answer = "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz";
    ASSERT_TRUE(run("4\n" + answer + "\n\nQ\n"));
    ASSERT_EQ(waits.size(), 4u);
    EXPECT_EQ(waits[2].line, "Enter HAAT <M> <30-1600>: " + std::string(54, ' '));
    EXPECT_EQ(waits[2].column, 26);
    EXPECT_EQ(waits[2].row, 23);
    EXPECT_EQ(row_trimmed(0), "RAROVAR    +++ FIND TV/FM FIELD AT A Distance OR DISTANCE TO A FIELD  +++");
    EXPECT_EQ(row_trimmed(24), "");
}

struct StatusText {
    int16_t IERR;
    const char* text;
};

void PrintTo(const StatusText& s, std::ostream* os) { *os << "IERR " << s.IERR; }

class StatusLine : public ::testing::TestWithParam<StatusText> {};

// Drawn over a full row of some other text: the whole row is repainted in
// the code's colour, the text starts at column 0, columns 58 on are blank.
TEST_P(StatusLine, TextAndColourForEveryCode) {
    set_cursor(0, 20);
    for (int c = 0; c < 80; ++c) {
        set_cursor(c, 20);
        put_cell(ATTR_CLEARED, '#');
    }
    draw_status_line(GetParam().IERR);
    std::string expected = GetParam().text;
    if (GetParam().IERR >= 0 && GetParam().IERR <= 9) expected.resize(80, ' ');
    else expected.assign(80, ' ');
    EXPECT_EQ(row_text(20), expected);
    const int colour = GetParam().IERR == 0 ? ATTR_BODY : ATTR_ALERT;
    for (int c = 0; c < 80; ++c) ASSERT_EQ(screen_cell(c, 20).attr, colour) << "column " << c;
}

INSTANTIATE_TEST_SUITE_P(Codes, StatusLine,
                         ::testing::Values(StatusText{0, ""},
                                           StatusText{1, "** FREE SPACE EQUATION USED TO FIND REQUESTED ARGUMENT. **"},
                                           StatusText{2, "** DISTANCE EXCEEDS GREATEST VALUE ON CURVES. **"},
                                           StatusText{3, "** INVALID CHANNEL NUMBER. **"},
                                           StatusText{4, "** INVALID CURVE SELECTED. **"},
                                           StatusText{5, "** INVALID SWITCH VALUE. **"},
                                           StatusText{6, "** ERP LESS THAN OR EQUAL TO 0 KILOWATTS. **"},
                                           StatusText{7, "** HAAT LESS THAN 30 METERS, SET TO 30 METERS. **"},
                                           StatusText{8, "** HAAT EXCEEDS 1600 METERS, SET TO 1600 METERS. **"},
                                           StatusText{9, "** INVALID \"DISTANCE\" VALUE FOR SWITCH = 1. **"},
                                           StatusText{10, ""}, StatusText{-1, ""}));

}  // namespace
