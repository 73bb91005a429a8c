// Keyboard lines through the headless back end: echo, editing, the column
// limit, dropped bytes and escape sequences, Ctrl-Z and the end of input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/format.h"
#include "runtime/report.h"
#include "screen_text.h"
#include "terminal/headless.h"
#include "terminal/line_input.h"
#include "terminal/screen.h"

using namespace rarovar;

namespace {

// Checks how a scripted stream of key bytes becomes a stored answer and an echo on the screen. A
// test hands its script to a CountingBackend, makes that the current back end, places the cursor
// and reads, through read_formatted into a CharValue or through read_line into a plain buffer. It
// then compares the stored text, the echoed cells or the cursor with what the script should leave.
// Back end, screen and cursor live outside the fixture, so they have to be set up before a read,
// and the back end unset before it is destroyed.
constexpr int ROW = 23;

// Counts flushes and notes how many had happened when each line began.
class CountingBackend : public HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    void flush() override { ++flushes; }
    void line_starting() override {
        flushes_at_line_start.push_back(flushes);
        HeadlessBackend::line_starting();
    }
    int flushes = 0;
    std::vector<int> flushes_at_line_start;
};

class LineInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_screen();
        // The end-of-file report ends the program through this hook; throwing unwinds the read
        // back into the test, where EXPECT_THROW catches it.
        set_exit_hook([] { throw ProgramExit{}; });
    }
    void TearDown() override {
        // The fixture destroys backend_ only after TearDown, so no pointer to a dead object stays
        // set.
        set_backend(nullptr);
        set_exit_hook(nullptr);
    }
    // Types the script at column `col` of row 23 and reads one line under
    // the format.
    void type(const std::string& script, int col = 10, const char* format = "(1A80)") {
        // The new script replaces the old one whole, with any keys an earlier read left over. The
        // assignment may destroy the back end that is still set, so set_backend has to follow
        // before anything reads or draws.
        backend_ = std::make_unique<CountingBackend>(script);
        set_backend(backend_.get());
        set_cursor(static_cast<int16_t>(col), ROW);
        read_formatted(format, answer_);
    }
    std::string answer() const { return std::string(answer_.view()); }
    std::unique_ptr<CountingBackend> backend_;
    // Not reset between calls of type(), so a test can see what an earlier answer left behind.
    CharValue answer_{80};
};

// Columns 10 to 13 get attribute 0x70 first, one cell more than the three keys need. The echo may
// change only the characters, so all four cells keep 0x70, and column 13 stays blank because the
// line end is not drawn.
TEST_F(LineInputTest, EchoesInTheCellColourThenEndsWithCrLf) {
    for (int c = 10; c < 14; ++c) {
        set_cursor(static_cast<int16_t>(c), ROW);
        put_cell(0x70, ' ');
    }
    type("abc\n");
    EXPECT_EQ(answer(), "abc");
    EXPECT_EQ(row_text(ROW, 10, 13), "abc ");
    for (int c = 10; c < 14; ++c) EXPECT_EQ(screen_cell(c, ROW).attr, 0x70);
    EXPECT_EQ(cursor_column(), 0);
    EXPECT_EQ(cursor_row(), ROW + 1);
}

// The script is a std::string because it may hold a NUL, as in ControlBytesDropped; that case
// passes its length, 10, since a plain literal would be cut at the NUL.
struct TypedCase {
    // Also becomes the end of the test's name, so GoogleTest needs it unique and without blanks or
    // punctuation.
    const char* name;
    std::string script;
    std::string line;
    std::string echo;  // columns 10.. of row 23, trailing blanks trimmed
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class TypedLineTest : public LineInputTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedLineTest, StoresAndEchoesOnlyWhatCounts) {
    const TypedCase& c = GetParam();
    type(c.script);
    EXPECT_EQ(answer(), c.line);
    std::string shown = row_trimmed(ROW);
    shown.erase(0, std::min<size_t>(10, shown.size()));
    EXPECT_EQ(shown, c.echo);
    // Covers the whole row, including columns 0 to 9 that the erase above removed, so a control
    // byte drawn anywhere in it fails the case.
    for (int col = 0; col < SCREEN_COLS; ++col) {
        const uint8_t ch = screen_cell(static_cast<int16_t>(col), ROW).ch;
        EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E) << "raw byte " << int(ch) << " at column " << col;
    }
}

