// The arithmetic and runtime reports, line by line on the screen model, and
// the ways out of the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/report.h"
#include "terminal/backend.h"
#include "terminal/screen.h"
#include "tests/terminal/screen_text.h"

using namespace rarovar;

namespace {

// Records the order in which the way out treats the back end.
class RecordingBackend : public ConsoleBackend {
public:
    int read_byte() override { return -1; }
    // Each call adds one letter, so the string shows the order as well as the number of calls.
    void flush() override { events += 'F'; }
    void restore() override { events += 'R'; }
    std::string events;
};

class ReportTest : public ::testing::Test {
protected:
    // The back end and the hook are set for the whole program, not for the fixture, so each test
    // installs its own.
    void SetUp() override {
        clear_screen();
        set_backend(&backend_);
        set_exit_hook([] { throw ProgramExit{}; });
    }
    // backend_ is destroyed with the fixture, so the pointer to it is dropped here first.
    void TearDown() override {
        set_exit_hook(nullptr);
        set_backend(nullptr);
    }
    // The expected rows are consecutive from the given one; an empty string demands a blank row,
    // so a last "" proves that the report ends there.
    static void expect_rows(int first, const std::vector<std::string>& rows) {
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(row_trimmed(first + static_cast<int>(i)), rows[i]) << "row " << first + i;
    }
    RecordingBackend backend_;
};

TEST_F(ReportTest, ArithmeticReportStartsOnAFreshLineAndReturns) {
    set_cursor(10, 3);
    // The x leaves the cursor in the middle of row 3, so the report has to end that line before
    // its heading.
    tty_put('x');
    arithmetic_error_report("floating divide by zero.", 0x02AF);
    expect_rows(
        3, {"          x", "**** ARITHMETIC ERROR DETECTED, INFORMATION FOLLOWS. ****", ">>>floating divide by zero.",
            ">>>near offset: 02AFh in DADUD, (see map)", ">>>fp status/condition word: 0000h",
            "**** END ARITHMETIC ERROR INFORMATION.               ****", ""});
    EXPECT_EQ(cursor_column(), 0);
    // The five report lines fill rows 4 to 8, and the last one ends with a line end.
    EXPECT_EQ(cursor_row(), 9);
    // This report returns to the caller, so the back end is neither flushed nor restored.
    EXPECT_EQ(backend_.events, "");
}

TEST_F(ReportTest, ReportCharactersAreNotCarriageControl) {
    // The report is not a record: a "0" or "-" at its start would not act.
    set_cursor(0, 0);
    arithmetic_error_report("-x", 0x0001);
    EXPECT_EQ(row_trimmed(2), ">>>-x");
}

struct RuntimeCase {
    int16_t code;
    uint16_t location;
    int16_t unit;
    const char* text_line;
    const char* unit_line;  // nullptr when the report has none
};

void PrintTo(const RuntimeCase& c, std::ostream* os) { *os << "code " << c.code; }

class RuntimeReportTest : public ReportTest, public ::testing::WithParamInterface<RuntimeCase> {};

TEST_P(RuntimeReportTest, WritesTheReportAndEndsTheProgram) {
    const RuntimeCase& c = GetParam();
    set_cursor(5, 2);
    EXPECT_THROW(runtime_error_stop(c.code, c.location, c.unit), ProgramExit);
    // The first entry is row 2, where the cursor was set: the report leaves it blank by starting
    // with a line end.
    std::vector<std::string> rows = {"", "**** RUNTIME ERROR DETECTED, INFORMATION FOLLOWS.    ****", c.text_line};
    char location_line[64];
    // The location is written with four upper-case hex digits, zeros in front, so 0x10 shows as
    // 0010h.
    std::snprintf(location_line, sizeof location_line, ">>>near offset: %04Xh in DADUD, (see map)", c.location);
    rows.push_back(location_line);
    // Whether a unit line is due depends on the code: the case for code 106 passes unit 1 and
    // still expects none.
    if (c.unit_line != nullptr) rows.push_back(c.unit_line);
    rows.push_back("**** END RUNTIME ERROR INFORMATION.                  ****");
    rows.push_back("");
    expect_rows(2, rows);
    // The last entry is the blank row where the cursor ends. With a unit line there are seven
    // entries, so that is row 8.
    EXPECT_EQ(cursor_row(), 2 + static_cast<int>(rows.size()) - 1);
    EXPECT_EQ(backend_.events, "FR");  // what was drawn is shown, then the terminal restored
}

// Codes 102 and 106 stand for math errors and have no unit line. From 200 on, a code with a text
// of its own shows that text; 215 and 300 have none and show their number with "IO ERROR". Code 42
// shows its number with "ILLEGAL FORMAT".
INSTANTIATE_TEST_SUITE_P(
    Codes, RuntimeReportTest,
    ::testing::Values(
        RuntimeCase{205, 0x0401, 1, ">>>morvane runtime error: ENDFILE ON UNIT", ">>>last IO unit to be used: 1"},
        RuntimeCase{106, 0x0203, 1, ">>>morvane runtime error: #106 MATH FUNC ERROR", nullptr},
        RuntimeCase{102, 0xBEEF, 0, ">>>morvane runtime error: #102 MATH FUNC ERROR", nullptr},
        RuntimeCase{200, 0x0000, 12, ">>>morvane runtime error: BLOCKED IO OUT OF MEMORY",
                    ">>>last IO unit to be used: 12"},
        RuntimeCase{214, 0x0010, 1, ">>>morvane runtime error: DYNAMIC ALLOC HAS EXCEDED MEMORY",
                    ">>>last IO unit to be used: 1"},
        RuntimeCase{216, 0x0010, 1, ">>>morvane runtime error: REWIND FAILED", ">>>last IO unit to be used: 1"},
        RuntimeCase{215, 0x0010, 1, ">>>morvane runtime error: #215 IO ERROR", ">>>last IO unit to be used: 1"},
        RuntimeCase{300, 0x0010, 1, ">>>morvane runtime error: #300 IO ERROR", ">>>last IO unit to be used: 1"},
        RuntimeCase{42, 0x0010, 1, ">>>morvane runtime error: #42 ILLEGAL FORMAT", ">>>last IO unit to be used: 1"}));

TEST_F(ReportTest, RuntimeTextTable) {
    // Every text of the table, in code order (215 has none).
    const char* texts[] = {"BLOCKED IO OUT OF MEMORY",
                           "FORMATTER NOT LINKED",
                           "READ ERROR ON UNIT",
                           "WRITE ERROR ON UNIT",
                           "BAD UNIT NUMBER",
                           "ENDFILE ON UNIT",
                           "USER DEVICE NOT DEFINED",
                           "IODISK NOT LINKED",
                           "CORE IO MUST BE FORMATTED",
                           "FORMAT NESTING TOO DEEP",
                           "INVALID CHAR IN NUMBER",
                           "PRECISION LOST ON INPUT",
                           "ILLEGAL WIDTH FIELD IN FORMAT",
                           "WRONG DATA TYPE FOR FORMAT",
                           "DYNAMIC ALLOC HAS EXCEDED MEMORY",
                           nullptr,
                           "REWIND FAILED"};
    // The range must match the 17 entries of texts, as code - 200 is the index into it.
    for (int16_t code = 200; code <= 216; ++code) {
        // Each report must begin at the top again, or the text would not be on row 2; clearing
        // also removes what a longer earlier text left behind.
        clear_screen();
        set_cursor(0, 0);
        EXPECT_THROW(runtime_error_stop(code, 0, 1), ProgramExit);
        const char* text = texts[code - 200];
        // nullptr marks the code without a text, for which the number is expected.
        const std::string expected = std::string(">>>morvane runtime error: ") + (text ? text : "#215 IO ERROR");
        EXPECT_EQ(row_trimmed(2), expected);
    }
}

TEST_F(ReportTest, StopWritesNothing) {
    set_cursor(33, 11);
    tty_put('q');
    EXPECT_THROW(stop_program(), ProgramExit);
    EXPECT_EQ(row_trimmed(11), std::string(33, ' ') + "q");
    EXPECT_EQ(row_trimmed(12), "");
    // The cursor is still right behind the q, so not even a line end was written.
    EXPECT_EQ(cursor_column(), 34);
    EXPECT_EQ(cursor_row(), 11);
    // A plain stop treats the back end just as a runtime error does: flush first, then restore.
    EXPECT_EQ(backend_.events, "FR");
}

// A hook that returns is followed by the ordinary end: exit status 0.
TEST(ExitTest, ProcessEndsWithStatusZero) {
    // EXPECT_EXIT runs the block in a child process, so neither the hook set there nor the exit
    // reaches the other tests. The empty pattern accepts whatever is on standard error; only the
    // exit status is checked.
    EXPECT_EXIT(
        {
            set_exit_hook([] {});
            runtime_error_stop(106, 0x0203, 0);
        },
        ::testing::ExitedWithCode(0), "");
    // Here the statement sets no hook of its own, and the exit status must be 0 all the same.
    EXPECT_EXIT(stop_program(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
