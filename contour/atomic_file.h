#pragma once
// Output files written whole or not at all. Each file's text goes first to
// a new temporary file beside it (created afresh, never an existing one),
// and only when every file has been written are they renamed into place,
// so a run that fails leaves no half-written file and no mix of old and
// new ones where it can help it.
#include <string>
#include <vector>

namespace rarovar::contour {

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
    // Renames every staged file to its path.
    bool commit(std::string& error);

private:
    struct Staged {
        std::string temp;
        std::string path;
    };
    std::vector<Staged> staged_;
};

}  // namespace rarovar::contour