// Literals are split after a hex escape because \x takes every hex digit that follows: \x7fd would
// be one escape. In LoneEscape, ESC ESC [ A is dropped, b is stored, the DEL after an ESC still
// erases it, and c makes the line "ac". In BrokenUtf8BeforeAControl, 9D cannot follow E0 in UTF-8,
// so it counts as a control that opens a string running to BEL; in Utf8TextIsNotControls, E2 9D 8C
// is one character and is dropped without opening anything.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypedLineTest,
    ::testing::Values(TypedCase{"Backspace", "ab\bc\n", "ac", "ac"},
                      TypedCase{"Delete",
                                "abc\x7f\x7f"
                                "d\n",
                                "ad", "ad"},
                      TypedCase{"BackspaceOnEmptyLine", "\b\x7fx\n", "x", "x"},
                      TypedCase{"CarriageReturnEnds", "ab\rcd\n", "ab", "ab"}, TypedCase{"EmptyLine", "\n", "", ""},
                      TypedCase{"BlanksAreKept", "  12.5\n", "  12.5", "  12.5"},
                      TypedCase{"ControlBytesDropped",
                                std::string("a\x01\x00"
                                            "b\x07\tc\x03\x1c\n",
                                            10),
                                "abc", "abc"},
                      TypedCase{"HighBytesDropped",
                                "a\x80\xc3\xa9\xff"
                                "b\n",
                                "ab", "ab"},
                      TypedCase{"ArrowKeys", "a\x1b[A\x1b[Bb\x1bOD\n", "ab", "ab"},
                      TypedCase{"PastedSequences", "a\x1b[2J\x1b[1;31mb\x1b[200~c\x1b[?25l\n", "abc", "abc"},
                      // Alt+5 Alt+0 is ESC "5" ESC "0": nothing typed.
                      TypedCase{"AltKeys",
                                "\x1b"
                                "5\x1b"
                                "0a\x1b"
                                "b\x1b(Bc\x1b "
                                "Fd\n",
                                "acd", "acd"},
                      TypedCase{"LoneEscape", "a\x1b\x1b[Ab\x1b\x7f\x1b\tc\n", "ac", "ac"},
                      TypedCase{"EnterInsideASequence", "ab\x1b[12\ncd\n", "ab", "ab"},
                      TypedCase{"EscapeBeforeEnter", "ab\x1b\n", "ab", "ab"},
                      // Control strings, up to BEL or ST, whatever they hold.
                      TypedCase{"PastedTitle",
                                "\x1b]0;hacked\x07"
                                "45\n",
                                "45", "45"},
                      TypedCase{"EveryStringAndBothEnds",
                                "a\x1bPq#0;2\x1b\\b\x1bXsos\x07"
                                "c\x1b]8;;http://x/\x1b\\d\x1b^pm\x1b\\e\x1b_apc\x07"
                                "f\n",
                                "abcdef", "abcdef"},
                      TypedCase{"EditingKeysInsideAString",
                                "ab\x1b]0;\b\x7f\x01\t\x1b[A\x07"
                                "c\n",
                                "abc", "abc"},
                      TypedCase{"CancelledString",
                                "a\x1b]0;x\x18"
                                "b\n",
                                "ab", "ab"},
                      TypedCase{"EscapeEndsAStringAndBeginsASequence",
                                "a\x1b]0;x\x1b[1mb\x1b]0;y\x1b"
                                "cd\n",
                                "abd", "abd"},
                      TypedCase{"EnterInsideAString", "ab\x1b]0;open\ncd\n", "ab", "ab"},
                      // The same in 8 bits, and in UTF-8; a byte that continues a UTF-8
                      // character is part of it, not a control.
                      TypedCase{"EightBitControls",
                                "a\x9d"
                                "0;t\x07"
                                "b\x90q\x9c"
                                "c\x9b"
                                "31m"
                                "d\x8f"
                                "Ae\x98s\x1b\\\x9e\x9c\x9f\x9c\x85\x9c"
                                "f\n",
                                "abcdef", "abcdef"},
                      TypedCase{"ControlsInUtf8",
                                "a\xc2\x9d"
                                "0;t\xc2\x9c"
                                "b\xc2\x9b"
                                "1mc\n",
                                "abc", "abc"},
                      TypedCase{"Utf8TextIsNotControls",
                                "a\xe2\x9d\x8c"
                                "b\xe2\x9c"
                                "c\xf0\x9f\x98\x9d"
                                "d\n",
                                "abcd", "abcd"},
                      TypedCase{"StringTerminatorInsideUtf8Text",
                                "a\x1b]0;\xe2\x9c\x9c"
                                "x\x9c"
                                "b\n",
                                "ab", "ab"},
                      TypedCase{"BrokenUtf8BeforeAControl",
                                "a\xe0\x9d"
                                "0;t\x07"
                                "b\xe2\x9c"
                                "c\n",
                                "abc", "abc"}),
    [](const ::testing::TestParamInfo<TypedCase>& test) { return std::string(test.param.name); });

