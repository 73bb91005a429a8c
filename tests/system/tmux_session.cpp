// The tmux harness: every tmux command is run directly (no shell between),
// its output read through a pipe; the window's wrapper shell leaves its
// records in files of a private temporary folder, which also holds the
// server's socket.
#include "tests/system/tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace {

constexpr auto POLL = std::chrono::milliseconds(10);

using Clock = std::chrono::steady_clock;

Clock::time_point deadline_after(int timeout_ms) { return Clock::now() + std::chrono::milliseconds(timeout_ms); }

// The environment for tmux, without the variables that would tie it to a
// tmux the tests themselves may be running in. With a tmux_dir, the server's
// socket is made in that folder (TMUX_TMPDIR) rather than in the system's
// tmux folder, where tmux would leave it behind when the server ends.
std::vector<std::string> tmux_environment(const std::string& tmux_dir) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TMUX=", 5) != 0 && std::strncmp(*e, "TMUX_PANE=", 10) != 0 &&
            std::strncmp(*e, "TMUX_TMPDIR=", 12) != 0)
            env.emplace_back(*e);
    if (!tmux_dir.empty()) env.push_back("TMUX_TMPDIR=" + tmux_dir);
    return env;
}

// Single-quotes text for /bin/sh.
std::string shell_quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

bool write_file(const std::string& path, std::string_view content) {
    std::ofstream f(path, std::ios::binary);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(f);
}

// One SGR sequence's parameters applied to the current colours.
void apply_sgr(const std::vector<int>& params, StyledCell& style) {
    if (params.empty()) {
        style = StyledCell{};
        return;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        if (p == 0) {
            style = StyledCell{};
        } else if (p == 7 || p == 27) {
            style.inverse = p == 7;
        } else if (p >= 30 && p <= 37) {
            style.fg = p - 30;
        } else if (p >= 90 && p <= 97) {
            style.fg = p - 90 + 8;
        } else if (p == 39) {
            style.fg = -1;
        } else if (p >= 40 && p <= 47) {
            style.bg = p - 40;
        } else if (p >= 100 && p <= 107) {
            style.bg = p - 100 + 8;
        } else if (p == 49) {
            style.bg = -1;
        } else if ((p == 38 || p == 48) && i + 1 < params.size()) {
            int& target = p == 38 ? style.fg : style.bg;
            if (params[i + 1] == 5 && i + 2 < params.size()) {
                target = params[i + 2] < 16 ? params[i + 2] : 100 + params[i + 2];
                i += 2;
            } else if (params[i + 1] == 2 && i + 4 < params.size()) {
                target = 1000;  // a direct colour: none of the 16
                i += 4;
            }
        }
    }
}

// Runs a program (found on the PATH) with standard input opened from
// stdin_path, and returns its exit status and standard output.
struct RunResult {
    int status;
    std::string output;
};

RunResult run(std::vector<std::string> args, const char* stdin_path, const std::string& tmux_dir = {}) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return {-1, {}};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdin_path, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid;
    std::vector<std::string> env_text = tmux_environment(tmux_dir);
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    RunResult result{-1, {}};
    if (rc == 0) {
        char buf[4096];
        for (;;) {
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            result.output.append(buf, static_cast<size_t>(n));
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(out[0]);
    return result;
}

}  // namespace

bool TmuxSession::tmux_available() {
    static const bool available = run({"tmux", "-V"}, "/dev/null").status == 0;
    return available;
}

TmuxSession::TmuxSession(int columns, int rows) : columns_(columns), rows_(rows) {
    static std::atomic<int> counter{0};
    socket_ = "rarovar-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    char dir_template[] = "/tmp/rarovar-tmux-XXXXXX";
    if (mkdtemp(dir_template) != nullptr) dir_ = dir_template;
}

