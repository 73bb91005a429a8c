// What messages show of what was read, and the refusals of a file that
// cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "inputs/files.h"
#include "inputs/text.h"

namespace {

using namespace std::string_literals;

TEST(Shown, NonPrintingBytesAreEscapedAndTextIsKept) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"abc 6.0", "abc 6.0"},
        {"a\0b"s, "a\\0b"},
        {"\xEF\xBB\xBF"
         "azimuth_deg",
         "\\xEF\\xBB\\xBFazimuth_deg"},
        {"tab\there\r\n", "tab\\there\\r\\n"},
        {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // valid UTF-8 as it is
        {"\xC3", "\\xC3"},                                         // cut short
        {"\xC0\xAF", "\\xC0\\xAF"},                                // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                       // a surrogate
        {"\xC2\x85", "\\xC2\\x85"},                                // a C1 control
        {"\xFF", "\\xFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(rarovar::inputs::shown(c.text), c.shown) << c.shown;
    EXPECT_EQ(rarovar::inputs::quoted("6\0x"s), "'6\\0x'");
    // JSON carries valid UTF-8 as it is and names each other byte.
    EXPECT_EQ(rarovar::inputs::valid_utf8("caf\xC3\xA9\xFF\t"), "caf\xC3\xA9\\xFF\t");
}

TEST(OpenInput, RefusesADirectoryAndAFileThatCannotBeRead) {
    char dir_template[] = "/tmp/inputs-test-XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string file = dir + "/rows.csv";
    std::ofstream(file) << "a,b\n";
    const std::string unreadable = dir + "/secret.csv";
    std::ofstream(unreadable) << "x\n";
    chmod(unreadable.c_str(), 0);
    const bool root = geteuid() == 0;  // root reads any file

    EXPECT_EQ(rarovar::inputs::read_file(file, rarovar::inputs::TABLE_FILE), "a,b\n");
    const struct {
        std::string path, message;
    } cases[] = {
        {dir, dir + ": is a directory"},
        {dir + "/", dir + "/: is a directory"},
        {dir + "/none.csv", dir + "/none.csv: cannot be read: No such file or directory"},
        {file + "/x", file + "/x: cannot be read: Not a directory"},
        {unreadable, unreadable + ": cannot be read: Permission denied"},
        {"", "'': an empty file name"},
    };
    for (const auto& c : cases) {
        if (root && c.path == unreadable) continue;
        try {
            rarovar::inputs::open_input(c.path);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const rarovar::inputs::FileError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    std::remove(file.c_str());
    std::remove(unreadable.c_str());
    rmdir(dir.c_str());
}

// A reader of a whole input stops at its limits with a message naming the
// input, however the bytes arrive; a device that never ends is stopped too.
TEST(ReadAll, StopsAtTheSizeAndLineLimits) {
    using rarovar::inputs::MAX_LINE;
    const rarovar::inputs::InputLimit small{"a test file", 2 * MAX_LINE + 1024};
    const std::string line(MAX_LINE, 'x');
    const struct {
        std::string text, error;
    } cases[] = {
        {line + "\r\n" + line + "\n", ""},  // at both limits
        {"a\r\nb\rc\n" + line + "x\n", "f.csv: line 4 is longer than 1 MiB"},
        {line + "x", "f.csv: line 1 is longer than 1 MiB"},
        {line + "\n" + line + "\n" + std::string(1100, '\n'),
         "f.csv: more than 2049 KiB, larger than a test file may be"},
    };
    for (const auto& c : cases) {
        for (const size_t piece : {size_t(1) << 16, size_t(4093)}) {
            rarovar::inputs::TextSource source(c.text, piece);
            try {
                EXPECT_EQ(rarovar::inputs::read_all(source, "f.csv", small), c.text);
                EXPECT_EQ(c.error, "");
            } catch (const rarovar::inputs::FileError& e) {
                EXPECT_EQ(e.what(), c.error);
            }
        }
    }
    try {
        rarovar::inputs::read_file("/dev/zero", rarovar::inputs::TABLE_FILE);
        ADD_FAILURE() << "read /dev/zero whole";
    } catch (const rarovar::inputs::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "/dev/zero: line 1 is longer than 1 MiB");
    }
}

}  // namespace