// A line that starts in column 70 has nine cells, columns 70 to 78, so a to i are kept and j to p
// are neither stored nor echoed.
TEST_F(LineInputTest, EchoStopsAtColumn78) {
    type("abcdefghijklmnop\n", 70);
    EXPECT_EQ(answer(), "abcdefghi");  // columns 70 to 78
    EXPECT_EQ(row_text(ROW, 70, 79), "abcdefghi ");
    EXPECT_EQ(screen_cell(0, ROW + 1).ch, ' ');  // nothing wrapped
    EXPECT_EQ(cursor_row(), ROW + 1);

    // Backspace makes room for one more.
    type("abcdefghijk\bXY\n", 70);
    // a to i fill the row; j and k were dropped and leave nothing to erase, so the one backspace
    // removes i. X then takes column 78 and Y is dropped.
    EXPECT_EQ(answer(), "abcdefghX");
    EXPECT_EQ(row_text(ROW, 70, 79), "abcdefghX ");

    // A line that starts in column 79 holds nothing.
    type("abc\n", 79);
    EXPECT_EQ(answer(), "");
}

// read_line takes the buffer's size as its limit and returns the number of characters stored. In
// the first read 200 is more than enough and the row decides: columns 0 to 78 hold 79 keys.
TEST_F(LineInputTest, AtMost126CharactersAndTheCallersCapacity) {
    // The echo never leaves row 0 either, so only 79 of 130 keys count.
    backend_ = std::make_unique<CountingBackend>(std::string(130, 'x') + "\n");
    set_backend(backend_.get());
    set_cursor(0, 0);
    char line[200];
    EXPECT_EQ(read_line(line, 200), 79);

    backend_ = std::make_unique<CountingBackend>("abcdefg\n");
    set_backend(backend_.get());
    set_cursor(0, 5);
    // Here the buffer is the limit: f and g are dropped, and not echoed either.
    EXPECT_EQ(read_line(line, 5), 5);
    EXPECT_EQ(std::string(line, 5), "abcde");
    EXPECT_EQ(row_trimmed(5), "abcde");
}

// The width limits what is stored, not what can be typed: the line is read up to Enter and its
// first 1 or 10 characters are kept.
TEST_F(LineInputTest, AWidthTakesTheStartOfTheLine) {
    type("abc\n", 10, "(1A1)");
    EXPECT_EQ(answer(), "a");
    type("123456789012345\n", 10, "(1A10)");
    EXPECT_EQ(answer(), "1234567890");
    type("xy\n", 10, "(A)");  // no width: up to the capacity
    EXPECT_EQ(answer(), "xy");
}

// An empty line sets the length to 0 but does not blank the old text, so raising the length to 3
// uncovers the a, b and c of the read before.
TEST_F(LineInputTest, EmptyLineKeepsOldCharactersBeyondTheLength) {
    type("abc\n");
    type("\n");
    EXPECT_EQ(answer_.length(), 0);
    answer_.set_length(3);
    EXPECT_EQ(answer(), "abc");
}

// Both reads must share one back end, so type(), which makes a new one each time, is not used. The
// first read keeps only a, yet bc goes with its line and the second read starts at x.
TEST_F(LineInputTest, EachReadStartsAFreshLineAndFlushesFirst) {
    backend_ = std::make_unique<CountingBackend>("abc\nxyz\n");
    set_backend(backend_.get());
    std::vector<int> seen;
    backend_->context = &seen;
    backend_->before_line = [](void* ctx, int lines_read) {
        static_cast<std::vector<int>*>(ctx)->push_back(lines_read);
    };
    set_cursor(0, 3);
    read_formatted("(1A1)", answer_);
    EXPECT_EQ(answer(), "a");
    read_formatted("(1A1)", answer_);
    EXPECT_EQ(answer(), "x");
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    // One flush per read, made before its line begins: the count is 1 at the first line and 2 at
    // the second.
    EXPECT_EQ(backend_->flushes_at_line_start, (std::vector<int>{1, 2}));
    EXPECT_EQ(row_trimmed(3), "abc");
    EXPECT_EQ(row_trimmed(4), "xyz");
}

