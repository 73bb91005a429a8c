#pragma once
// Opening what a command reads. Every input file goes through open_input,
// so that a directory, a missing file or one that cannot be read is
// refused the same way whichever command is given it.
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rarovar::inputs {

// A file that cannot be read: "PATH: is a directory", "PATH: cannot be
// read: No such file or directory". The command line prints it after
// "rarovar: " and exits with status 2.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& path, const std::string& reason);
};

// Bytes in pieces, as a reader asks for them.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes into `buffer`; 0 only at the end. May return fewer
    // than asked for (a pipe gives what has arrived). FileError on a read
    // error.
    virtual size_t read(char* buffer, size_t size) = 0;
    // Whether more bytes may take time to arrive (a pipe or a terminal, not
    // a regular file or text in memory): a writer answering what was read
    // flushes before such a source is read again.
    virtual bool may_wait() const { return false; }
};

// Text in memory, given out in pieces of at most `piece` bytes (a reader
// is tested on every way its input may be cut this way).
class TextSource : public ByteSource {
public:
    explicit TextSource(std::string_view text, size_t piece = size_t(-1)) : text_(text), piece_(piece) {}
    size_t read(char* buffer, size_t size) override;

private:
    std::string_view text_;
    size_t piece_;
};

// The file at `path`, opened for reading: FileError when it is a directory,
// does not exist or cannot be read. "-" is not special here.
std::unique_ptr<ByteSource> open_input(const std::string& path);

// Standard input, read with the system's read (no stdio buffering in the
// way, so that a pipe's bytes are given as they arrive).
std::unique_ptr<ByteSource> standard_input();

// A stream (for tests and callers that hold one); standard input when
// `in` is std::cin.
std::unique_ptr<ByteSource> stream_input(std::istream& in);

// How much of an input a reader that holds it whole takes in: at most
// `bytes` bytes, no line longer than MAX_LINE. `what` names the kind of
// input in the message ("a pattern file").
struct InputLimit {
    const char* what;
    size_t bytes;
};

// The longest line any reader of a whole input takes, as batch's records.
constexpr size_t MAX_LINE = size_t(1) << 20;

// The inputs read whole, each with room to spare beyond what one holds in
// use: a HAAT or pattern file (36000 rows of a few numbers), a file of
// stations (a million rows).
constexpr InputLimit TABLE_FILE{"a HAAT or pattern file", size_t(16) << 20};
constexpr InputLimit STATION_FILE{"a file of stations", size_t(256) << 20};
// A terrain profile: a million points of a dozen bytes each.
// A list of places: the built-in one is a few megabytes.
constexpr InputLimit PLACES_FILE{"a list of places", size_t(64) << 20};
constexpr InputLimit PROFILE_FILE{"a terrain profile file", size_t(16) << 20};

// All of `source`, `name` naming it in messages. A FileError as soon as it
// holds more than limit.bytes ("NAME: more than 16 MiB, larger than a HAAT
// or pattern file may be") or a line longer than MAX_LINE ("NAME: line 3
// is longer than 1 MiB"), before more is held in memory: /dev/zero or a
// runaway pipe ends the read, not the program.
std::string read_all(ByteSource& source, const std::string& name, InputLimit limit);

// The whole file at `path`, through open_input, within `limit`.
std::string read_file(const std::string& path, InputLimit limit);

}  // namespace rarovar::inputs