TmuxSession::~TmuxSession() {
    // The window's processes are one process group led by the wrapper; the
    // server's end does not reliably end them, so they are ended first.
    if (pane_pid_ > 0) kill(-pane_pid_, SIGKILL);
    if (started_) tmux({"kill-server"});
    // The folder holds the wrapper's files and the server's socket.
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

std::string TmuxSession::file(const char* name) const { return dir_ + "/" + name; }

std::string TmuxSession::read_file(const char* name) const {
    std::ifstream f(file(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    std::string text = s.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

TmuxSession::Result TmuxSession::tmux(const std::vector<std::string>& args) {
    std::vector<std::string> full = {"tmux", "-L", socket_, "-f", "/dev/null"};
    full.insert(full.end(), args.begin(), args.end());
    RunResult r = run(full, "/dev/null", dir_);
    return {r.status, std::move(r.output)};
}

bool TmuxSession::start(const std::string& command_line, const std::optional<std::string>& piped_input) {
    if (started_ || dir_.empty()) return false;
    const std::string d = shell_quote(dir_);
    // The command's own shell notes its process id and becomes the command.
    if (!write_file(file("cmd.sh"), "exec 2>&3 3>&-\necho $$ > " + d + "/pid\nexec " + command_line + "\n"))
        return false;
    if (piped_input && !write_file(file("input"), *piped_input)) return false;
    if (mkfifo(file("go").c_str(), 0600) != 0) return false;
    // The wrapper survives the signals sent to the window's process group
    // while the command runs (a trap, not an ignore, so the command gets the
    // default dispositions), records the status and modes, then waits.
    std::string run;
    // The wrapper's own messages (such as the shell's note that the command
    // was killed) would land on the screen under test: the wrapper's errors
    // go nowhere, the command gets the terminal back as its fd 2 (cmd.sh).
    run += "exec 3>&2 2>/dev/null\n";
    run += "trap : INT TERM HUP QUIT\n";
    run += "stty -g > " + d + "/stty_before\n";
    if (piped_input) run += "cat " + d + "/input | sh " + d + "/cmd.sh\n";
    else run += "sh " + d + "/cmd.sh\n";
    run += "echo $? > " + d + "/status.part\n";
    run += "stty -g > " + d + "/stty_after\n";
    run += "mv " + d + "/status.part " + d + "/status\n";
    run += "trap - INT TERM HUP QUIT\n";
    run += "IFS= read -r text < " + d + "/go && printf '%s' \"$text\"\n";
    run += "exec sleep 600\n";
    if (!write_file(file("run.sh"), run)) return false;

    const Result r =
        tmux({"new-session", "-d", "-x", std::to_string(columns_), "-y", std::to_string(rows_), "sh " + d + "/run.sh"});
    started_ = true;  // the server may be up even when the command failed
    if (r.status != 0) return false;
    const Result pid = tmux({"display-message", "-p", "-t", "0", "#{pane_pid}"});
    pane_pid_ = static_cast<pid_t>(std::strtol(pid.output.c_str(), nullptr, 10));
    pane_tty_ = tmux({"display-message", "-p", "-t", "0", "#{pane_tty}"}).output;
    while (!pane_tty_.empty() && pane_tty_.back() == '\n') pane_tty_.pop_back();
    return pane_pid_ > 0 && !pane_tty_.empty();
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "0"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

void TmuxSession::send_text(std::string_view text) {
    if (text.empty()) return;
    tmux({"send-keys", "-t", "0", "-l", std::string(text)});
}

void TmuxSession::send_bytes(std::string_view bytes) {
    if (bytes.empty()) return;
    std::vector<std::string> args = {"send-keys", "-t", "0", "-H"};
    for (unsigned char b : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        args.emplace_back(hex);
    }
    tmux(args);
}

bool TmuxSession::resize(int columns, int rows, int timeout_ms) {
    if (tmux({"resize-window", "-t", "0", "-x", std::to_string(columns), "-y", std::to_string(rows)}).status != 0)
        return false;
    columns_ = columns;
    rows_ = rows;
    // tmux gives the pane's terminal its new size a little later: wait until
    // the command would see it.
    const int fd = open(pane_tty_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    const auto deadline = deadline_after(timeout_ms);
    bool sized = false;
    for (;;) {
        struct winsize ws {};
        if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col == columns && ws.ws_row == rows) {
            sized = true;
            break;
        }
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(POLL);
    }
    close(fd);
    return sized;
}

pid_t TmuxSession::command_pid() {
    const std::string text = read_file("pid");
    if (text.empty()) return -1;
    return static_cast<pid_t>(std::strtol(text.c_str(), nullptr, 10));
}

bool TmuxSession::signal_command(int signal_number) {
    const pid_t pid = command_pid();
    return pid > 0 && kill(pid, signal_number) == 0;
}

std::vector<std::string> TmuxSession::rows() {
    const Result r = tmux({"capture-pane", "-p", "-N", "-t", "0"});
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line) && static_cast<int>(lines.size()) < rows_) {
        line.resize(static_cast<size_t>(columns_), ' ');
        lines.push_back(line);
    }
    while (static_cast<int>(lines.size()) < rows_) lines.emplace_back(static_cast<size_t>(columns_), ' ');
    return lines;
}

std::string TmuxSession::escaped_capture() { return tmux({"capture-pane", "-p", "-e", "-N", "-t", "0"}).output; }

std::vector<std::vector<StyledCell>> TmuxSession::cells() {
    const std::string text = escaped_capture();
    std::vector<std::vector<StyledCell>> grid;
    std::vector<StyledCell> row;
    StyledCell style;  // the colours carry from one line to the next
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            grid.push_back(row);
            row.clear();
        } else if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            size_t j = i + 2;
            std::vector<int> params;
            int value = 0;
            bool have = false;
            while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';' || text[j] == ':')) {
                if (text[j] == ';' || text[j] == ':') {
                    params.push_back(have ? value : 0);
                    value = 0;
                    have = false;
                } else {
                    value = value * 10 + (text[j] - '0');
                    have = true;
                }
                ++j;
            }
            if (have) params.push_back(value);
            if (j < text.size() && text[j] == 'm') apply_sgr(params, style);
            i = j;
        } else {
            StyledCell cell = style;
            cell.ch = c;
            row.push_back(cell);
        }
    }
    if (!row.empty()) grid.push_back(row);
    grid.resize(static_cast<size_t>(rows_));
    for (auto& r : grid) r.resize(static_cast<size_t>(columns_), StyledCell{});
    return grid;
}