// Lines piped from a file written with CR LF ends are read as the same
// lines, not each followed by an empty one; a lone CR or LF still ends a
// line, and an empty line after a CR-ended one is still seen.
TEST_F(LineInputTest, CrLfEndsOneLine) {
    // All lines of a case come from one back end, since an LF wrongly left over from a CR would
    // show up only in the next read. In the third case the first CR ends "ab", the second ends an
    // empty line and takes the LF with it, and "cd" follows.
    const struct {
        std::string script;
        std::vector<std::string> lines;
    } cases[] = {{"ab\r\ncd\r\n", {"ab", "cd"}},
                 {"ab\rcd\n\n", {"ab", "cd", ""}},
                 {"ab\r\r\ncd\n", {"ab", "", "cd"}},
                 {"ab\n\ncd\n", {"ab", "", "cd"}}};
    for (const auto& c : cases) {
        backend_ = std::make_unique<CountingBackend>(c.script);
        set_backend(backend_.get());
        for (const auto& want : c.lines) {
            set_cursor(0, 3);
            read_formatted("(1A80)", answer_);
            EXPECT_EQ(answer(), want) << c.script;
        }
    }
}

// A control string left open ends with its line: the next line starts
// afresh, and a later terminator is only a control, dropped.
TEST_F(LineInputTest, OpenStringEndsWithTheLine) {
    for (const char* end : {"\n", "\r", "\r\n"}) {
        backend_ = std::make_unique<CountingBackend>(std::string("a\x1bPopen") + end +
                                                     "bc\x07"
                                                     "d\x1b\\\n");
        set_backend(backend_.get());
        for (const char* want : {"a", "bcd"}) {
            set_cursor(0, 3);
            read_formatted("(1A80)", answer_);
            EXPECT_EQ(answer(), want);
        }
    }
}

// Ctrl-Z anywhere in the line, and the end of input, end the program with
// the end-of-file report before the answer changes.
TEST_F(LineInputTest, EndOfFileReports) {
    // The width does not hide the end of file: in the second case a alone would satisfy 1A1, yet
    // the Ctrl-Z behind it still brings the report. The last two cases show that an open control
    // string hides neither Ctrl-Z nor the end of input.
    const struct {
        std::string script;
        const char* format;
    } cases[] = {{"ab\x1a\n", "(1A10)"},
                 {"a\x1a"
                  "b\n",
                  "(1A1)"},
                 {"\x1a\n", "(1A1)"},
                 {"", "(1A1)"},
                 {"abc", "(1A1)"},
                 {"a\x1b]0;x\x1a"
                  "b\x07\n",
                  "(1A1)"},
                 {"a\x1b]0;x", "(1A1)"}};
    for (const auto& c : cases) {
        // Without this, the report of the case before could satisfy the row checks below.
        clear_screen();
        // Positions in a CharValue count from 1. The q is a marker that must outlast the failed
        // read.
        answer_.store(1, 'q');
        answer_.set_length(1);
        EXPECT_THROW(type(c.script, 10, c.format), ProgramExit) << c.script;
        EXPECT_EQ(answer(), "q");
        EXPECT_EQ(row_trimmed(ROW - 4), "**** RUNTIME ERROR DETECTED, INFORMATION FOLLOWS.    ****");
        EXPECT_EQ(row_trimmed(ROW - 3), ">>>morvane runtime error: ENDFILE ON UNIT");
        EXPECT_EQ(row_trimmed(ROW - 2), ">>>near offset: 0401h in DADUD, (see map)");
        EXPECT_EQ(row_trimmed(ROW - 1), ">>>last IO unit to be used: 1");
        EXPECT_EQ(row_trimmed(ROW), "**** END RUNTIME ERROR INFORMATION.                  ****");
    }
}

// When the input runs out, 0x1A is stored as a last character and counted: "abc" gives 4. With
// room for only 3 it takes the place of c, so a caller whose buffer is full can still see the end
// of input.
TEST_F(LineInputTest, EndOfInputIsAnEndOfFileCharacter) {
    backend_ = std::make_unique<CountingBackend>("abc");
    set_backend(backend_.get());
    set_cursor(0, 0);
    char line[4];
    ASSERT_EQ(read_line(line, 4), 4);
    EXPECT_EQ(std::string(line, 4), "abc\x1a");
    backend_ = std::make_unique<CountingBackend>("abc");
    set_backend(backend_.get());
    ASSERT_EQ(read_line(line, 3), 3);  // a full line still ends in it
    EXPECT_EQ(std::string(line, 3), "ab\x1a");
}

}  // namespace
