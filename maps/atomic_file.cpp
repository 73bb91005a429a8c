#include "maps/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <vector>

namespace rarovar::maps {

namespace fs = std::filesystem;

namespace {

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string reason(int error_number) { return std::strerror(error_number); }

constexpr char kTemporary[] = ".rarovar-tmp-";

// ---- What the signal handler may touch --------------------------------
//
// The temporaries of every live FileSet are listed in a fixed table of
// C strings the handler can read without allocating. The table changes
// only under a gate: code that creates, renames or removes a temporary
// takes it (free -> busy); a handler that finds it busy notes the signal
// and returns, and the code that holds it raises the signal again when it
// lets go, so the handler never sees a half-made change. A handler that
// finds it free closes it for good (free -> dying), removes every listed
// temporary and ends the program as the signal would.

constexpr int kSlots = 128;
std::atomic<char*> g_slot_path[kSlots];
std::atomic<bool> g_slot_directory[kSlots];

enum : int { kFree = 0, kBusy = 1, kDying = 2 };
std::atomic<int> g_gate{kFree};
std::atomic<int> g_pending{0};

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[3];
bool g_installed = false;  // changed only under the gate

// Removes a file, or a directory and what it holds, with system calls only
// (the signal handler uses it). A GDAL dataset may be a folder of files.
void remove_tree(int at, const char* name, int depth) {
    if (unlinkat(at, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
    const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && depth < 8) {
        // Entries removed while the folder is read may hide others from
        // the same pass: read it again until a pass removes nothing.
        for (int pass = 0; pass < 4; ++pass) {
            bool removed = false;
            alignas(8) char buf[4096];
            lseek(fd, 0, SEEK_SET);
            for (ssize_t n; (n = getdents64(fd, buf, sizeof buf)) > 0;) {
                for (ssize_t off = 0; off < n;) {
                    const auto* e = reinterpret_cast<const struct dirent64*>(buf + off);
                    off += e->d_reclen;
                    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
                    remove_tree(fd, e->d_name, depth + 1);
                    removed = true;
                }
            }
            if (!removed) break;
        }
    }
    if (fd >= 0) close(fd);
    unlinkat(at, name, AT_REMOVEDIR);
}

void on_ending_signal(int sig) {
    const int saved = errno;
    int expected = kFree;
    if (g_gate.compare_exchange_strong(expected, kDying)) {
        for (int i = 0; i < kSlots; ++i)
            if (const char* p = g_slot_path[i].load()) {
                if (g_slot_directory[i].load()) remove_tree(AT_FDCWD, p, 0);
                else unlink(p);
            }
    } else if (expected == kBusy) {
        g_pending.store(sig);
        errno = saved;
        return;
    }
    // As the program was before: the signal, blocked while its handler
    // runs, is taken again as it returns (the default ends the program).
    for (int i = 0; i < 3; ++i)
        if (kEndingSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
    raise(sig);
    errno = saved;
}

// Under the gate.
void install_handlers() {
    if (g_installed) return;
    g_installed = true;
    for (int i = 0; i < 3; ++i) {
        const int sig = kEndingSignals[i];
        if (sigaction(sig, nullptr, &g_previous[i]) != 0 || g_previous[i].sa_handler == SIG_IGN) continue;  // nohup
        struct sigaction sa {};
        sa.sa_handler = on_ending_signal;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        for (int other : kEndingSignals) sigaddset(&sa.sa_mask, other);
        sigaction(sig, &sa, nullptr);
    }
}

// False when a signal is ending the program: nothing more is created.
bool take_gate() {
    for (;;) {
        int expected = kFree;
        if (g_gate.compare_exchange_weak(expected, kBusy)) return true;
        if (expected == kDying) return false;
        sched_yield();  // another thread of ours holds it for a moment
    }
}

void give_gate() {
    g_gate.store(kFree);
    if (const int sig = g_pending.exchange(0)) raise(sig);
}

int take_slot(const std::string& path, bool directory) {
    for (int i = 0; i < kSlots; ++i)
        if (!g_slot_path[i].load()) {
            g_slot_directory[i].store(directory);
            g_slot_path[i].store(strdup(path.c_str()));
            return i;
        }
    return -1;
}

void free_slot(int slot) {
    if (slot >= 0) std::free(g_slot_path[slot].exchange(nullptr));
}

std::string random_letters() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
        static std::atomic<unsigned> counter{0};
        const unsigned seed = unsigned(getpid()) * 2654435761u + counter.fetch_add(1) * 40503u + unsigned(time(nullptr));
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string s;
    for (unsigned char b : bytes) s += alphabet[b % (sizeof alphabet - 1)];
    return s;
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the temporaries in `dir` that no live process holds: a killed
// run's. One that a run holds is locked, and is left alone.
void remove_stale_temporaries(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> candidates;
    while (const dirent* e = readdir(d))
        if (is_temporary_name(e->d_name)) candidates.push_back(dir + "/" + e->d_name);
    closedir(d);
    for (const std::string& p : candidates) {
        const int fd = open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held, now;
        if (fstat(fd, &held) == 0 && (S_ISREG(held.st_mode) || S_ISDIR(held.st_mode)) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(p.c_str(), &now) == 0 && same_inode(held, now)) {
            // The lock is held through the removal: a run that has just
            // made this name waits on it, then finds its file gone and
            // makes another.
            remove_tree(AT_FDCWD, p.c_str(), 0);
        }
        close(fd);
    }
}

int sync_file(const std::string& p) {
    const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int failure = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return failure;
}

// Every file under `p` is not empty and is synced.
bool check_written(const std::string& p, std::string& error) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) {
        error = base_of(p) + ": " + reason(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(p, ec))
            if (!check_written(e.path().string(), error)) return false;
        if (ec) error = base_of(p) + ": " + ec.message();
        return !ec;
    }
    if (!S_ISREG(st.st_mode)) {
        error = base_of(p) + " was written as something other than a file";
        return false;
    }
    if (st.st_size == 0) {
        error = base_of(p) + " was left empty";
        return false;
    }
    if (const int failure = sync_file(p)) {
        error = base_of(p) + ": " + reason(failure);
        return false;
    }
    return true;
}

bool write_all(int fd, const char* data, size_t size, int& failure) {
    for (size_t done = 0; failure == 0 && done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failure = n < 0 ? errno : EIO;
        else done += size_t(n);
    }
    return failure == 0;
}

}  // namespace

bool is_temporary_name(const std::string& name) {
    // Also the names the program once gave them, ".NAME.rarovar-tmp-XXXXXX".
    const size_t tail = sizeof kTemporary - 1 + 6;
    if (name.size() < tail || name[0] != '.') return false;
    if (name.compare(name.size() - tail, sizeof kTemporary - 1, kTemporary) != 0) return false;
    return std::all_of(name.end() - 6, name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

bool names_standard_output(const std::string& given) {
    return given == "-" || given == "/dev/stdout" || given == "/dev/fd/1" || given == "/proc/self/fd/1";
}

bool resolve_target(const std::string& given, Target& target, std::string& error) {
    target = Target{given, given, false};
    if (names_standard_output(given)) {
        target.standard_output = true;
        target.path.clear();
        return true;
    }
    if (given == "/dev/stderr" || given == "/dev/fd/2" || given == "/proc/self/fd/2") {
        error = given + ": is standard error, where the messages go";
        return false;
    }
    if (given.empty()) {
        error = "an empty file name";
        return false;
    }
    // Follow a chain of symlinks to the file the last one names.
    std::string path = given;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) break;  // not there: created
        if (!S_ISLNK(st.st_mode)) break;
        if (hops == 40) {
            error = given + ": too many levels of symbolic links";
            return false;
        }
        char buf[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
        if (n < 0) {
            error = given + ": cannot be written (" + reason(errno) + ")";
            return false;
        }
        const std::string link(buf, size_t(n));
        // /dev/fd/N of a pipe or a socket names no file ("pipe:[1234]").
        if (link.find(":[") != std::string::npos && link[0] != '/' && directory_of(path).find("/fd") != std::string::npos) {
            error = given + ": is not a regular file (a device, a FIFO or a socket), and is not replaced";
            return false;
        }
        path = link[0] == '/' ? link : directory_of(path) + "/" + link;
    }
    const std::string base = base_of(path);
    if (base.empty() || base == "." || base == "..") {
        error = given + ": not a file name";
        return false;
    }
    if (is_temporary_name(base)) {
        error = given + ": is named as this program's temporary files, which it removes";
        return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = given + ": is a directory";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = given + ": is not a regular file (a device, a FIFO or a socket), and is not replaced";
            return false;
        }
    }
    target.path = path;
    return true;
}

FileIdentity identity_of(const std::string& path) {
    FileIdentity id;
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    id.normal = (ec ? fs::absolute(path).lexically_normal() : p).string();
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
    }
    return id;
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
    if (a.normal == b.normal) return true;
    return a.exists && b.exists && a.dev == b.dev && a.ino == b.ino;
}

