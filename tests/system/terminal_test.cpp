// The terminal back end for real, in tmux: every way out gives the terminal
// back as it was found, terminals of other sizes show the form's cells that
// fit and nothing else (but a notice on a terminal too small for the form),
// PC colours show as their ANSI namesakes, and typed escape sequences and
// control bytes never reach the terminal. Most cases run against the small
// driver program and against the program itself.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/system/tmux_session.h"

namespace {

struct Program {
    const char* name;
    const char* path;
    const char* prompt;  // row 23 starts with it while the program waits for a line
    const char* banner;  // row 0 starts with it once the program has drawn its screen
};

const Program DRIVER{"driver", TERMINAL_DRIVER, "ENTER LINE: ", "TERMINAL DRIVER"};
const Program RAROVAR{"rarovar", RAROVAR_PROGRAM, "ENTER <1>CURVE", "RAROVAR    +++"};
const Program PROGRAMS[] = {DRIVER, RAROVAR};

constexpr int PROMPT_ROW = 23;

void PrintTo(const Program& program, std::ostream* os) { *os << program.name; }

using Cells = std::vector<std::vector<StyledCell>>;

// The rows of a capture as plain text, for messages.
std::string describe(const Cells& cells) {
    std::string text;
    for (const auto& row : cells) {
        for (const StyledCell& c : row) text += c.ch;
        text += '\n';
    }
    return text;
}

// True when the prompt row shows the prompt followed by typed, and nothing
// after it.
bool prompt_shows(const std::vector<std::string>& rows, const Program& program, const std::string& typed) {
    if (rows.size() <= PROMPT_ROW) return false;
    std::string row = rows[PROMPT_ROW];
    if (!row.starts_with(program.prompt)) return false;
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row.ends_with(typed);
}

// Waits until typed shows after the prompt, then until the window settles.
bool wait_for_typed(TmuxSession& tmux, const Program& program, const std::string& typed) {
    return tmux.wait_until([&](const auto& rows) { return prompt_shows(rows, program, typed); }) &&
           tmux.wait_for_quiet();
}

// Waits until the prompt row no longer shows typed (the line was taken and
// the prompt written again), then until the window settles.
bool wait_for_line_taken(TmuxSession& tmux, const Program& program, const std::string& typed) {
    return tmux.wait_until([&](const auto& rows) { return !prompt_shows(rows, program, typed); }) &&
           tmux.wait_for_quiet();
}

// Starts program in a new window and waits for its first prompt.
void start_at_prompt(TmuxSession& tmux, const Program& program) {
    ASSERT_TRUE(tmux.start(program.path)) << "tmux could not start " << program.path;
    ASSERT_TRUE(tmux.wait_for_row(PROMPT_ROW, program.prompt)) << describe(tmux.cells());
    ASSERT_TRUE(tmux.wait_for_quiet());
}

// ----------------------------------------------------------- ways out

struct WayOut {
    const char* name;
    std::optional<std::string> piped_input;  // standard input is a pipe
    std::function<void(TmuxSession&)> act;   // ends the program
    int status;                              // as the shell reports it
    const char* shown_after;                 // text on the screen afterwards, or null
    bool screen_unchanged;                   // the screen is as it was before act
};

// The program at its prompt sent `sig` from outside.
WayOut killed_by(const char* name, int sig) {
    return {name, std::nullopt, [sig](TmuxSession& t) { t.signal_command(sig); }, 128 + sig, nullptr, true};
}

const WayOut WAYS_OUT[] = {
    {"Q", std::nullopt,
     [](TmuxSession& t) {
         t.send_text("Q");
         t.send_keys({"Enter"});
     },
     0, nullptr, false},
    {"CtrlZ_Enter", std::nullopt,
     [](TmuxSession& t) {
         t.send_keys({"C-z"});
         t.send_keys({"Enter"});
     },
     0, "ENDFILE ON UNIT", false},
    {"EndOfPipedInput", std::string("x\n"), [](TmuxSession&) {}, 0, "ENDFILE ON UNIT", false},
    {"InterruptKey", std::nullopt, [](TmuxSession& t) { t.send_keys({"C-c"}); }, 128 + SIGINT, nullptr, true},
    killed_by("SIGTERM", SIGTERM),
    killed_by("SIGHUP", SIGHUP),
    // Signals that end a program without its asking: a crash, a timer, a user
    // signal. Each still gives the terminal back and ends as it would have.
    killed_by("SIGSEGV", SIGSEGV),
    killed_by("SIGABRT", SIGABRT),
    killed_by("SIGBUS", SIGBUS),
    killed_by("SIGFPE", SIGFPE),
    killed_by("SIGUSR1", SIGUSR1),
    killed_by("SIGALRM", SIGALRM),
    killed_by("SIGRTMIN", SIGRTMIN),
};

void PrintTo(const WayOut& way, std::ostream* os) { *os << way.name; }

class WayOutTest : public ::testing::TestWithParam<std::tuple<Program, WayOut>> {};

TEST_P(WayOutTest, GivesTheTerminalBackAsFound) {
    if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    const auto& [program, way] = GetParam();
    TmuxSession tmux(80, 25);
    Cells before;
    if (way.piped_input) {
        ASSERT_TRUE(tmux.start(program.path, way.piped_input));
    } else {
        start_at_prompt(tmux, program);
        if (HasFatalFailure()) return;
        before = tmux.cells();
    }
    way.act(tmux);
    ASSERT_TRUE(tmux.wait_for_exit()) << describe(tmux.cells());

    EXPECT_EQ(tmux.exit_status(), way.status);
    ASSERT_FALSE(tmux.stty_before().empty());
    EXPECT_EQ(tmux.stty_before(), tmux.stty_after());
    const Cells after = tmux.cells();
    if (way.shown_after != nullptr) {
        EXPECT_TRUE(tmux.wait_for_text(way.shown_after, 0)) << describe(after);
    }
    if (way.screen_unchanged) {
        EXPECT_EQ(describe(after), describe(before));
        EXPECT_TRUE(after == before) << "colours changed:\n" << tmux.escaped_capture();
    }
    const CursorState cursor = tmux.cursor();
    EXPECT_TRUE(cursor.visible);

    // What the shell writes next has the terminal's own colours, at the
    // cursor the program left.
    ASSERT_TRUE(tmux.write_after_exit("MARK"));
    const Cells marked = tmux.cells();
    const auto& row = marked[static_cast<size_t>(cursor.row)];
    for (int i = 0; i < 4; ++i) {
        const StyledCell& c = row[static_cast<size_t>(cursor.column + i)];
        EXPECT_EQ(c.ch, "MARK"[i]);
        EXPECT_EQ(c.fg, -1) << "foreground not reset at column " << cursor.column + i;
        EXPECT_EQ(c.bg, -1) << "background not reset at column " << cursor.column + i;
    }
}

INSTANTIATE_TEST_SUITE_P(Exits, WayOutTest,
                         ::testing::Combine(::testing::ValuesIn(PROGRAMS), ::testing::ValuesIn(WAYS_OUT)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
                         });

// Q leaves the screen exactly as the last keystroke left it, the cursor
// where the program had it (column 0 of the row below the prompt), and
// typed input echoes again afterwards.
TEST(QuitTest, LeavesTheLastScreenAndCursorInPlace) {
    if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    for (const Program& program : PROGRAMS) {
        SCOPED_TRACE(program.name);
        TmuxSession tmux(80, 25);
        start_at_prompt(tmux, program);
        if (HasFatalFailure()) return;
        tmux.send_text("q");
        ASSERT_TRUE(wait_for_typed(tmux, program, "q"));
        const Cells typed = tmux.cells();
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(tmux.wait_for_exit());
        EXPECT_TRUE(tmux.cells() == typed) << describe(tmux.cells());
        const CursorState cursor = tmux.cursor();
        EXPECT_EQ(cursor.column, 0);
        EXPECT_EQ(cursor.row, PROMPT_ROW + 1);
    }
}

// ------------------------------------------------------------- colours

// The driver paints on row 2 the character 'A' + i in PC colour i on black
// from column 10 (colour 0 on light grey), and 'a' + i on PC background i
// from column 30 (white letters, black on light grey).
TEST(ColourTest, PcColoursShowAsTheAnsiColoursOfTheSameName) {
    if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    struct Colour {
        const char* name;
        int pc;
        int ansi;
    };
    const Colour COLOURS[] = {
        {"black", 0, 0},         {"blue", 1, 4},
        {"green", 2, 2},         {"cyan", 3, 6},
        {"red", 4, 1},           {"magenta", 5, 5},
        {"brown", 6, 3},         {"light grey", 7, 7},
        {"dark grey", 8, 8},     {"light blue", 9, 12},
        {"light green", 10, 10}, {"light cyan", 11, 14},
        {"light red", 12, 9},    {"light magenta", 13, 13},
        {"yellow", 14, 11},      {"white", 15, 15},
    };
    TmuxSession tmux(80, 25);
    start_at_prompt(tmux, DRIVER);
    if (HasFatalFailure()) return;
    const Cells cells = tmux.cells();
    for (const Colour& c : COLOURS) {
        SCOPED_TRACE(c.name);
        const StyledCell& fg = cells[2][static_cast<size_t>(10 + c.pc)];
        EXPECT_EQ(fg.ch, 'A' + c.pc);
        EXPECT_EQ(fg.fg, c.ansi);
        EXPECT_EQ(fg.bg, c.pc == 0 ? 7 : 0);
        if (c.pc < 8) {
            const StyledCell& bg = cells[2][static_cast<size_t>(30 + c.pc)];
            EXPECT_EQ(bg.ch, 'a' + c.pc);
            EXPECT_EQ(bg.bg, c.ansi);
            EXPECT_EQ(bg.fg, c.pc == 7 ? 0 : 15);
        }
    }
    // The band of rows 0 and 1 (1Eh) is yellow on blue, text and blanks alike;
    // the cleared screen (07h) is light grey on black, not the terminal's own.
    EXPECT_EQ(cells[0][0], (StyledCell{'T', 11, 4}));
    EXPECT_EQ(cells[1][79], (StyledCell{' ', 11, 4}));
    EXPECT_EQ(cells[5][40], (StyledCell{' ', 7, 0}));
}

// ------------------------------------------------------- other sizes

struct Size {
    int columns;
    int rows;
};

std::string describe(Size size) { return std::to_string(size.columns) + " x " + std::to_string(size.rows); }

// What a window of this size shows on its last row in place of the form:
// the notice, in inverse video across the form's width, or nothing when the
// form fits (at 80 x 24 only its blank bottom band is missing).
std::optional<std::string> notice_for(Size size) {
    if (size.columns >= 80 && size.rows >= 24) return std::nullopt;
    std::string text =
        "terminal " + std::to_string(size.columns) + "x" + std::to_string(size.rows) + ": RAROVAR needs 80x24 or more";
    text.resize(static_cast<size_t>(std::min(size.columns, 80)), ' ');
    return text;
}

// The cells of the form that fit in the window are the form's cells as an
// 80 x 25 window shows them, except for the notice of a window too small
// for the form; the rest of the window stays blank.
TEST(TerminalSizeTest, ShowsTheCellsThatFitAndNothingElse) {
    if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    for (const Program& program : PROGRAMS) {
        SCOPED_TRACE(program.name);
        TmuxSession full(80, 25);
        start_at_prompt(full, program);
        if (HasFatalFailure()) return;
        const Cells reference = full.cells();
        if (std::string_view(program.name) == DRIVER.name) {
            // The driver's rows 3 to 24 each carry their number at both ends, so
            // the reference itself is the whole model.
            const std::vector<std::string> rows = full.rows();
            for (int r = 3; r < 25; ++r) {
                if (r == PROMPT_ROW) continue;
                std::string number = std::to_string(r);
                if (r < 10) number.insert(number.begin(), ' ');  // GCC 12 -O3 takes "x" + string for an overlap
                EXPECT_EQ(rows[static_cast<size_t>(r)].substr(0, 5), "ROW" + number);
                EXPECT_EQ(rows[static_cast<size_t>(r)].substr(75),
                          "END" + std::string(r < 10 ? "0" : "") + std::to_string(r));
            }
        }

        for (const Size size : {Size{80, 24}, Size{100, 30}, Size{79, 24}, Size{60, 20}, Size{100, 20}}) {
            SCOPED_TRACE(describe(size));
            TmuxSession tmux(size.columns, size.rows);
            ASSERT_TRUE(tmux.start(program.path));
            // The prompt row may be outside the window: wait for the banner.
            ASSERT_TRUE(tmux.wait_for_text(program.banner));
            ASSERT_TRUE(tmux.wait_for_quiet());
            const Cells shown = tmux.cells();
            const std::optional<std::string> notice = notice_for(size);
            for (int r = 0; r < size.rows; ++r) {
                for (int c = 0; c < size.columns; ++c) {
                    const StyledCell& got = shown[static_cast<size_t>(r)][static_cast<size_t>(c)];
                    StyledCell want =
                        r < 25 && c < 80 ? reference[static_cast<size_t>(r)][static_cast<size_t>(c)] : StyledCell{};
                    if (notice && r == size.rows - 1)
                        want = c < 80 ? StyledCell{(*notice)[static_cast<size_t>(c)], -1, -1, true} : StyledCell{};
                    if (!(got == want)) {
                        ADD_FAILURE() << "cell " << c << "," << r << " shows '" << got.ch << "' " << got.fg << "/"
                                      << got.bg << (got.inverse ? " inverse" : "") << ", the window should have '"
                                      << want.ch << "' " << want.fg << "/" << want.bg
                                      << (want.inverse ? " inverse" : "") << "\n"
                                      << describe(shown);
                        r = size.rows;
                        break;
                    }
                }
            }
        }
    }
}

// A window resized while the program waits shows at once what a window
// opened at the new size shows: the notice of a window too small for the
// form comes, changes with the size and goes as soon as the form fits.
TEST(TerminalSizeTest, ResizedWindowIsRedrawnAtOnce) {
    if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    for (const Program& program : PROGRAMS) {
        SCOPED_TRACE(program.name);
        TmuxSession resized(80, 25);
        start_at_prompt(resized, program);
        if (HasFatalFailure()) return;
        for (const Size size :
             {Size{80, 24}, Size{90, 26}, Size{60, 20}, Size{79, 24}, Size{80, 24}, Size{60, 25}, Size{80, 25}}) {
            SCOPED_TRACE(describe(size));
            ASSERT_TRUE(resized.resize(size.columns, size.rows));
            TmuxSession opened(size.columns, size.rows);
            ASSERT_TRUE(opened.start(program.path));
            ASSERT_TRUE(opened.wait_for_text(program.banner));
            ASSERT_TRUE(opened.wait_for_quiet());
            const std::vector<std::string> want = opened.rows();
            EXPECT_TRUE(resized.wait_until([&](const auto& rows) { return rows == want; }))
                << describe(resized.cells()) << "\n"
                << describe(opened.cells());
            ASSERT_TRUE(resized.wait_for_quiet());
            const Cells cells = resized.cells();
            EXPECT_TRUE(cells == opened.cells());
            const std::optional<std::string> notice = notice_for(size);
            const auto& last = cells[static_cast<size_t>(size.rows - 1)];
            EXPECT_EQ(last[0].inverse, notice.has_value());
            if (notice) {
                EXPECT_EQ(want[static_cast<size_t>(size.rows - 1)], *notice);
            } else {
                EXPECT_EQ(want[static_cast<size_t>(size.rows - 1)].find("needs 80x24"), std::string::npos);
            }
        }
    }
}

// Stopped from outside (the suspend key is a byte of the line), the program
// gives the terminal back while it is stopped; continued, it takes the raw
// modes again, redraws its screen, and still leaves as it should.
TEST(StopTest, GivesTheTerminalBackWhileStopped) {
    if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux(80, 25);
    start_at_prompt(tmux, DRIVER);
    if (HasFatalFailure()) return;
    const Cells drawn = tmux.cells();
    const std::string raw = tmux.stty_now();
    ASSERT_NE(raw, tmux.stty_before());

    // The terminal's modes become `modes` within two seconds.
    const auto modes_become = [&tmux](const std::string& modes) {
        for (int i = 0; i < 200; ++i) {
            if (tmux.stty_now() == modes) return true;
            usleep(10000);
        }
        return false;
    };

    ASSERT_TRUE(tmux.signal_command(SIGTSTP));
    EXPECT_TRUE(modes_become(tmux.stty_before())) << tmux.stty_now();
    EXPECT_TRUE(tmux.cursor().visible);

    // Typed while stopped, a control key is echoed by the terminal (as the
    // shell would write meanwhile); the program, continued, reads it, drops
    // it, and draws its screen over the echo.
    tmux.send_keys({"C-l"});
    ASSERT_TRUE(tmux.wait_for_text("^L"));
    ASSERT_TRUE(tmux.signal_command(SIGCONT));
    EXPECT_TRUE(modes_become(raw)) << tmux.stty_now();
    ASSERT_TRUE(tmux.wait_for_quiet());
    EXPECT_TRUE(tmux.cells() == drawn) << describe(tmux.cells());

    tmux.send_text("q");
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_exit());
    EXPECT_EQ(tmux.exit_status(), 0);
    EXPECT_EQ(tmux.stty_after(), tmux.stty_before());
}

