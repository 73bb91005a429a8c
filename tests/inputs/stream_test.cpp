// The CSV reader on an input read in pieces gives what it gives on the
// whole text at once, whatever the pieces; a record too long for its
// buffer is cut with an error and reading goes on; comments are skipped
// when asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inputs/csv.h"

namespace {

using rarovar::inputs::CsvOptions;
using rarovar::inputs::CsvReader;
using rarovar::inputs::CsvRecord;

struct Read {
    long line;
    std::vector<std::string> fields;
    std::string error;
    std::string text;
    bool quoted;
    bool operator==(const Read&) const = default;
};

std::vector<Read> read_all(CsvReader& reader) {
    CsvRecord r;
    std::vector<Read> out;
    while (reader.next(r))
        out.push_back({r.line, {r.fields.begin(), r.fields.end()}, r.error, std::string(r.text), r.quoted});
    return out;
}

TEST(CsvStream, PiecesReadAsTheWhole) {
    const char* const texts[] = {
        "a,b\n1,2\n",
        "a,b\r\n1,2",
        "a\r1\r",
        "a\r\n\r\nb\r",
        "\xEF\xBB\xBF"
        "a,b\n",
        "\xEF\xBB",
        "\n  \n\t\r\na\n\n\nb\n",
        ",,\n",
        "\"50,50\",\"say \"\"hi\"\"\",\"\"\n",
        "\"a\nb\r\nc\",d\ne\n",
        "a\"b,c\n",
        "\"a\"b,c\nd\n",
        "x,\"a,b\nc,d\ne\n",
        "\"p\nq\",\"r\ns\n",
        "\"\"",
        "\"a\"\r",
        "\"a\"\"",
        "# c\n#x,y\n a,b\n  # d\r\n1,2",
        "",
    };
    for (const bool comments : {false, true}) {
        for (const char* t : texts) {
            CsvReader whole(t, CsvOptions{.comments = comments});
            const std::vector<Read> expected = read_all(whole);
            for (const size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(1) << 20}) {
                rarovar::inputs::TextSource source(t, piece);
                CsvReader streamed(source, CsvOptions{.comments = comments});
                EXPECT_EQ(read_all(streamed), expected) << "'" << t << "' in pieces of " << piece;
            }
        }
    }
    // Comments: only with the option, and only as a line's first non-blank.
    CsvReader with("# c\n a,#b\n  # d\n1\n", CsvOptions{.comments = true});
    const std::vector<Read> read = read_all(with);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].line, 2);
    EXPECT_EQ(read[0].fields, (std::vector<std::string>{" a", "#b"}));
    EXPECT_EQ(read[1].line, 4);
}

TEST(CsvStream, ALongRecordIsCutAndReadingGoesOn) {
    // Past the limit and past the read-ahead that comes with it.
    const size_t big = 2 * CsvReader::MAX_RECORD + 100;
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"a long line", "a,b\n" + std::string(big, 'x') + ",y\n1,2\n"},
        {"a quote that does not close", "a,b\n\"" + std::string(big, 'x') + "\n1,2\n"},
    };
    for (const Case& c : cases) {
        rarovar::inputs::TextSource source(c.text, 1 << 16);
        CsvReader reader(source);
        const std::vector<Read> read = read_all(reader);
        ASSERT_EQ(read.size(), 3u) << c.what;
        EXPECT_EQ(read[0].fields, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(read[1].line, 2) << c.what;
        EXPECT_FALSE(read[1].error.empty()) << c.what;
        EXPECT_EQ(read[2].line, 3) << c.what;
        EXPECT_EQ(read[2].fields, (std::vector<std::string>{"1", "2"})) << c.what;
    }
    // A quoted field over many lines, shorter than the limit, is one field.
    const std::string lines(1000, '\n');
    const std::string text = "\"" + lines + "\",z\nq\n";
    rarovar::inputs::TextSource source(text, 5);
    CsvReader reader(source);
    const std::vector<Read> read = read_all(reader);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].fields, (std::vector<std::string>{lines, "z"}));
    EXPECT_EQ(read[1].line, 1002);
}

}  // namespace