namespace {
bool is_file_of(int fd, const FileIdentity& id) {
    struct stat st;
    return id.exists && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == id.dev && st.st_ino == id.ino;
}
}  // namespace

bool is_standard_output(const FileIdentity& id) { return is_file_of(STDOUT_FILENO, id); }
bool is_standard_error(const FileIdentity& id) { return is_file_of(STDERR_FILENO, id); }

// Makes a temporary beside `beside`, locked and listed for the signal
// handler. The file (or directory) is created with the mode asked of the
// system, 0666 (0777), so it gets what the umask leaves, as any file the
// user's shell makes.
bool FileSet::create(const std::string& beside, bool directory, Held& held, std::string& error) {
    const std::string dir = directory_of(beside);
    remove_stale_temporaries(dir);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!take_gate()) {
            error = beside + ": cannot be written (interrupted)";
            return false;
        }
        install_handlers();
        const std::string temp = dir + "/" + kTemporary + random_letters();
        int fd = -1;
        int failure = 0;
        if (directory) {
            if (mkdir(temp.c_str(), 0777) != 0) failure = errno;
            else if ((fd = open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0)
                failure = errno == ENOENT ? EEXIST : errno;  // made, then taken by a sweep: another name
        } else if ((fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)) < 0) {
            failure = errno;
        }
        const int slot = fd < 0 ? -1 : take_slot(temp, directory);
        if (fd >= 0 && slot < 0) {
            remove_tree(AT_FDCWD, temp.c_str(), 0);
            close(fd);
        }
        give_gate();
        if (failure == EEXIST) continue;
        if (failure != 0) {
            error = beside + ": cannot be written (" + reason(failure) + ")";
            return false;
        }
        if (slot < 0) {
            error = beside + ": cannot be written (too many files at once)";
            return false;
        }
        held = Held{temp, fd, slot, directory};
        // Another run's sweep may have found the name before it was locked;
        // it then holds the lock while it removes it: wait for it, and if the
        // name is gone, make another.
        int locked;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat mine, now;
        if (locked == 0 && fstat(fd, &mine) == 0 && mine.st_nlink > 0 && lstat(temp.c_str(), &now) == 0 &&
            same_inode(mine, now))
            return true;
        release(held, false);
        if (locked != 0) {
            error = beside + ": cannot be written (" + reason(errno) + ")";
            return false;
        }
    }
    error = beside + ": cannot be written (no free temporary name)";
    return false;
}

