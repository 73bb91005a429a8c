// write_formatted: the I, F and E field rules as tables of value -> text,
// and the records: carriage control, "/", "$", literals, H and X items.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/format.h"
#include "terminal/screen.h"
#include "tests/terminal/screen_text.h"

using namespace rarovar;

namespace {

// A row away from the top leaves space around it, so a stray line end shows up as a changed cursor
// row.
constexpr int ROW = 10;

// Writes one field under "(1X,<item> $" at column 0 and returns what it
// shows: the blank of 1X is the carriage control character.
std::string field(const std::string& item, FormatValue v) {
    clear_screen();
    set_cursor(0, ROW);
    // The "$" keeps the record open, so the cursor stays right behind the field and its column
    // tells the field's width.
    const std::string format = "(1X," + item + " $";
    write_formatted(format, {v});
    // If the format had ended the record, the cursor column would no longer tell where the field
    // ends.
    EXPECT_EQ(cursor_row(), ROW);
    // The last column is included: I3 leaves the cursor at column 3, and columns 0 to 2 are
    // returned.
    return row_text(ROW, 0, cursor_column() - 1);
}

struct Case {
    const char* item;
    FormatValue value;
    const char* text;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.item << " of ";
    // A value is either real or integer, and the kind has to be asked for before it is read.
    if (c.value.is_real()) *os << c.value.real();
    else *os << c.value.integer();
}

class FieldTest : public ::testing::TestWithParam<Case> {};

TEST_P(FieldTest, ShowsTheExpectedText) {
    const Case& c = GetParam();
    EXPECT_EQ(field(c.item, c.value), c.text);
}

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(F, FieldTest,
                         ::testing::Values(Case{"F7.3", 1.0f, "  1.000"}, Case{"F7.3", 100.0f, "100.000"},
                                           Case{"F7.3", 1234.5f, "*******"}, Case{"F7.3", 0.0f, "   .000"},
                                           Case{"F7.3", 0.0005f, "   .001"}, Case{"F7.3", -1.5f, " -1.500"},
                                           Case{"F7.3", 0.01f, "   .010"}, Case{"F7.3", -0.0f, "   .000"},
                                           Case{"F6.2", 999.994f, "999.99"}, Case{"F6.2", 999.996f, "******"},
                                           Case{"F6.2", -99.996f, "******"}, Case{"F6.2", -99.994f, "-99.99"},
                                           Case{"F6.2", -0.004f, "  -.00"}, Case{"F7.2", 1600.0f, "1600.00"},
                                           // Exact halves go away from zero.
                                           Case{"F5.2", 0.125f, "  .13"}, Case{"F5.2", -0.125f, " -.13"},
                                           Case{"F4.0", 2.5f, "  3."}, Case{"F4.0", 0.4f, "   ."},
                                           Case{"F3.0", 99.5f, "***"}, Case{"F8.3", 28.0f, "  28.000"},
                                           Case{"F4.3", 0.9996f, "****"}, Case{"F4.3", 0.9994f, ".999"},
                                           Case{"F45.1", 0x1p127f, "    170141183460469231731687303715884105728.0"},
                                           Case{"F12.10", 1.0e-38f, " .0000000000"}, Case{"F6.2", INF, "++++++"},
                                           Case{"F6.2", -INF, "------"}, Case{"F6.2", NAN_VALUE, "??????"},
                                           Case{"1F6.1", 12.25f, "  12.3"}));

INSTANTIATE_TEST_SUITE_P(E, FieldTest,
                         ::testing::Values(Case{"E12.3", 1234.5f, "   .123E   4"},
                                           Case{"E12.3", -0.000123456f, "  -.123E  -3"},
                                           Case{"E12.3", 9.9996f, "   .100E   2"}, Case{"E12.3", 0.0f, "   .000E   0"},
                                           Case{"E12.3", 0.5f, "   .500E   0"}, Case{"E12.3", 1.0f, "   .100E   1"},
                                           Case{"E10.4", 0x1p127f, ".1701E  39"}, Case{"E10.4", -1.0f, "*****E   1"},
                                           Case{"E12.3", 1.4e-45f, "   .140E -44"}, Case{"E4.1", 1.0f, "****"},
                                           Case{"E12.3", INF, "++++++++++++"},
                                           Case{"E12.3", NAN_VALUE, "????????????"}));

// The integer values of the I cases.
constexpr int16_t I(int v) { return static_cast<int16_t>(v); }

// The minus sign needs a column of its own, so -99 fits I3 and -100 does not; -32768 needs I6.
INSTANTIATE_TEST_SUITE_P(I, FieldTest,
                         ::testing::Values(Case{"I3", I(265), "265"}, Case{"I3", I(5), "  5"},
                                           Case{"I3", I(-99), "-99"}, Case{"I3", I(-100), "***"},
                                           Case{"I3", I(1000), "***"}, Case{"I3", I(0), "  0"},
                                           Case{"1I6", I(25), "    25"}, Case{"I6", I(-32768), "-32768"},
                                           Case{"I5", I(-32768), "*****"}, Case{"I1", I(0), "0"}));

TEST(MixedValueTest, ValuesOfTheOtherKindAreConverted) {
    EXPECT_EQ(field("I4", -12.7f), " -12");
    EXPECT_EQ(field("I4", 40000.0f), "****");
    // NaN has no integer form and shows stars here, not the question marks it gets under F and E.
    EXPECT_EQ(field("I4", NAN_VALUE), "****");
    EXPECT_EQ(field("F5.1", int16_t{7}), "  7.0");
}

// Records: each case writes one format at (0, 5) on a cleared screen and
// gives the rows 5.. it must show and where the cursor ends.
struct RecordCase {
    const char* name;
    const char* format;
    std::vector<FormatValue> values;
    std::vector<std::string> rows;  // from row 5 on, trailing blanks trimmed
    int end_col, end_row;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.format; }

class RecordTest : public ::testing::TestWithParam<RecordCase> {};

// The values are passed as a braced list, whose length is fixed where it is written, so each count
// needs its own call. The last branch passes exactly three: a case with more values would lose the
// rest.
void write_values(const char* format, const std::vector<FormatValue>& v) {
    switch (v.size()) {
    case 0: write_formatted(format); break;
    case 1: write_formatted(format, {v[0]}); break;
    case 2: write_formatted(format, {v[0], v[1]}); break;
    default: write_formatted(format, {v[0], v[1], v[2]}); break;
    }
}

TEST_P(RecordTest, WritesItsRows) {
    const RecordCase& c = GetParam();
    clear_screen();
    set_cursor(0, 5);
    write_values(c.format, c.values);
    for (size_t i = 0; i < c.rows.size(); ++i)
        EXPECT_EQ(row_trimmed(5 + static_cast<int>(i)), c.rows[i]) << "row " << 5 + i;
    // The row after the last expected one must be blank, which catches a record too many.
    EXPECT_EQ(row_trimmed(5 + static_cast<int>(c.rows.size())), "");
    EXPECT_EQ(cursor_column(), c.end_col);
    EXPECT_EQ(cursor_row(), c.end_row);
}

// The first character of each record is carriage control and is not shown, even when it comes from
// a number: 265 under I3 shows 65. In SlashesEndRecords the two slashes and the parenthesis each
// end a line, so the cursor goes from row 5 to row 8. An item that finds no value ends the record
// at once, so a later "$" is not reached and the cursor moves to the next line.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordTest,
    ::testing::Values(
        RecordCase{"OpenRecordAfterDollar", "(1X,'POWER<KW> = ',1F7.3 $", {1.0f}, {"POWER<KW> =   1.000"}, 19, 5},
        RecordCase{"BlanksAndLineEnd", "(79X)", {}, {""}, 0, 6},
        RecordCase{"ClosedByParenthesis", "(1X,'RAROVAR')", {}, {"RAROVAR"}, 0, 6},
        RecordCase{
            "SlashesEndRecords", "( 1X / 22H       LX = 1 OR LESS. / )", {}, {"", "      LX = 1 OR LESS."}, 0, 8},
        RecordCase{"GridReport",
                   "( 7H   LX =, I6, 10X, 4HLY =, I6, 10X, 3HN =, I7 /        15H ERROR DETECTED, "
                   "20HIN ROUTINE    ITPLBV )",
                   {int16_t{25}, int16_t{13}, int16_t{201}},
                   {"  LX =    25          LY =    13          N =    201", "ERROR DETECTEDIN ROUTINE    ITPLBV"},
                   0,
                   7},
        RecordCase{"StopsAtMissingValueAndEndsTheRecord", "(1X,F5.1,F5.1 $", {2.0f}, {"  2.0"}, 0, 6},
        RecordCase{"NoValueForTheFirstItem", "(1X,'A=',I3,'B' $", {}, {"A="}, 0, 6},
        RecordCase{"TextAfterDollarIsNotWritten", "(1X,'AB' $ 'CD')", {}, {"AB"}, 2, 5},
        RecordCase{"DoubledQuote", "(1X,'IT''S ''Q''' $", {}, {"IT'S 'Q'"}, 8, 5},
        RecordCase{"CarriageControlZero", "('0NEXT' $", {}, {"", "NEXT"}, 4, 6},
        RecordCase{"CarriageControlMinus", "('-NEXT' $", {}, {"", "", "NEXT"}, 4, 7},
        RecordCase{"CarriageControlPlusShowsNothing", "('+NEXT' $", {}, {"NEXT"}, 4, 5},
        RecordCase{"CarriageControlOfAField", "(I3 $", {int16_t{265}}, {"65"}, 2, 5},
        RecordCase{"SlashOnAnEmptyRecord", "(/ 1X,'B' $", {}, {"", "B"}, 1, 6},
        RecordCase{"LowerCaseAndBlanksInItems", "( 1 x , 1 f 6 . 2 $", {2.5f}, {"  2.50"}, 6, 5},
        RecordCase{"UnknownItemEndsTheFormat", "(1X,'A',Q,'B' $", {}, {"A"}, 0, 6},
        RecordCase{"ShortHText", "(1X,5HAB", {}, {"AB"}, 0, 6},
        RecordCase{"RepeatCount", "(1X,3I3 $", {int16_t{1}, int16_t{2}, int16_t{3}}, {"  1  2  3"}, 9, 5}),
    [](const ::testing::TestParamInfo<RecordCase>& test) { return std::string(test.param.name); });

TEST(CarriageControlTest, OneWritesAFormFeed) {
    clear_screen();
    set_cursor(0, 2);
    write_formatted("('1X' $");
    // The screen model stores the form feed as an ordinary cell, so it takes column 0 and pushes X
    // to column 1.
    EXPECT_EQ(screen_cell(0, 2).ch, 0x0C);
    EXPECT_EQ(screen_cell(1, 2).ch, 'X');
}

TEST(RecordTest, EachWriteBeginsANewRecord) {
    clear_screen();
    set_cursor(0, 3);
    write_formatted("(1X,'AB' $");
    write_formatted("(1X,'CD' $");  // the blank is again carriage control
    // The first write left its record open, so the second goes on in the same row. Were its blank
    // not taken as carriage control, the row would read "AB CD".
    EXPECT_EQ(row_trimmed(3), "ABCD");
}

}  // namespace
