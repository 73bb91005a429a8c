#pragma once
// Runs a piece of a test in a child process under one resource limit (the
// size of a file, the address space), and gives back its exit status and
// what it wrote as messages: the limit never reaches the test itself.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

namespace test_support {

struct ChildRun {
    int status = -1;  // the exit status, -1 when the child did not exit
    std::string err;
};

// `body` returns the status and the messages; the limit is `resource` at
// `bytes`, or at the address space in use plus `bytes` for RLIMIT_AS. A
// file grown past the limit fails with EFBIG (SIGXFSZ is ignored).
inline ChildRun under_limit(int resource, rlim_t bytes, const std::function<std::pair<int, std::string>()>& body) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        if (resource == RLIMIT_AS) {
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            bytes += rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
        }
        const rlimit limit{bytes, bytes};
        setrlimit(resource, &limit);
        const auto [status, err] = body();
        (void)!::write(pipe_fds[1], err.data(), err.size());
        _exit(status);
    }
    close(pipe_fds[1]);
    ChildRun run;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) run.err.append(buf, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

}  // namespace test_support