// Closes the temporary's lock and takes it off the handler's table;
// removes it first when `remove`.
void FileSet::release(Held& held, bool remove) {
    if (held.fd < 0) return;
    const bool gate = take_gate();  // else the handler is removing it
    if (remove && gate) remove_tree(AT_FDCWD, held.temp.c_str(), 0);
    if (gate) free_slot(held.slot);
    close(held.fd);
    held.fd = -1;
    if (gate) give_gate();
}

FileSet::~FileSet() {
    for (Held& h : held_) release(h, true);
}

void FileSet::adopt(FileSet&& other) {
    held_.insert(held_.end(), other.held_.begin(), other.held_.end());
    staged_.insert(staged_.end(), other.staged_.begin(), other.staged_.end());
    other.held_.clear();
    other.staged_.clear();
}

bool FileSet::stage(const std::string& path, const std::string& text, std::string& error) {
    Held held;
    if (!create(path, false, held, error)) return false;
    held_.push_back(held);
    staged_.push_back({held.temp, path});
    int failure = 0;
    if (write_all(held.fd, text.data(), text.size(), failure) && fsync(held.fd) != 0 && errno != EINVAL)
        failure = errno;
    if (failure != 0) error = path + ": cannot be written (" + reason(failure) + ")";
    return failure == 0;
}

