/*
 * Gives files, standard input, streams and text in memory one reading interface, and reads whole
 * inputs under limits. read_file opens a path and hands the source to read_all, which takes pieces
 * until a read returns 0 and checks total size and line length as it goes. Failures are thrown as
 * FileError, its message opening with the input's name.
 */
#include "inputs/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <istream>

#include "inputs/text.h"

namespace rarovar::inputs {

namespace {

// A file descriptor, read until its end.
class FdSource : public ByteSource {
public:
    FdSource(int fd, std::string name, bool owned) : fd_(fd), name_(std::move(name)), owned_(owned) {
        struct stat st {};
        // When fstat fails the kind is unknown, so the source counts as one that may wait.
        may_wait_ = fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode);
    }
    ~FdSource() override {
        if (owned_) ::close(fd_);
    }
    size_t read(char* buffer, size_t size) override {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, size);
            if (n >= 0) return size_t(n);
            // A signal arrived before any byte was read, so nothing is lost by asking again.
            if (errno == EINTR) continue;
            throw FileError(name_, std::string("cannot be read: ") + std::strerror(errno));
        }
    }
    bool may_wait() const override { return may_wait_; }

private:
    int fd_;
    std::string name_;
    bool owned_;
    bool may_wait_ = true;
};

class StreamSource : public ByteSource {
public:
    explicit StreamSource(std::istream& in) : in_(in) {}
    size_t read(char* buffer, size_t size) override {
        in_.read(buffer, std::streamsize(size));
        // A short last piece sets the stream's fail bit as well as its end bit, so the count
        // decides what was read and only bad() is an error.
        const size_t n = size_t(in_.gcount());
        if (in_.bad()) throw FileError("standard input", "cannot be read");
        return n;
    }

private:
    std::istream& in_;
};

// "16 MiB", "1 MiB": a limit in messages (every limit a whole number of
// MiB or of KiB).
std::string size_text(size_t bytes) {
    // The largest unit that divides evenly is used: 1572864 bytes is not a whole number of MiB and
    // becomes "1536 KiB".
    if (bytes % (size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

FileError::FileError(const std::string& path, const std::string& reason)
    : std::runtime_error(shown(path) + ": " + reason) {}

size_t TextSource::read(char* buffer, size_t size) {
    // Ten bytes with a piece of 4 come out as 4, 4, 2 and then 0, the end.
    const size_t n = std::min({size, piece_, text_.size()});
    std::memcpy(buffer, text_.data(), n);
    text_.remove_prefix(n);
    return n;
}

std::unique_ptr<ByteSource> open_input(const std::string& path) {
    if (path.empty()) throw FileError("''", "an empty file name");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(path, std::string("cannot be read: ") + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        // Saved first, because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        throw FileError(path, std::string("cannot be read: ") + std::strerror(e));
    }
    // Opening a directory read-only succeeds, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw FileError(path, "is a directory");
    }
    return std::make_unique<FdSource>(fd, path, true);
}

std::unique_ptr<ByteSource> standard_input() { return std::make_unique<FdSource>(0, "standard input", false); }

std::unique_ptr<ByteSource> stream_input(std::istream& in) {
    if (&in == &std::cin) return standard_input();
    return std::make_unique<StreamSource>(in);
}

std::string read_all(ByteSource& source, const std::string& name, InputLimit limit) {
    std::string text;
    char buffer[1 << 16];
    size_t line_start = 0;  // where the line being read began, in text
    long line = 1;
    for (size_t n; (n = source.read(buffer, sizeof buffer)) > 0;) {
        // Checked before the append, so text never exceeds the limit and this subtraction cannot
        // wrap.
        if (n > limit.bytes - text.size())
            throw FileError(name, "more than " + size_text(limit.bytes) + ", larger than " + limit.what + " may be");
        const size_t from = text.size();
        text.append(buffer, n);
        for (size_t i = from; i < text.size(); ++i) {
            if (text[i] != '\n' && text[i] != '\r') continue;
            // Leaves line_start and line at the overlong line, so the check after the loop reports
            // the right number.
            if (i - line_start > MAX_LINE) break;
            line_start = i + 1;
            // CR LF is one line end.
            if (text[i] == '\n' && i > 0 && text[i - 1] == '\r') continue;
            ++line;
        }
        // Covers an unfinished line too, so input without line ends is stopped within one piece of
        // passing MAX_LINE.
        if (text.size() - line_start > MAX_LINE)
            throw FileError(name, "line " + std::to_string(line) + " is longer than " + size_text(MAX_LINE));
    }
    return text;
}

std::string read_file(const std::string& path, InputLimit limit) {
    const std::unique_ptr<ByteSource> source = open_input(path);
    return read_all(*source, path, limit);
}

}  // namespace rarovar::inputs
