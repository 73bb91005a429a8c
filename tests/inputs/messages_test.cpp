// What messages show of what was read, the control characters no output
// carries, the columns a text takes on a terminal, and the refusals of a
// file that cannot be read.
#include <gtest/gtest.h>

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wchar.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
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

TEST(Quoted, ALongValueIsShownByItsFirstCharactersAndItsLength) {
    const auto quoted = [](std::string_view text) { return rarovar::inputs::quoted(text); };
    const std::string shadow = "root:*:20228:0:99999:7:::\ndaemon:*:20228:0:99999:7:::\n";
    EXPECT_EQ(quoted(shadow), "'root:*:20228:0:99999:7::'... (" + std::to_string(shadow.size()) + " bytes)");
    EXPECT_EQ(quoted(std::string(24, 'x')), "'" + std::string(24, 'x') + "'");
    // Cut between characters, never inside one or inside an escape.
    std::string wide;
    for (int i = 0; i < 30; ++i) wide += "\xE6\x9D\xB1";  // 東
    std::string first;
    for (int i = 0; i < 24; ++i) first += "\xE6\x9D\xB1";
    EXPECT_EQ(quoted(wide), "'" + first + "'... (90 bytes)");
    EXPECT_EQ(quoted(std::string(30, '\x1B')).substr(0, 6 * 4 + 1),
              "'" + std::string("\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B"));
    EXPECT_EQ(quoted(std::string(1 << 20, ',')).size(), 26 + std::string_view("... (1048576 bytes)").size());
}

TEST(Controls, TheCharactersNoOutputCarriesAreFoundAndNamed) {
    using rarovar::inputs::control_fault;
    using rarovar::inputs::find_control;
    const struct {
        std::string text;
        size_t at;
    } cases[] = {
        {"plain text, caf\xC3\xA9", std::string::npos},
        {"tab\tline\nreturn\r", std::string::npos},  // CSV's own
        {"\xFF\x9B not UTF-8", std::string::npos},   // bytes of another encoding pass
        {"X\x1B]0;T\a", 1},
        {"a\0b"s, 1},
        {"del\x7F", 3},
        {"csi \xC2\x9B", 4},
        {"nel \xC2\x85", 4},
        {"nbsp \xC2\xA0", std::string::npos},
    };
    for (const auto& c : cases) EXPECT_EQ(find_control(c.text), c.at) << rarovar::inputs::shown(c.text);
    EXPECT_EQ(control_fault("ok"), "");
    EXPECT_EQ(control_fault("X\x1B]0;T"), "'X\\x1B]0;T' holds a control character (\\x1B)");
    EXPECT_EQ(control_fault("a\xC2\x9B"), "'a\\xC2\\x9B' holds a control character (\\xC2\\x9B)");
}

TEST(DisplayWidth, CountsTheColumnsATerminalGives) {
    const struct {
        std::string text;
        size_t width;
    } cases[] = {
        {"WXYZ-FM", 7},
        {"Caf\xC3\xA9", 4},                  // é precomposed
        {"Cafe\xCC\x81", 4},                 // e and a combining acute
        {"\xE6\x9D\xB1\xE4\xBA\xAC FM", 7},  // 東京 FM
        {"\xF0\x9F\x93\xBB Radio", 8},       // 📻 Radio
        {"\xEF\xBC\xA1", 2},                 // a full-width A
        {"\xE2\x9D\xA4\xEF\xB8\x8F", 1},     // ❤ and the emoji selector
        {"\xFF", 1},                         // not UTF-8: shown as one
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(rarovar::inputs::display_width(c.text), c.width) << c.text;
}

TEST(DisplayWidth, AgreesWithTheCLibraryOnEveryCharacter) {
    // The table is written from wcwidth by tools/widthgen; it must still
    // say what wcwidth says, where wcwidth knows the character.
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (utf8 == locale_t(0)) GTEST_SKIP() << "no C.UTF-8 locale";
    const locale_t old = uselocale(utf8);
    int differ = 0;
    for (uint32_t cp = 0xA0; cp < 0x110000 && differ < 10; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const int expected = wcwidth(wchar_t(cp));
        if (expected < 0) continue;
        std::string text;
        if (cp < 0x800) text = {char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F))};
        else if (cp < 0x10000) text = {char(0xE0 | cp >> 12), char(0x80 | (cp >> 6 & 0x3F)), char(0x80 | (cp & 0x3F))};
        else
            text = {char(0xF0 | cp >> 18), char(0x80 | (cp >> 12 & 0x3F)), char(0x80 | (cp >> 6 & 0x3F)),
                    char(0x80 | (cp & 0x3F))};
        if (rarovar::inputs::display_width(text) != size_t(expected)) {
            ADD_FAILURE() << "U+" << std::hex << cp << ": " << expected;
            ++differ;
        }
    }
    uselocale(old);
    freelocale(utf8);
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