CursorState TmuxSession::cursor() {
    const Result r = tmux({"display-message", "-p", "-t", "0", "#{cursor_x} #{cursor_y} #{cursor_flag}"});
    CursorState c;
    int visible = 1;
    if (std::sscanf(r.output.c_str(), "%d %d %d", &c.column, &c.row, &visible) == 3) c.visible = visible != 0;
    return c;
}

bool TmuxSession::wait_until(const std::function<bool(const std::vector<std::string>&)>& condition, int timeout_ms) {
    const auto deadline = deadline_after(timeout_ms);
    for (;;) {
        if (condition(rows())) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(POLL);
    }
}

bool TmuxSession::wait_for_text(std::string_view text, int timeout_ms) {
    return wait_until(
        [text](const std::vector<std::string>& lines) {
            for (const std::string& line : lines)
                if (line.find(text) != std::string::npos) return true;
            return false;
        },
        timeout_ms);
}

bool TmuxSession::wait_for_row(int row, std::string_view prefix, int timeout_ms) {
    return wait_until(
        [row, prefix](const std::vector<std::string>& lines) {
            return row >= 0 && row < static_cast<int>(lines.size()) &&
                   lines[static_cast<size_t>(row)].starts_with(prefix);
        },
        timeout_ms);
}

bool TmuxSession::wait_for_quiet(int quiet_ms, int timeout_ms) {
    const auto deadline = deadline_after(timeout_ms);
    std::string last = escaped_capture();
    auto since = Clock::now();
    for (;;) {
        std::this_thread::sleep_for(POLL);
        const std::string now = escaped_capture();
        if (now != last) {
            last = now;
            since = Clock::now();
        } else if (Clock::now() - since >= std::chrono::milliseconds(quiet_ms)) {
            return true;
        }
        if (Clock::now() >= deadline) return false;
    }
}

bool TmuxSession::wait_for_exit(int timeout_ms) {
    const auto deadline = deadline_after(timeout_ms);
    for (;;) {
        if (access(file("status").c_str(), F_OK) == 0) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(POLL);
    }
}

int TmuxSession::exit_status() {
    const std::string text = read_file("status");
    if (text.empty()) return -1;
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

std::string TmuxSession::stty_now() {
    if (pane_tty_.empty()) return {};
    std::string text = run({"stty", "-g"}, pane_tty_.c_str()).output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string TmuxSession::stty_before() { return read_file("stty_before"); }
std::string TmuxSession::stty_after() { return read_file("stty_after"); }

bool TmuxSession::write_after_exit(std::string_view text, int timeout_ms) {
    // The wrapper is blocked opening the fifo for reading once the command has
    // ended; without a reader the open fails at once instead of hanging.
    const auto deadline = deadline_after(timeout_ms);
    int fd;
    while ((fd = open(file("go").c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(POLL);
    }
    std::string line(text);
    line += '\n';
    const ssize_t n = write(fd, line.data(), line.size());
    close(fd);
    if (n != static_cast<ssize_t>(line.size())) return false;
    return wait_for_text(text, timeout_ms);
}