// ------------------------------------------- input that is never shown raw

struct RawInput {
    const char* name;
    std::string bytes;  // typed at the prompt
    std::string clean;  // the same line without what must be dropped
};

const RawInput RAW_INPUTS[] = {
    {"ArrowKeys", "x\x1b[Ay\x1b[B\x1b[C\x1b[D\x1bOA7", "xy7"},
    {"EraseDisplay", "x\x1b[2Jy7", "xy7"},
    // Alt+5 Alt+0 (ESC 5 ESC 0) and a character-set sequence.
    {"AltKeys",
     "x\x1b"
     "5\x1b"
     "0y\x1b(B7",
     "xy7"},
    {"PastedColours", "\x1b[31;1;44mx\x1b[0my\x1b[38;5;196m7", "xy7"},
    {"Nul",
     std::string("x\0y\0\0"
                 "7",
                 6),
     "xy7"},
    {"DelRunAtLineStart", "\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7fxy7", "xy7"},
    {"DelRunErasingTyped",
     "xyAB\x7f\x7f"
     "7",
     "xy7"},
    {"BytesAbove127",
     "x\x80\xe9y\xff\xc3\xa9"
     "7",
     "xy7"},
    // Control strings, whole: a pasted title, the other four kinds with
    // both terminators, the 8-bit forms, and one left open at the line end.
    {"PastedTitle", "x\x1b]0;hacked\x07y7", "xy7"},
    {"ControlStrings",
     "x\x1bPq#0;2\x1b\\y\x1bXsos\x07\x1b^pm\x1b\\\x1b_apc\x07"
     "7",
     "xy7"},
    {"EightBitControls",
     "x\x9d"
     "0;t\x07y\x90q\x9c\x9b"
     "1m\x9f"
     "a\x9c"
     "7",
     "xy7"},
    {"StringOpenAtLineEnd", "xy7\x1b]0;open", "xy7"},
    // XON/XOFF, literal-next, word and line erase reach the program as bytes.
    {"ControlBytes",
     "\x01x\x02\x07\x13\x11\x16\x0f\x17\x15y\x0b\x0c\x12\x1f"
     "7",
     "xy7"},
};

