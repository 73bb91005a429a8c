// The number rule and the CSV reader, each a table of text -> what is read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/csv.h"
#include "cli/numbers.h"

namespace {

using rarovar::cli::CsvReader;
using rarovar::cli::CsvRecord;
using rarovar::cli::parse_number;

// parse_number takes the text as a whole: one optional sign, then digits with an optional point
// and exponent. Digits on one side of the point are enough, but "." alone and an exponent without
// digits fail. Words such as inf and nan, hex, and spaces on either side give no value, and so
// does 1e400, which is beyond a double, rather than infinity.
TEST(Numbers, AsTypedInTheCLocale) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"6", 6.0}, {"6.0", 6.0}, {"6e0", 6.0}, {"6E+1", 60.0}, {"+6", 6.0}, {"-1.5", -1.5},
        {".5", 0.5}, {"5.", 5.0}, {"1e-3", 0.001}, {"0", 0.0},
        {"", std::nullopt}, {" 6", std::nullopt}, {"6 ", std::nullopt}, {"6,0", std::nullopt},
        {"6x", std::nullopt}, {"1e", std::nullopt}, {".", std::nullopt}, {"--6", std::nullopt},
        {"+-6", std::nullopt}, {"inf", std::nullopt}, {"-inf", std::nullopt}, {"nan", std::nullopt},
        {"NaN", std::nullopt}, {"0x10", std::nullopt}, {"1e400", std::nullopt}, {"abc", std::nullopt},
    };
    // The optionals are compared exactly, so "0" must give a value of 0.0, which is not equal to
    // nullopt, and "1e-3" must give the same double as the literal 0.001.
    for (const auto& c : cases) EXPECT_EQ(parse_number(c.text), c.value) << "'" << c.text << "'";
}

struct Read {
    long line;
    std::vector<std::string> fields;
    std::string error;
    bool operator==(const Read&) const = default;
};

// The loop uses one CsvRecord for every call of next, so each record's fields are copied into
// strings of their own before the next call. The checks inside run on each record of each case,
// whatever the calling test is about.
std::vector<Read> read_all(std::string_view text) {
    CsvReader reader(text);
    CsvRecord r;
    std::vector<Read> out;
    while (reader.next(r)) {
        out.push_back({r.line, {r.fields.begin(), r.fields.end()}, r.error});
        // The record as written, which a writer copies when it holds no
        // quote: its fields joined by commas, without the line end.
        EXPECT_EQ(r.quoted, r.text.find('"') != std::string_view::npos) << r.text;
        EXPECT_TRUE(r.text.empty() || (r.text.back() != '\r' && r.text.back() != '\n')) << r.text;
        // Fields come out with their quotes undone, so joining them gives back the text only for a
        // record without quotes.
        if (!r.quoted) {
            std::string joined;
            for (size_t i = 0; i < r.fields.size(); ++i) {
                if (i > 0) joined += ',';
                joined += r.fields[i];
            }
            EXPECT_EQ(r.text, joined);
        }
    }
    return out;
}

// gtest prints records with this when a comparison fails. The brackets make an empty field visible
// as [].
std::ostream& operator<<(std::ostream& os, const Read& r) {
    os << r.line << ":";
    for (const auto& f : r.fields) os << "[" << f << "]";
    return os << (r.error.empty() ? "" : " error: " + r.error);
}

TEST(CsvReader, RecordsFieldsAndLines) {
    const char* const NOT_CLOSED = "a quoted field is not closed";
    const char* const AFTER = "text after a closing quote";
    const struct {
        const char* what;
        std::string text;
        std::vector<Read> records;
    } cases[] = {
        {"LF", "a,b\n1,2\n", {{1, {"a", "b"}, ""}, {2, {"1", "2"}, ""}}},
        {"CR LF, no final line end", "a,b\r\n1,2", {{1, {"a", "b"}, ""}, {2, {"1", "2"}, ""}}},
        {"lone CR", "a\r1\r", {{1, {"a"}, ""}, {2, {"1"}, ""}}},
        {"byte-order mark", "\xEF\xBB\xBF" "a,b\n", {{1, {"a", "b"}, ""}}},
        {"blank lines", "\n  \n\t\r\na\n\n\nb\n", {{4, {"a"}, ""}, {7, {"b"}, ""}}},
        {"empty fields", ",,\n", {{1, {"", "", ""}, ""}}},
        {"quoted comma and quotes", "\"50,50\",\"say \"\"hi\"\"\",\"\"\n",
         {{1, {"50,50", "say \"hi\"", ""}, ""}}},
        {"line ends inside quotes", "\"a\nb\r\nc\",d\ne\n", {{1, {"a\nb\r\nc", "d"}, ""}, {4, {"e"}, ""}}},
        {"quote inside a plain field is text", "a\"b,c\n", {{1, {"a\"b", "c"}, ""}}},
        {"text after a closing quote", "\"a\"b,c\nd\n", {{1, {"\"a\"b,c"}, AFTER}, {2, {"d"}, ""}}},
        {"quote never closed", "x,\"a,b\nc,d\ne\n",
         {{1, {"x", "\"a,b"}, NOT_CLOSED}, {2, {"c", "d"}, ""}, {3, {"e"}, ""}}},
        {"quote never closed after a quoted line end", "\"p\nq\",\"r\ns\n",
         {{1, {"p\nq", "\"r"}, NOT_CLOSED}, {3, {"s"}, ""}}},
        {"empty input", "", {}},
        {"only a mark", "\xEF\xBB\xBF", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(read_all(c.text), c.records) << c.what;
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
    const struct {
        const char* field;
        const char* written;
    } cases[] = {{"abc", "abc"}, {"", ""}, {"50,50", "\"50,50\""}, {"a\"b", "\"a\"\"b\""},
                 {"a\nb", "\"a\nb\""}, {" a", "\" a\""}, {"a\r", "\"a\r\""}};
    for (const auto& c : cases) {
        std::string out;
        // The field is appended to what the string already holds, so a row can be built in place.
        rarovar::cli::append_csv_field(out, c.field);
        EXPECT_EQ(out, c.written);
        // Read back beside a second field (a lone empty field is a blank line).
        EXPECT_EQ(read_all(out + ",z\n"), (std::vector<Read>{{1, {c.field, "z"}, ""}})) << c.field;
    }
}

}  // namespace
