// What the terminal back end writes, byte for byte, to terminals of sizes
// tmux cannot make (a pseudo-terminal that reports 0 x 0) and to an output
// that is not a terminal: no byte for a cell outside the terminal, a notice
// of the size only to a terminal that reports a small one, and a way out
// that writes no cell.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

extern char** environ;

namespace {

struct Output {
    std::string bytes;
    int exit_status = -1;
};

// Runs the driver with "Q" and Enter on a pipe as its input and its output
// on a pseudo-terminal of the given size (0 x 0: as a fresh one reports),
// or on a pipe when on_terminal is false. With late_input the pipe is
// non-blocking and "Q" comes only after the driver has drawn its screen.
Output run_driver(bool on_terminal, unsigned short columns, unsigned short rows, bool late_input = false) {
    Output result;
    int out_read = -1;
    int out_write = -1;
    if (on_terminal) {
        out_read = posix_openpt(O_RDWR | O_NOCTTY);
        if (out_read < 0 || grantpt(out_read) != 0 || unlockpt(out_read) != 0) return result;
        out_write = open(ptsname(out_read), O_RDWR | O_NOCTTY);
        struct winsize ws {};
        ws.ws_col = columns;
        ws.ws_row = rows;
        ioctl(out_write, TIOCSWINSZ, &ws);
    } else {
        int p[2];
        if (pipe(p) != 0) return result;
        out_read = p[0];
        out_write = p[1];
    }
    int in[2];
    if (pipe(in) != 0) return result;
    if (late_input) {
        fcntl(in[0], F_SETFL, O_NONBLOCK);
    } else {
        if (write(in[1], "Q\n", 2) != 2) return result;
        close(in[1]);
        in[1] = -1;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_write, 1);
    posix_spawn_file_actions_adddup2(&actions, out_write, 2);
    posix_spawn_file_actions_addclose(&actions, out_read);
    if (in[1] >= 0) posix_spawn_file_actions_addclose(&actions, in[1]);
    char arg0[] = TERMINAL_DRIVER;
    char* argv[] = {arg0, nullptr};
    pid_t pid;
    const int rc = posix_spawn(&pid, TERMINAL_DRIVER, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out_write);
    if (rc != 0) return result;

    // Read until the driver's end closes the output (EIO on a terminal), for
    // at most a few seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        struct pollfd p {
            out_read, POLLIN, 0
        };
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            const ssize_t n = read(out_read, buf, sizeof buf);
            if (n <= 0) break;
            result.bytes.append(buf, static_cast<size_t>(n));
        } else if (in[1] >= 0 && !result.bytes.empty()) {
            // The driver has drawn its screen and waits for input.
            if (write(in[1], "Q\n", 2) != 2) break;
            close(in[1]);
            in[1] = -1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(out_read);
    if (in[1] >= 0) close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// The furthest cell any character of the output lands in, following the
// cursor positions (CUP) and the characters written after each; and whether
// a character is written after the last colour reset.
struct Reach {
    int max_row = 0;     // 1-based
    int max_column = 0;  // 1-based
    bool char_after_last_reset = false;
};

Reach reach_of(const std::string& bytes) {
    Reach reach;
    int row = 1;
    int column = 1;
    const size_t last_reset = bytes.rfind("\x1b[0m");
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            size_t j = i + 2;
            int params[2] = {0, 0};
            int k = 0;
            while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?')) {
                if (bytes[j] == ';') k = 1;
                else if (bytes[j] != '?') params[k] = params[k] * 10 + (bytes[j] - '0');
                ++j;
            }
            if (j < bytes.size() && bytes[j] == 'H') {
                row = params[0] == 0 ? 1 : params[0];
                column = params[1] == 0 ? 1 : params[1];
            }
            i = j;
            continue;
        }
        reach.max_row = std::max(reach.max_row, row);
        reach.max_column = std::max(reach.max_column, column);
        if (last_reset != std::string::npos && i > last_reset) reach.char_after_last_reset = true;
        ++column;
    }
    return reach;
}

// The characters (not the sequences) written after the first flush, which
// ends with the first cursor-show.
std::string text_after_first_flush(const std::string& bytes) {
    const size_t first_end = bytes.find("\x1b[?25h");
    std::string text;
    if (first_end == std::string::npos) return text;
    for (size_t i = first_end; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1b') {
            while (i < bytes.size() && !((bytes[i] >= 'A' && bytes[i] <= 'Z') || (bytes[i] >= 'a' && bytes[i] <= 'z')))
                ++i;
            continue;
        }
        text += bytes[i];
    }
    return text;
}

struct Case {
    const char* name;
    bool on_terminal;
    unsigned short columns;
    unsigned short rows;
    int shown_columns;  // the cells written must stay inside these
    int shown_rows;
    const char* written_later;  // all the later flushes write: the echo of Q, when it fits
    bool notice;                // the notice of a terminal too small for the form is written
};

const Case CASES[] = {
    {"TerminalReportingNoSize", true, 0, 0, 80, 25, "Q", false}, {"Terminal80x24", true, 80, 24, 80, 24, "Q", false},
    {"Terminal60x20", true, 60, 20, 60, 20, "", true},           {"Terminal132x50", true, 132, 50, 80, 25, "Q", false},
    {"OutputNotATerminal", false, 0, 0, 80, 25, "Q", false},
};

TEST(TerminalBytesTest, WritesEveryCellThatFitsAndNoOther) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const Output out = run_driver(c.on_terminal, c.columns, c.rows);
        EXPECT_EQ(out.exit_status, 0);
        const Reach reach = reach_of(out.bytes);
        EXPECT_EQ(reach.max_row, c.shown_rows);
        EXPECT_EQ(reach.max_column, c.shown_columns);
        // The driver's bottom row, and its last column, appear when they fit.
        EXPECT_EQ(out.bytes.find("ROW24") != std::string::npos, c.shown_rows >= 25);
        EXPECT_EQ(out.bytes.find("END03") != std::string::npos, c.shown_columns >= 80);
        // After the first flush only the changed cells are written (the notice
        // is not written again).
        EXPECT_EQ(text_after_first_flush(out.bytes), c.written_later);
        EXPECT_EQ(out.bytes.find("RAROVAR needs 80x24") != std::string::npos, c.notice);
        // The way out writes no cell; it ends with the colours reset and the
        // cursor shown.
        EXPECT_FALSE(reach.char_after_last_reset);
        EXPECT_NE(out.bytes.find("\x1b[?25h", out.bytes.rfind("\x1b[0m")), std::string::npos);
        EXPECT_EQ(out.bytes.find("\x1b[?1049h"), std::string::npos) << "the alternate screen is never used";
    }
}

}  // namespace

namespace {

// Standard input left non-blocking (as another program may leave a shared
// terminal or pipe): the driver waits for the line instead of taking the
// momentary lack of input for its end.
TEST(TerminalBytesTest, NonBlockingInputIsWaitedFor) {
    const Output out = run_driver(false, 0, 0, true);
    EXPECT_EQ(out.exit_status, 0);
    EXPECT_EQ(out.bytes.find("ENDFILE"), std::string::npos) << "the end-of-input report was written";
    EXPECT_EQ(text_after_first_flush(out.bytes), "Q");
}

}  // namespace