void PrintTo(const RawInput& input, std::ostream* os) { *os << input.name; }

class RawInputTest : public ::testing::TestWithParam<std::tuple<Program, RawInput>> {};

// Two windows take the same line, one typed with the extra bytes and one
// without: their screens are the same once the line is typed, and again
// after its Enter.
TEST_P(RawInputTest, ScreenIsTheScreenOfTheCleanLine) {
    if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    const auto& [program, input] = GetParam();
    TmuxSession raw(80, 25);
    TmuxSession clean(80, 25);
    start_at_prompt(raw, program);
    if (HasFatalFailure()) return;
    start_at_prompt(clean, program);
    if (HasFatalFailure()) return;
    raw.send_bytes(input.bytes);
    clean.send_bytes(input.clean);
    ASSERT_TRUE(wait_for_typed(clean, program, input.clean));
    ASSERT_TRUE(wait_for_typed(raw, program, input.clean)) << describe(raw.cells());
    EXPECT_EQ(describe(raw.cells()), describe(clean.cells()));
    EXPECT_TRUE(raw.cells() == clean.cells()) << raw.escaped_capture();
    raw.send_keys({"Enter"});
    clean.send_keys({"Enter"});
    ASSERT_TRUE(wait_for_line_taken(clean, program, input.clean));
    ASSERT_TRUE(wait_for_line_taken(raw, program, input.clean));
    EXPECT_TRUE(raw.cells() == clean.cells()) << describe(raw.cells()) << "\n" << describe(clean.cells());
    EXPECT_EQ(raw.cursor().column, clean.cursor().column);
    EXPECT_EQ(raw.cursor().row, clean.cursor().row);
}

// The same lines piped in: the screens the two runs end with (the line
// echoed, then the end-of-input report) are the same.
TEST_P(RawInputTest, PipedScreenIsTheScreenOfTheCleanLine) {
    if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    const auto& [program, input] = GetParam();
    TmuxSession raw(80, 25);
    TmuxSession clean(80, 25);
    ASSERT_TRUE(raw.start(program.path, input.bytes + "\n"));
    ASSERT_TRUE(clean.start(program.path, input.clean + "\n"));
    ASSERT_TRUE(raw.wait_for_exit());
    ASSERT_TRUE(clean.wait_for_exit());
    EXPECT_EQ(raw.exit_status(), 0);
    EXPECT_EQ(describe(raw.cells()), describe(clean.cells()));
    EXPECT_TRUE(raw.cells() == clean.cells()) << raw.escaped_capture();
}

INSTANTIATE_TEST_SUITE_P(Inputs, RawInputTest,
                         ::testing::Combine(::testing::ValuesIn(PROGRAMS), ::testing::ValuesIn(RAW_INPUTS)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
                         });

}  // namespace
