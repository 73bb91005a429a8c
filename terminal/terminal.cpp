// The terminal back end. The keyboard is read in raw mode, byte by byte;
// the screen model is mirrored to the terminal with a handful of ECMA-48
// sequences, only the cells that changed since the last flush, each flush
// built in one static buffer and sent with one write. Raw mode is enabled
// in one function and undone in one function, which runs on every way out:
// the console's exit path, atexit, and the ending signals.
#include "terminal/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <sys/ioctl.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "terminal/screen.h"

namespace rarovar {

namespace {

// The sequences, named by what they do.
constexpr char ESC = '\x1b';
constexpr const char* COLOURS_RESET = "\x1b[0m";
constexpr const char* CURSOR_HIDE = "\x1b[?25l";
constexpr const char* CURSOR_SHOW = "\x1b[?25h";
constexpr const char* AUTOWRAP_OFF = "\x1b[?7l";
constexpr const char* AUTOWRAP_ON = "\x1b[?7h";
constexpr const char* CURSOR_HOME_ERASE_ALL = "\x1b[H\x1b[2J";
constexpr const char* INVERSE_VIDEO = "\x1b[0;7m";

// PC colour index (black, blue, green, cyan, red, magenta, brown, light grey)
// to the ANSI colour of the same name.
constexpr uint8_t ANSI_OF_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// ---------------------------------------------------------------- output

// Worst case of one flush: every cell with its own cursor position
// (ESC [ rr ; cc H, 8 bytes), its own colours (ESC [ 0 ; 9f ; 4b m,
// 10 bytes) and its character, plus the framing sequences. The notice of a
// small terminal takes the place of a row of cells and needs less.
constexpr size_t CELL_WORST = 8 + 10 + 1;
constexpr size_t FRAME_WORST = 64;
constexpr size_t OUT_CAPACITY = SCREEN_COLS * SCREEN_ROWS * CELL_WORST + FRAME_WORST;

// One refresh, or the few sequences of the way out, built in place and
// sent with one write. Nothing is added beyond the capacity.
template <size_t CAPACITY>
struct AppendBuffer {
    char data[CAPACITY];
    size_t length = 0;

    void add(char c) {
        if (length < CAPACITY) data[length++] = c;
    }
    void add(const char* text) {
        while (*text != '\0') add(*text++);
    }
    void add_number(unsigned value) {
        char digits[10];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) add(digits[--n]);
    }
    // CUP: 0-based column and row to the terminal's 1-based row ; column.
    void cursor_to(int column, int row) {
        add(ESC);
        add('[');
        add_number(static_cast<unsigned>(row + 1));
        add(';');
        add_number(static_cast<unsigned>(column + 1));
        add('H');
    }
    // SGR: the foreground and background of a PC attribute byte; the blink
    // bit is ignored.
    void colours_of(uint8_t attr) {
        const uint8_t fg = attr & 0x0F;
        const uint8_t bg = (attr >> 4) & 0x07;
        add(ESC);
        add("[0;");
        add_number(fg < 8 ? 30u + ANSI_OF_PC[fg] : 90u + ANSI_OF_PC[fg - 8]);
        add(';');
        add_number(40u + ANSI_OF_PC[bg]);
        add('m');
    }
};

// The form shows whole down to 80 x 24 (only its blank bottom band is
// missing there); a smaller terminal gets a notice that says so.
constexpr int NEEDED_COLS = 80;
constexpr int NEEDED_ROWS = 24;

// What the terminal shows of the model: the top-left part of the model
// that fits in the terminal, and the terminal's size as it reports it.
struct ShownArea {
    int columns;
    int rows;
    int terminal_columns;  // 0 when the terminal reports none
    int terminal_rows;
    bool operator==(const ShownArea&) const = default;

    // Whether the last row carries the notice instead of the form.
    bool too_small() const {
        return (terminal_columns != 0 && terminal_columns < NEEDED_COLS) ||
               (terminal_rows != 0 && terminal_rows < NEEDED_ROWS);
    }
};

ShownArea shown_area() {
    ShownArea area{SCREEN_COLS, SCREEN_ROWS, 0, 0};
    struct winsize ws {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
        // A bare pseudo-terminal reports 0 x 0: take it as the full form.
        area.terminal_columns = ws.ws_col;
        area.terminal_rows = ws.ws_row;
        if (ws.ws_col != 0 && ws.ws_col < area.columns) area.columns = ws.ws_col;
        if (ws.ws_row != 0 && ws.ws_row < area.rows) area.rows = ws.ws_row;
    }
    return area;
}

// Non-printable bytes never go to the terminal as they are.
char shown_char(uint8_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
    return ch == 0 ? ' ' : '?';
}

// ----------------------------------------------------------------- state

// Everything the back end knows of the terminal, in one place.
struct TerminalState {
    struct termios original_modes;
    struct termios raw_modes;
    bool raw_mode_on = false;
    volatile sig_atomic_t restored = 0;