namespace {

// A stream buffer onto a file descriptor that keeps the first failure.
class FdBuffer : public std::streambuf {
public:
    explicit FdBuffer(int fd) : fd_(fd), buffer_(1 << 16) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    int failure() const { return failure_; }
    bool flush() {
        const size_t n = size_t(pptr() - pbase());
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return write_all(fd_, buffer_.data(), n, failure_);
    }

protected:
    int_type overflow(int_type ch) override {
        if (!flush()) return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n >= std::streamsize(buffer_.size())) {
            // A large piece goes straight to the file, after what is buffered.
            if (!flush() || !write_all(fd_, s, size_t(n), failure_)) return 0;
            return n;
        }
        return std::streambuf::xsputn(s, n);
    }
    int sync() override { return flush() ? 0 : -1; }
    // The file seeks (a KMZ's archive goes back to an entry's header once
    // the entry is written): what is buffered goes first.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (!flush()) return pos_type(off_type(-1));
        const int whence = dir == std::ios_base::beg ? SEEK_SET : dir == std::ios_base::cur ? SEEK_CUR : SEEK_END;
        const off_t at = lseek(fd_, off_t(off), whence);
        return pos_type(off_type(at < 0 ? -1 : at));
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    int fd_;
    int failure_ = 0;
    std::vector<char> buffer_;
};

}  // namespace

bool FileSet::stage_stream(const std::string& path, const std::function<void(std::ostream&)>& write,
                           std::string& error) {
    Held held;
    if (!create(path, false, held, error)) return false;
    held_.push_back(held);
    staged_.push_back({held.temp, path});
    FdBuffer buffer(held.fd);
    {
        // The first failed write (a full disk) ends the writer there: all it
        // would write after goes nowhere, and a map of thousands of areas
        // takes minutes to walk. Whatever the writer throws once the file
        // has failed is that failure.
        std::ostream stream(&buffer);
        stream.exceptions(std::ios::badbit);
        try {
            write(stream);
        } catch (...) {
            if (buffer.failure() == 0) throw;
        }
    }
    int failure = buffer.failure();
    if (buffer.flush() && fsync(held.fd) != 0 && errno != EINVAL) failure = errno;
    if (failure == 0) failure = buffer.failure();
    if (failure != 0) error = path + ": cannot be written (" + reason(failure) + ")";
    return failure == 0;
}

