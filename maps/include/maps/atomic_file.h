#pragma once
// Output files written whole or not at all, and the checks that decide
// where each goes before anything is written.
//
// Each file's text goes first to a new temporary file beside its target,
// named `.rarovar-tmp-XXXXXX` (created afresh, never an existing one; the
// name holds no extension, so that no library reads a format or an archive
// into it), written and synced to the disk; only when every file of the set
// is there are they renamed into place, one after the other, so that a run
// that fails leaves no half-written file and no mix of old and new ones.
//
// A run holds a lock on each of its temporaries for as long as it lives.
// Temporaries in a target's folder that no live process holds (those of a
// killed run) are removed by the next run that writes there; those of a
// run still writing are left alone, and two runs committing into the same
// folder take turns, so each set lands whole. SIGINT, SIGTERM and SIGHUP
// while a set is staged remove its temporaries and leave every target as it
// was; one that comes during the renames is held until the last of them.
#include <sys/types.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace rarovar::maps {

// Where one output goes.
struct Target {
    std::string given;             // as typed
    std::string path;              // the file replaced: a symlink followed to the file it names
    bool standard_output = false;  // "-", "/dev/stdout" or "/dev/fd/1"
};

// Whether `given` names standard output: "-", "/dev/stdout", "/dev/fd/1"
// or "/proc/self/fd/1".
bool names_standard_output(const std::string& given);

// Resolves `given`. The names of standard output (above) are that. A symlink is followed (through a chain of them) to
// the file it names, which is the one replaced; the link itself is kept.
// Refuses, with the reason in `error` naming the file, an empty name, a
// name that is not a file's ("/", "dir/.."), standard error, a directory,
// anything else that exists and is not a regular file (a device, a FIFO, a
// socket, a pipe behind /dev/fd/N) and a name this program gives its
// temporaries.
bool resolve_target(const std::string& given, Target& target, std::string& error);

// A file's identity for telling whether two names are one file: its path
// made absolute and normal (".", "..", "//" and symlinks of the directories
// that exist resolved), and its device and inode when it exists.
struct FileIdentity {
    std::string normal;
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
};
FileIdentity identity_of(const std::string& path);
bool same_file(const FileIdentity& a, const FileIdentity& b);
// Whether the file is where standard output goes (`> file` in a shell): a
// file renamed into place there would take the place of what the program
// writes to standard output, and that would be lost.
bool is_standard_output(const FileIdentity& id);
// The same for standard error (`2> file`): the messages would be lost.
bool is_standard_error(const FileIdentity& id);

// Whether `name` (a file name, no folder) is one this program gives its
// temporaries: ".rarovar-tmp-" and six letters or digits.
bool is_temporary_name(const std::string& name);

class FileSet {
public:
    FileSet() = default;
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;
    // Removes the temporary files of a set that was not committed.
    ~FileSet();

    // Writes `text` to a temporary file beside `path` and syncs it. On
    // failure returns the reason and writes nothing more.
    bool stage(const std::string& path, const std::string& text, std::string& error);
    // The same for a writer that streams: `write` is given a stream into the
    // temporary (buffered, 64 KiB at a time), so the file is never held
    // whole. A failed write (a full disk) ends `write` (the stream throws)
    // and is the reason given; any other exception from `write` leaves the
    // temporary to be removed.
    bool stage_stream(const std::string& path, const std::function<void(std::ostream&)>& write, std::string& error);

    // For a writer that must create its files by name (GDAL): makes a
    // temporary directory beside `path` and calls `make` with the name of a
    // file in it, named as `path` is. Fails unless `make` leaves that file
    // (or a directory of that name) there, every file it left is not empty,
    // and each syncs. Each file left (a Shapefile's .shx and .dbf beside
    // its .shp) is an output too: `check` is given the path it would take
    // beside `path` and returns the path it goes to (a symlink followed),
    // or false with the reason. On commit every one is renamed there.
    using Check = std::function<bool(const std::string& beside, std::string& to, std::string& error)>;
    bool stage_by_name(const std::string& path,
                       const std::function<bool(const std::string& file, std::string& error)>& make,
                       const Check& check, std::string& error);

    // Renames every staged file to its path, with the signals that end the
    // program held until the last rename, then syncs their folders.
    bool commit(std::string& error);

private:
    struct Staged {
        std::string temp;  // the temporary file, or a file in a temporary directory
        std::string path;  // where it goes
    };
    struct Held {
        std::string temp;  // a temporary file or directory of ours
        int fd = -1;       // open for its lock
        int slot = -1;     // its place in the table the signal handler reads
        bool directory = false;
    };
    bool create(const std::string& beside, bool directory, Held& held, std::string& error);
    void release(Held& held, bool remove);
    bool copy_beside(const std::string& from, const std::string& to, std::string& error);

    std::vector<Held> held_;
    std::vector<Staged> staged_;
};

}  // namespace rarovar::maps
