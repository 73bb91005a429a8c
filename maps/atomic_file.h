#pragma once
// Output files written whole or not at all, and the checks that decide
// where each goes before anything is written.
//
// Each file's text goes first to a new temporary file beside its target,
// named `.NAME.rarovar-tmp-XXXXXX` (created afresh, never an existing one),
// and only when every file has been written are they renamed into place,
// so a run that fails leaves no half-written file and no mix of old and
// new ones where it can help it. Temporaries that a killed run left behind
// for the same target are removed by the next run that stages it.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace rarovar::maps {

// Where one output goes.
struct Target {
    std::string given;             // as typed
    std::string path;              // the file replaced: a symlink followed to the file it names
    bool standard_output = false;  // "-" or "/dev/stdout"
};

// Resolves `given`. "-" and "/dev/stdout" are standard output. A symlink
// is followed (through a chain of them) to the file it names, which is the
// one replaced; the link itself is kept. Refuses, with the reason in
// `error` naming the file, an empty name, a name that is not a file's
// ("/", "dir/.."), a directory and anything else that exists and is not a
// regular file (a device, a FIFO, a socket).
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

// The prefix of every temporary file of `path`'s: ".NAME.rarovar-tmp-".
std::string temporary_prefix(const std::string& path);

class FileSet {
public:
    FileSet() = default;
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;
    // Removes the temporary files of a set that was not committed.
    ~FileSet();

    // Writes `text` to a temporary file beside `path`. On failure returns
    // the reason and writes nothing more.
    bool stage(const std::string& path, const std::string& text, std::string& error);
    // For a writer that must create its file by name (GDAL): makes a
    // temporary directory beside `path` and calls `make` with the name of a
    // file in it, named as `path` is. Every file `make` leaves in the
    // directory is renamed to `path`'s directory on commit (a Shapefile's
    // .shx and .dbf beside its .shp).
    bool stage_by_name(const std::string& path,
                       const std::function<bool(const std::string& file, std::string& error)>& make,
                       std::string& error);
    // Renames every staged file to its path.
    bool commit(std::string& error);

private:
    struct Staged {
        std::string temp;
        std::string path;
        bool directory = false;  // a directory of files from stage_by_name
    };
    std::vector<Staged> staged_;
};

}  // namespace rarovar::maps
