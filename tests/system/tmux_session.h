#pragma once
// Runs one command in a real terminal for end-to-end tests: a fresh tmux
// server of its own (its own -L socket name in a private folder, no
// configuration file) with one window of the given size. The command is started by a small wrapper
// shell in the window that records `stty -g` before the command, the
// command's exit status, and `stty -g` after it; the wrapper then keeps the
// window (and what the command left on it) open until the session object
// is destroyed, which kills the server.
//
// Typical use:
//
//   if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux not installed";
//   TmuxSession tmux(80, 25);
//   ASSERT_TRUE(tmux.start("/path/to/rarovar"));
//   ASSERT_TRUE(tmux.wait_for_text("ENTER <1>CURVE"));
//   tmux.send_text("q");
//   tmux.send_keys({"Enter"});
//   ASSERT_TRUE(tmux.wait_for_exit());
//   EXPECT_EQ(tmux.exit_status(), 0);
//   EXPECT_EQ(tmux.stty_before(), tmux.stty_after());
//
// Every wait is bounded (a timeout in milliseconds) and polls the server
// at short intervals; nothing sleeps longer than needed.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One cell of the window: its character and colours. A colour is an ANSI
// index 0-15 (0-7 normal, 8-15 bright), or -1 for the terminal's default;
// inverse video is noted apart.
struct StyledCell {
    char ch = ' ';
    int fg = -1;
    int bg = -1;
    bool inverse = false;
    friend bool operator==(const StyledCell&, const StyledCell&) = default;
};

struct CursorState {
    int column = 0;  // 0-based
    int row = 0;     // 0-based
    bool visible = true;
};

class TmuxSession {
public:
    // True when a tmux binary can be run.
    static bool tmux_available();

    // A session for a window of columns x rows; start() creates the server,
    // the window and the command in it.
    explicit TmuxSession(int columns = 80, int rows = 25);
    ~TmuxSession();  // ends the window's processes, kills the server, removes its files and socket
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Starts command_line (run by /bin/sh as "exec command_line", so give a
    // program and its arguments, quoted for the shell). Its standard input is
    // the terminal, or, when piped_input is given, a pipe carrying those
    // bytes and then the end of input. Standard output and error are the
    // terminal. Returns false when the server could not be started.
    bool start(const std::string& command_line, const std::optional<std::string>& piped_input = std::nullopt);

    // Keys by tmux name: "Enter", "C-c", "C-z", "Up", "BSpace", "Escape" ...
    void send_keys(const std::vector<std::string>& keys);
    // Text typed as it is (printable characters).
    void send_text(std::string_view text);
    // Any bytes at all, NUL and bytes above 127 included, as if typed.
    void send_bytes(std::string_view bytes);
    // Resizes the window, as a user resizing the terminal would, and waits
    // until the command's terminal reports the new size.
    bool resize(int columns, int rows, int timeout_ms = 5000);
    // Sends a signal to the command's process. False when it is not known.
    bool signal_command(int signal_number);
    // The command's process id, or -1 before it is known.
    pid_t command_pid();

    // Waits until text appears anywhere in the window. False on timeout.
    bool wait_for_text(std::string_view text, int timeout_ms = 5000);
    // Waits until a row of the window starts with prefix.
    bool wait_for_row(int row, std::string_view prefix, int timeout_ms = 5000);
    // Waits until condition holds for the window's rows (as rows() gives them).
    bool wait_until(const std::function<bool(const std::vector<std::string>&)>& condition, int timeout_ms = 5000);
    // Waits until the window stays unchanged for quiet_ms (the command is
    // waiting for input). False if it never settles within timeout_ms.
    bool wait_for_quiet(int quiet_ms = 100, int timeout_ms = 5000);
    // Waits until the command has ended and the wrapper has recorded its
    // status and the terminal's modes after it.
    bool wait_for_exit(int timeout_ms = 5000);

    // The window's rows as plain text, each exactly `columns` characters.
    std::vector<std::string> rows();
    // The window with its colours (capture-pane -e), parsed into cells.
    std::vector<std::vector<StyledCell>> cells();
    // capture-pane -e as tmux gives it, for messages.
    std::string escaped_capture();
    CursorState cursor();

    // After wait_for_exit: the exit status as the shell gives it (128 + n
    // when the command ended by signal n), -1 when unknown.
    int exit_status();
    // `stty -g` of the terminal before the command started and after it
    // ended (empty when not recorded).
    std::string stty_before();
    std::string stty_after();
    // `stty -g` of the window's terminal now, while the command runs.
    std::string stty_now();

    // After wait_for_exit: the wrapper writes text at the cursor, in the
    // colours and modes the command left behind, and the call waits until it
    // shows. Lets a test see that colours were reset.
    bool write_after_exit(std::string_view text, int timeout_ms = 5000);

    // The window's size now.
    int width() const { return columns_; }
    int height() const { return rows_; }

private:
    struct Result {
        int status;
        std::string output;
    };
    // Runs tmux on this session's server.
    Result tmux(const std::vector<std::string>& args);
    std::string file(const char* name) const;
    std::string read_file(const char* name) const;

    int columns_;
    int rows_;
    std::string socket_;
    std::string dir_;
    bool started_ = false;
    pid_t pane_pid_ = -1;
    std::string pane_tty_;
};
