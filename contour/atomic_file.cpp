/*
 * Writes output text to temporary files and then renames them over their targets. The list staged_
 * ties the steps together: stage adds an entry for its temporary file, commit empties the list by
 * renaming, and the destructor unlinks whatever is still listed. A caller stages its files first
 * and commits only if those calls succeeded.
 */
#include "contour/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rarovar::contour {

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

}  // namespace

FileSet::~FileSet() {
    for (const Staged& s : staged_) unlink(s.temp.c_str());
}

bool FileSet::stage(const std::string& path, const std::string& text, std::string& error) {
    const std::string base = base_of(path);
    if (base.empty() || base == "." || base == "..") {
        error = path + ": not a file name";
        return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = path + ": is a directory";
        return false;
    }
    // The temporary file sits in the target's own directory because rename cannot cross file
    // systems: out/map.svg gives out/.map.svg. and six characters chosen by mkstemp.
    std::string temp = directory_of(path) + "/." + base + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    // Listed before any write, so that a failure further down still leaves the file to the
    // destructor.
    staged_.push_back({temp, path});
    // mkstemp creates the file for its owner alone, so the usual mode is set here.
    int failure = fchmod(fd, creation_mode()) == 0 ? 0 : errno;
    for (size_t done = 0; failure == 0 && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failure = n < 0 ? errno : EIO;
        else done += size_t(n);
    }
    if (close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) error = path + ": cannot be written (" + std::strerror(failure) + ")";
    return failure == 0;
}

bool FileSet::commit(std::string& error) {
    for (size_t i = 0; i < staged_.size(); ++i) {
        if (std::rename(staged_[i].temp.c_str(), staged_[i].path.c_str()) != 0) {
            error = staged_[i].path + ": cannot be written (" + std::strerror(errno) + ")";
            // Entries before i are already in place; dropping them leaves the destructor only the
            // temporary files that remain.
            staged_.erase(staged_.begin(), staged_.begin() + long(i));
            return false;
        }
    }
    staged_.clear();
    return true;
}

}  // namespace rarovar::contour
