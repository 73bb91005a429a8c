#include "maps/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

// The mode a newly created file gets: 0666 less the umask.
mode_t creation_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string reason(int error_number) { return std::strerror(error_number); }

// The temporaries a run killed before its commit left for `path`: the
// prefix and exactly the six characters mkstemp puts after it.
void remove_stale_temporaries(const std::string& path) {
    const std::string prefix = temporary_prefix(path);
    DIR* d = opendir(directory_of(path).c_str());
    if (!d) return;
    std::vector<std::string> stale;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) stale.push_back(name);
    }
    closedir(d);
    for (const std::string& name : stale) {
        std::error_code ec;
        fs::remove_all(fs::path(directory_of(path)) / name, ec);
    }
}

}  // namespace

std::string temporary_prefix(const std::string& path) {
    std::string s = ".";
    s += base_of(path);
    s += ".rarovar-tmp-";
    return s;
}

bool resolve_target(const std::string& given, Target& target, std::string& error) {
    target = Target{given, given, false};
    if (given == "-" || given == "/dev/stdout") {
        target.standard_output = true;
        target.path.clear();
        return true;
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
        path = link[0] == '/' ? link : directory_of(path) + "/" + link;
    }
    const std::string base = base_of(path);
    if (base.empty() || base == "." || base == "..") {
        error = given + ": not a file name";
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

bool is_standard_output(const FileIdentity& id) {
    struct stat st;
    return id.exists && fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == id.dev &&
           st.st_ino == id.ino;
}

FileSet::~FileSet() {
    for (const Staged& s : staged_) {
        std::error_code ec;
        if (s.directory) fs::remove_all(s.temp, ec);
        else unlink(s.temp.c_str());
    }
}

bool FileSet::stage(const std::string& path, const std::string& text, std::string& error) {
    remove_stale_temporaries(path);
    std::string temp = directory_of(path) + "/" + temporary_prefix(path) + "XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = path + ": cannot be written (" + reason(errno) + ")";
        return false;
    }
    staged_.push_back({temp, path, false});
    int failure = fchmod(fd, creation_mode()) == 0 ? 0 : errno;
    for (size_t done = 0; failure == 0 && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failure = n < 0 ? errno : EIO;
        else done += size_t(n);
    }
    if (close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) error = path + ": cannot be written (" + reason(failure) + ")";
    return failure == 0;
}

bool FileSet::stage_by_name(const std::string& path,
                            const std::function<bool(const std::string& file, std::string& error)>& make,
                            std::string& error) {
    remove_stale_temporaries(path);
    std::string temp = directory_of(path) + "/" + temporary_prefix(path) + "XXXXXX";
    if (!mkdtemp(temp.data())) {
        error = path + ": cannot be written (" + reason(errno) + ")";
        return false;
    }
    staged_.push_back({temp, path, true});
    std::string why;
    if (!make(temp + "/" + base_of(path), why)) {
        error = path + ": cannot be written (" + why + ")";
        return false;
    }
    return true;
}

bool FileSet::commit(std::string& error) {
    for (size_t i = 0; i < staged_.size(); ++i) {
        const Staged& s = staged_[i];
        bool ok = true;
        if (s.directory) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(s.temp, ec)) {
                const std::string to = directory_of(s.path) + "/" + e.path().filename().string();
                if (std::rename(e.path().c_str(), to.c_str()) != 0) {
                    ok = false;
                    break;
                }
            }
            if (ok) fs::remove_all(s.temp, ec);
        } else {
            ok = std::rename(s.temp.c_str(), s.path.c_str()) == 0;
        }
        if (!ok) {
            error = s.path + ": cannot be written (" + reason(errno) + ")";
            staged_.erase(staged_.begin(), staged_.begin() + long(i));
            return false;
        }
    }
    staged_.clear();
    return true;
}

}  // namespace rarovar::maps
