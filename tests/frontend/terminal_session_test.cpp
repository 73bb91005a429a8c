// The built program in a real 80 x 25 terminal: what the user sees on the
// first screen, after edits, on an alert, and on each way out.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/system/tmux_session.h"

namespace {

const std::string MENU = "ENTER <1>CURVE <2>FIND <3>CHAN <4>HAAT <5>POWER <6>DIST/FLD <Q>QUIT: ";
const std::string CURVE_P = "Enter QAV CURVE <1> F50:50 <2> F50:10 : ";
const std::string FIND_P = "Enter FIND <1> FIELD at DISTANCE <2> DISTANCE to a FIELD: ";
const std::string CHAN_P = "Enter CHANNEL <200-300> <6-13> <14-83>: ";
const std::string HAAT_P = "Enter HAAT <M> <30-1600>: ";
const std::string POWER_P = "Enter POWER <KW> <0.010-100.0>: ";
const std::string DIST_P = "Enter DISTANCE <KM> : ";
const std::string FIELD_P = "Enter FIELD <DBU>   : ";

// The form's colours as the terminal shows them (foreground, background).
struct Colour {
    int fg, bg;
};
constexpr Colour BAND{0, 7};   // black on light grey
constexpr Colour BODY{11, 4};  // yellow on blue
constexpr Colour ALERT{0, 1};  // black on red

class ProgramInTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux not installed";
        ASSERT_TRUE(tmux.start(RAROVAR_PROGRAM));
        ASSERT_TRUE(tmux.wait_for_row(23, MENU)) << tmux.escaped_capture();
        ASSERT_TRUE(tmux.wait_for_quiet());
    }

    // Types a line, then waits until the entry line shows the next prompt
    // and the screen settles.
    void answer(const std::string& line, const std::string& next_prompt) {
        if (!line.empty()) tmux.send_text(line);
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(tmux.wait_for_row(23, next_prompt)) << tmux.escaped_capture();
        ASSERT_TRUE(tmux.wait_for_quiet());
    }

    std::string row(int r) { return tmux.rows().at(r); }

    // Every cell of a row in one colour.
    void expect_row_colour(int r, Colour c) {
        const auto cells = tmux.cells();
        for (int col = 0; col < 80; ++col) {
            const StyledCell& cell = cells.at(r).at(col);
            ASSERT_TRUE(cell.fg == c.fg && cell.bg == c.bg)
                << "row " << r << " column " << col << ": " << cell.fg << " on " << cell.bg;
        }
    }

    TmuxSession tmux{80, 25};
};

std::string padded(std::string text) {
    text.resize(80, ' ');
    return text;
}

TEST_F(ProgramInTerminal, FirstScreen) {
    EXPECT_EQ(row(0), padded("RAROVAR    +++ FIND TV/FM FIELD AT A Distance OR DISTANCE TO A FIELD  +++"));
    EXPECT_EQ(row(1), padded("           <Based on PASNEL_M of the QAV RUBO programs.  OSK 9/13/99>"));
    EXPECT_EQ(row(4), padded("QAV CURVE  F[50:50]  to FIND the FIELD (dbu) at a DISTANCE (km) for CHANNEL 265"));
    EXPECT_EQ(row(7), padded("POWER<KW> =   6.000   HAAT<M> =  100.00 FIELD<DBU> =  60.20   DIST<KM> =  28.00"));
    EXPECT_EQ(row(20), padded(""));
    EXPECT_EQ(row(23), padded(MENU));
    const CursorState cursor = tmux.cursor();
    EXPECT_EQ(cursor.column, 69);
    EXPECT_EQ(cursor.row, 23);

    for (int r : {0, 1, 23, 24}) expect_row_colour(r, BAND);
    for (int r : {2, 4, 7, 12, 20, 22}) expect_row_colour(r, BODY);
}

// One edit of each command, in order: the menu key, the prompt it shows,
// the answer, and the item as it is drawn afterwards.
struct Edit {
    const char* key;
    const std::string& prompt;
    const char* value;
    int row;
    size_t column;
    std::string item;
};

TEST_F(ProgramInTerminal, OneEditOfEachKind) {
    const Edit edits[] = {
        {"1", CURVE_P, "2", 4, 0, "QAV CURVE  F[50:10]  "},
        {"3", CHAN_P, "83.9", 4, 64, "for CHANNEL  83 "},
        {"4", HAAT_P, "1600", 7, 19, "   HAAT<M> = 1600.00"},
        {"5", POWER_P, "0.015", 7, 0, "POWER<KW> =    .015"},
        {"6", DIST_P, "40", 7, 60, "  DIST<KM> =  40.00"},
        {"2", FIND_P, "2", 4, 21, "to FIND the DISTANCE (km) to a FIELD (dbu) "},
        {"6", FIELD_P, "50", 7, 39, " FIELD<DBU> =  50.00"},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.prompt);
        answer(e.key, e.prompt);
        EXPECT_EQ(row(23), padded(e.prompt));
        answer(e.value, MENU);
        EXPECT_EQ(row(e.row).substr(e.column, e.item.size()), e.item);
        EXPECT_EQ(row(23), padded(MENU));
    }
}