bool FileSet::copy_beside(const std::string& from, const std::string& to, std::string& error) {
    std::string bytes;
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    int failure = in < 0 ? errno : 0;
    char buf[65536];
    for (ssize_t n; failure == 0 && (n = read(in, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failure = errno;
        else bytes.append(buf, size_t(n));
    }
    if (in >= 0) close(in);
    if (failure != 0) {
        error = to + ": cannot be written (" + reason(failure) + ")";
        return false;
    }
    return stage(to, bytes, error);
}

bool FileSet::stage_by_name(const std::string& path,
                            const std::function<bool(const std::string& file, std::string& error)>& make,
                            const Check& check, std::string& error) {
    Held held;
    if (!create(path, true, held, error)) return false;
    held_.push_back(held);
    const std::string file = held.temp + "/" + base_of(path);
    std::string why;
    if (!make(file, why)) {
        // GDAL's messages name the file it was given: name the one asked for.
        const std::string inside = held.temp + "/";
        for (size_t at; (at = why.find(inside)) != std::string::npos;) why.replace(at, inside.size(), "");
        const std::string relative = base_of(held.temp) + "/";
        for (size_t at; (at = why.find(relative)) != std::string::npos;) why.replace(at, relative.size(), "");
        error = path + ": cannot be written (" + why + ")";
        return false;
    }
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(held.temp, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    if (ec || std::find(names.begin(), names.end(), base_of(path)) == names.end()) {
        error = path + ": cannot be written (the format wrote no file of that name)";
        return false;
    }
    for (const std::string& name : names) {
        const std::string written = held.temp + "/" + name;
        if (!check_written(written, why)) {
            error = path + ": cannot be written (" + why + ")";
            return false;
        }
        std::string to;
        if (!check(name == base_of(path) ? path : directory_of(path) + "/" + name, to, error)) return false;
        if (directory_of(to) == directory_of(path)) {
            staged_.push_back({written, to});
        } else {
            // A side file that is a symlink into another folder: renamed
            // across folders it might cross file systems, so its bytes go to
            // a temporary beside the file the link names.
            struct stat st;
            if (lstat(written.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                error = to + ": cannot be written (a folder GDAL wrote cannot be moved there)";
                return false;
            }
            if (!copy_beside(written, to, error)) return false;
        }
    }
    return true;
}

bool FileSet::commit(std::string& error) {
    // Runs writing into the same folders take turns here, each renaming its
    // whole set: the files of two runs are never mixed.
    std::vector<std::string> dirs;
    for (const Staged& s : staged_) dirs.push_back(directory_of(s.path));
    std::sort(dirs.begin(), dirs.end());
    dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
    std::vector<int> dir_fds;
    struct Closer {
        std::vector<int>& fds;
        ~Closer() {
            for (int fd : fds) close(fd);
        }
    } closer{dir_fds};
    for (const std::string& d : dirs) {
        const int fd = open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            error = d + ": cannot be written (" + reason(errno) + ")";
            return false;
        }
        dir_fds.push_back(fd);
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }

    if (!take_gate()) {
        error = staged_.empty() ? std::string("interrupted") : staged_[0].path + ": cannot be written (interrupted)";
        return false;
    }
    size_t renamed = 0;
    int failure = 0;
    for (; renamed < staged_.size(); ++renamed)
        if (std::rename(staged_[renamed].temp.c_str(), staged_[renamed].path.c_str()) != 0) {
            failure = errno;
            break;
        }
    if (failure == 0) {
        // Every temporary is now a target (or an emptied directory): none
        // is the handler's to remove.
        for (Held& h : held_) {
            if (h.directory) remove_tree(AT_FDCWD, h.temp.c_str(), 0);
            free_slot(h.slot);
            close(h.fd);
            h.fd = -1;
        }
        held_.clear();
    }
    give_gate();
    if (failure != 0) {
        error = staged_[renamed].path + ": cannot be written (" + reason(failure) + ")";
        staged_.erase(staged_.begin(), staged_.begin() + long(renamed));
        return false;
    }
    staged_.clear();
    for (size_t i = 0; i < dir_fds.size(); ++i)
        if (fsync(dir_fds[i]) != 0 && errno != EINVAL) {
            error = dirs[i] + ": the folder could not be synced (" + reason(errno) + ")";
            return false;
        }
    return true;
}

}  // namespace rarovar::maps