    // The cells as last sent to the terminal; valid only after the first
    // flush to a shown area of the same size.
    Cell shown[SCREEN_ROWS][SCREEN_COLS];
    bool shown_valid = false;
    ShownArea last_area{0, 0, 0, 0};
    int last_cursor_column = -1;
    int last_cursor_row = -1;
    // Set by a resize or a continue after a stop: the next flush draws every
    // cell, and a keyboard wait interrupted by it flushes at once.
    volatile sig_atomic_t redraw_pending = 0;
    // Set while a flush's bytes are on their way: an interrupted flush may
    // have left auto-wrap off and the cursor hidden.
    volatile sig_atomic_t flush_in_progress = 0;

    // Keyboard bytes read but not yet taken.
    unsigned char input[256];
    ssize_t input_length = 0;
    ssize_t input_pos = 0;

    AppendBuffer<OUT_CAPACITY> out;
    // The errno of the first write that failed, 0 while none has.
    volatile sig_atomic_t write_error = 0;
};

TerminalState T;

// Waits until fd is ready for events (a descriptor left non-blocking by
// another program answers EAGAIN instead of waiting). False on timeout or
// error.
bool wait_ready(int fd, short events, int timeout_ms) {
    struct pollfd p {
        fd, events, 0
    };
    int n;
    do n = ::poll(&p, 1, timeout_ms);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

// Sends the whole buffer, going on after interruptions and partial writes.
// A terminal that has gone away, or stopped taking output for seconds, is
// not an error the program can report; a failed write is noted for the
// check at exit.
void send(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_ready(fd, POLLOUT, 5000)) continue;
            if (T.write_error == 0) T.write_error = errno;
            return;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// Over the last row of a terminal too small for the form, in inverse video
// across the shown width: "terminal 60x20: RAROVAR needs 80x24 or more",
// cut to the width.
void add_notice(const ShownArea& area) {
    AppendBuffer<SCREEN_COLS> text;
    text.add("terminal ");
    text.add_number(static_cast<unsigned>(area.terminal_columns));
    text.add('x');
    text.add_number(static_cast<unsigned>(area.terminal_rows));
    text.add(": RAROVAR needs ");
    text.add_number(NEEDED_COLS);
    text.add('x');
    text.add_number(NEEDED_ROWS);
    text.add(" or more");
    T.out.cursor_to(0, area.rows - 1);
    T.out.add(INVERSE_VIDEO);
    for (int column = 0; column < area.columns; ++column)
        T.out.add(static_cast<size_t>(column) < text.length ? text.data[column] : ' ');
}

// --------------------------------------------------------------- raw mode

void enable_raw_mode() {
    if (!::isatty(STDIN_FILENO)) return;
    if (::tcgetattr(STDIN_FILENO, &T.original_modes) != 0) return;
    struct termios& raw = T.raw_modes;
    raw = T.original_modes;
    // Bytes arrive unchanged: CR stays CR, no flow control, all eight bits.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK);
    // No echo, no line editing by the terminal, no literal-next; ISIG stays so
    // the interrupt key still ends the program.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    // Ctrl-Z is a byte of the line (the end-of-file character), not a suspend.
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
    raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Keep what was typed before the program started.
    if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0) T.raw_mode_on = true;
}

// Every signal whose default effect ends the program (SIGKILL cannot be
// caught), and the real-time signals besides: the terminal is given back
// on each before it takes that effect.
constexpr int ENDING_SIGNALS[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The signals a fault of the program itself raises: one the kernel sent is
// raised again by the faulting instruction once its handler returns.
bool is_fault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGSYS; }

// The ending signals as a set, and what each did before the back end's
// handler took its place.
sigset_t ending_set;
struct sigaction previous_action[NSIG];

void fill_ending_set() {
    sigemptyset(&ending_set);
    for (int sig : ENDING_SIGNALS) sigaddset(&ending_set, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&ending_set, sig);
}

// Gives the terminal back: modes as found, colours reset, cursor visible
// where the model has it. No cell is written. Safe in a signal handler.
// Also used for a stop, after which the raw modes are taken again.
void give_terminal_back() {
    // A buffer of its own: a signal can arrive while a flush is being built.
    AppendBuffer<FRAME_WORST> rb;
    if (T.flush_in_progress) rb.add(AUTOWRAP_ON);
    rb.add(COLOURS_RESET);
    const ShownArea area = T.last_area.columns > 0 ? T.last_area : shown_area();
    int column = cursor_column();
    int row = cursor_row();
    if (column >= area.columns) column = area.columns - 1;
    if (row >= area.rows) row = area.rows - 1;
    rb.cursor_to(column, row);
    rb.add(CURSOR_SHOW);
    send(STDOUT_FILENO, rb.data, rb.length);
    if (T.raw_mode_on) ::tcsetattr(STDIN_FILENO, TCSANOW, &T.original_modes);
}

// Runs once, whichever way out comes first.
void disable_raw_mode() {
    // An ending signal in the middle of this would find the work marked done
    // and end the program with the terminal still raw: hold them off.
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &ending_set, &before);
    if (!T.restored) {
        T.restored = 1;
        give_terminal_back();
        T.raw_mode_on = false;
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

// ---------------------------------------------------------------- signals

// Lets a signal, caught in its handler, do what it would have done.
void raise_with_default_effect(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

// Restores the terminal, then the signal ends the program as it would
// have. A fault the kernel raised goes back to what handled it before (the
// default, or a sanitizer's report): the faulting instruction runs again
// and raises it afresh. A signal sent by a process takes its default effect.
void on_ending_signal(int sig, siginfo_t* info, void*) {
    const int saved_errno = errno;
    disable_raw_mode();
    if (is_fault(sig) && info != nullptr && info->si_code > 0) {
        ::sigaction(sig, &previous_action[sig], nullptr);
        errno = saved_errno;
        return;
    }
    raise_with_default_effect(sig);
    errno = saved_errno;
}

// A stack of its own for the handlers, so that a stack overflow's SIGSEGV
// still gives the terminal back.
void use_signal_stack() {
    static char stack[1 << 16];
    stack_t old{};
    if (::sigaltstack(nullptr, &old) == 0 && !(old.ss_flags & SS_DISABLE)) return;  // one is set already
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = sizeof stack;
    ::sigaltstack(&ss, nullptr);
}

void catch_ending_signal(int sig) {
    struct sigaction& old = previous_action[sig];
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;  // e.g. nohup
    struct sigaction sa {};
    sa.sa_sigaction = on_ending_signal;
    sa.sa_mask = ending_set;
    sa.sa_flags = SA_RESTART | SA_SIGINFO | SA_ONSTACK;
    ::sigaction(sig, &sa, nullptr);
}

// A stop sent from outside (the suspend key itself is a byte of the line):
// the terminal is given back while the program is stopped.
void on_stop_signal(int sig) {
    const int saved_errno = errno;
    if (!T.restored) give_terminal_back();
    struct sigaction mine {};
    ::sigaction(sig, nullptr, &mine);
    raise_with_default_effect(sig);  // stops here until continued
    ::sigaction(sig, &mine, nullptr);
    errno = saved_errno;
}

// Continued after a stop: raw modes again and the whole screen redrawn (the
// shell has written on it). Resized: the screen redrawn for the new size.
void on_continue_or_resize(int sig) {
    const int saved_errno = errno;
    if (sig == SIGCONT && T.raw_mode_on && !T.restored) ::tcsetattr(STDIN_FILENO, TCSANOW, &T.raw_modes);
    T.redraw_pending = 1;
    errno = saved_errno;
}

void install_signal_handlers() {
    use_signal_stack();
    for (int sig : ENDING_SIGNALS) catch_ending_signal(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catch_ending_signal(sig);
    struct sigaction old {};
    if (::sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        // Without SA_RESTART: the continue arrives while this handler is still
        // running, so the keyboard wait the stop interrupted must return too,
        // or the shell's lines would stay on the screen until the next key.
        sa.sa_flags = 0;
        ::sigaction(SIGTSTP, &sa, nullptr);
    }
    // Without SA_RESTART, so that a keyboard wait returns to redraw.
    for (int sig : {SIGCONT, SIGWINCH}) {
        struct sigaction sa {};
        sa.sa_handler = on_continue_or_resize;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        ::sigaction(sig, &sa, nullptr);
    }
}

// ------------------------------------------------------------ the back end

class TerminalBackend : public ConsoleBackend {
public:
    int read_byte() override;
    void flush() override;
    void restore() override { disable_raw_mode(); }
};

int TerminalBackend::read_byte() {
    if (T.input_pos >= T.input_length) {
        // Whatever the model holds is on the terminal while the program waits.
        flush();
        ssize_t n;
        for (;;) {
            n = ::read(STDIN_FILENO, T.input, sizeof T.input);
            if (n >= 0) break;
            if (errno == EINTR) {
                if (T.redraw_pending) flush();
                continue;
            }
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_ready(STDIN_FILENO, POLLIN, -1)) continue;
            break;  // the input has gone away: its end
        }
        if (n <= 0) return -1;
        T.input_length = n;
        T.input_pos = 0;
    }
    return T.input[T.input_pos++];
}

void TerminalBackend::flush() {
    if (T.restored) return;
    const ShownArea area = shown_area();
    const bool redraw_all = !T.shown_valid || T.redraw_pending || !(area == T.last_area);
    T.redraw_pending = 0;
    T.out.length = 0;
    if (redraw_all) {
        T.out.add(COLOURS_RESET);
        T.out.add(CURSOR_HOME_ERASE_ALL);
    }
    const size_t framing = T.out.length;
    T.out.add(CURSOR_HIDE);
    // With auto-wrap off, writing the last column of the last row cannot
    // scroll the terminal.
    T.out.add(AUTOWRAP_OFF);
    const size_t cells_start = T.out.length;

    int at_column = -1;  // where the terminal's cursor stands, -1 when unknown
    int at_row = -1;
    int colours = -1;  // the attribute last set, -1 when unknown
    // The notice depends only on the terminal's size, so it is drawn with
    // every cell after a resize and stays as it is until the next.
    const int form_rows = area.too_small() ? area.rows - 1 : area.rows;
    for (int row = 0; row < form_rows; ++row) {
        for (int column = 0; column < area.columns; ++column) {
            const Cell& cell = screen_cell(static_cast<int16_t>(column), static_cast<int16_t>(row));
            Cell& was = T.shown[row][column];
            if (!redraw_all && cell.ch == was.ch && cell.attr == was.attr) continue;
            if (column != at_column || row != at_row) T.out.cursor_to(column, row);
            if (cell.attr != colours) {
                T.out.colours_of(cell.attr);
                colours = cell.attr;
            }
            T.out.add(shown_char(cell.ch));
            was = cell;
            // After the last column the cursor's place depends on the terminal.
            at_column = column + 1 < area.columns ? column + 1 : -1;
            at_row = row;
        }
    }
    if (area.too_small() && redraw_all) add_notice(area);

    const int cursor_col = cursor_column() < area.columns ? cursor_column() : area.columns - 1;
    const int cursor_r = cursor_row() < area.rows ? cursor_row() : area.rows - 1;
    const bool cells_changed = T.out.length != cells_start;
    const bool cursor_moved = cursor_col != T.last_cursor_column || cursor_r != T.last_cursor_row;
    if (!redraw_all && !cells_changed && !cursor_moved) return;  // nothing to send

    if (!cells_changed) T.out.length = framing;  // only the cursor moves
    if (cells_changed) {
        T.out.add(COLOURS_RESET);
        T.out.add(AUTOWRAP_ON);
    }
    T.out.cursor_to(cursor_col, cursor_r);
    if (cells_changed) T.out.add(CURSOR_SHOW);

    T.flush_in_progress = 1;
    send(STDOUT_FILENO, T.out.data, T.out.length);
    T.flush_in_progress = 0;
    T.shown_valid = true;
    T.last_area = area;
    T.last_cursor_column = cursor_col;
    T.last_cursor_row = cursor_r;
}

void restore_at_exit() { disable_raw_mode(); }

}  // namespace

bool terminal_is_dumb() {
    const char* term = std::getenv("TERM");
    return ::isatty(STDOUT_FILENO) && term != nullptr && std::strcmp(term, "dumb") == 0;
}

int terminal_write_error() { return T.write_error; }

ConsoleBackend* open_terminal_backend() {
    static TerminalBackend terminal;
    static bool opened = false;
    if (!opened) {
        opened = true;
        fill_ending_set();
        enable_raw_mode();
        std::atexit(restore_at_exit);
        install_signal_handlers();
    }
    return &terminal;
}

}  // namespace rarovar