TEST_F(ProgramInTerminal, RedStatusBarOnAnAlert) {
    answer("6", DIST_P);
    answer("1", MENU);
    EXPECT_EQ(row(20), padded("** FREE SPACE EQUATION USED TO FIND REQUESTED ARGUMENT. **"));
    expect_row_colour(20, ALERT);
    EXPECT_EQ(row(7).substr(39, 20), " FIELD<DBU> = 114.70");
    answer("6", DIST_P);
    answer("28", MENU);
    EXPECT_EQ(row(20), padded(""));
    expect_row_colour(20, BODY);
}

TEST_F(ProgramInTerminal, QuitLeavesTheScreenAsItWas) {
    answer("6", DIST_P);
    answer("1", MENU);
    const std::vector<std::string> before = tmux.rows();
    tmux.send_text("Q");
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_exit());
    EXPECT_EQ(tmux.exit_status(), 0);
    const std::vector<std::string> after = tmux.rows();
    for (int r = 0; r < 23; ++r) EXPECT_EQ(after.at(r), before.at(r)) << "row " << r;
    EXPECT_EQ(after.at(23), padded(MENU + "Q"));
    expect_row_colour(20, ALERT);
}

TEST_F(ProgramInTerminal, CtrlZWithEnterGivesTheRuntimeReport) {
    tmux.send_keys({"C-z", "Enter"});
    ASSERT_TRUE(tmux.wait_for_exit());
    EXPECT_EQ(tmux.exit_status(), 0);
    ASSERT_TRUE(tmux.wait_for_text(">>>morvane runtime error: ENDFILE ON UNIT")) << tmux.escaped_capture();
    EXPECT_TRUE(tmux.wait_for_text(">>>last IO unit to be used: 1"));
}

TEST(ProgramOnPipedInput, EndOfInputGivesTheRuntimeReport) {
    if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux not installed";
    TmuxSession tmux(80, 25);
    ASSERT_TRUE(tmux.start(RAROVAR_PROGRAM, std::string("5\n10\n")));
    ASSERT_TRUE(tmux.wait_for_exit());
    EXPECT_EQ(tmux.exit_status(), 0);
    ASSERT_TRUE(tmux.wait_for_text(">>>morvane runtime error: ENDFILE ON UNIT")) << tmux.escaped_capture();
    // The lines read before the end were carried out; the report scrolled
    // the form up from the entry line.
    EXPECT_TRUE(tmux.wait_for_text("POWER<KW> =  10.000"));
}

// Stopped from outside and brought back with the shell's `fg`, the program
// draws its whole form again at once, over the lines the shell wrote while
// it was stopped, without waiting for a key.
TEST(ProgramUnderAShell, RedrawsTheFormWhenBroughtBack) {
    if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux not installed";
    TmuxSession tmux(80, 25);
    // No history file is read or written.
    ASSERT_TRUE(tmux.start("env PS1='$ ' HISTFILE= bash --norc --noprofile -i"));
    ASSERT_TRUE(tmux.wait_for_text("$ "));
    tmux.send_text(RAROVAR_PROGRAM);
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_row(23, MENU)) << tmux.escaped_capture();
    ASSERT_TRUE(tmux.wait_for_quiet());
    const std::vector<std::string> form = tmux.rows();
    const std::string raw = tmux.stty_now();

    // The program is the shell's only child.
    const pid_t shell = tmux.command_pid();
    ASSERT_GT(shell, 0);
    const std::string path = "/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children";
    pid_t program = -1;
    std::ifstream(path) >> program;
    ASSERT_GT(program, 0) << path;

    ASSERT_EQ(kill(program, SIGTSTP), 0);
    ASSERT_TRUE(tmux.wait_for_text("Stopped")) << tmux.escaped_capture();
    tmux.send_text("fg");
    tmux.send_keys({"Enter"});
    EXPECT_TRUE(tmux.wait_until([&form](const std::vector<std::string>& rows) { return rows == form; }))
        << tmux.escaped_capture();
    EXPECT_EQ(tmux.stty_now(), raw) << "the raw modes are taken again";

    tmux.send_text("q");
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("$ "));
    tmux.send_text("exit");
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_exit());
    EXPECT_EQ(tmux.exit_status(), 0);
}

// A terminal that cannot move the cursor gets one line that says so and
// status 2, with its modes untouched; output that is not a terminal still
// gets the form's byte stream, whatever TERM says.
TEST(ProgramOnADumbTerminal, SaysSoAndEnds) {
    if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux not installed";
    TmuxSession tmux(80, 25);
    ASSERT_TRUE(tmux.start(std::string("env TERM=dumb ") + RAROVAR_PROGRAM));
    ASSERT_TRUE(tmux.wait_for_exit());
    EXPECT_EQ(tmux.exit_status(), 2);
    EXPECT_EQ(tmux.rows().at(0),
              padded("rarovar: TERM=dumb cannot show the form; use the command line (rarovar --help)"));
    EXPECT_EQ(tmux.stty_after(), tmux.stty_before());
}

TEST(ProgramOnADumbTerminal, OutputToAFileIsStillTheForm) {
    if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux not installed";
    TmuxSession tmux(80, 25);
    const std::string out = ::testing::TempDir() + "dumb_form_output";
    ASSERT_TRUE(tmux.start(std::string("env TERM=dumb ") + RAROVAR_PROGRAM + " > " + out, std::string("q\n")));
    ASSERT_TRUE(tmux.wait_for_exit());
    EXPECT_EQ(tmux.exit_status(), 0);
    std::ifstream file(out);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("ENTER <1>CURVE"), std::string::npos);
    std::remove(out.c_str());
}

}  // namespace
