// The number rule, the angles and the CSV reader, each a table of text ->
// what is read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "inputs/angles.h"
#include "inputs/csv.h"
#include "inputs/numbers.h"

namespace {

using rarovar::inputs::CsvReader;
using rarovar::inputs::CsvRecord;
using rarovar::inputs::NumberFault;
using rarovar::inputs::parse_number;

// Two entry points share one table: parse_number answers with an optional, read_number with a
// fault and an out parameter. Blanks here are space and tab only, so "6\t " reads as 6 while "6\r"
// is malformed. Out of range covers both ends: 1e400 is too large for a double and 1e-400 too
// small.
TEST(Numbers, AsTypedInTheCLocale) {
    const struct {
        const char* text;
        // Empty in exactly the rows whose fault is not NONE; the check on the untouched value
        // below relies on that pairing.
        std::optional<double> value;
        NumberFault fault;
    } cases[] = {
        {"6", 6.0, NumberFault::NONE},
        {"6.0", 6.0, NumberFault::NONE},
        {"6e0", 6.0, NumberFault::NONE},
        {"6E+1", 60.0, NumberFault::NONE},
        {"+6", 6.0, NumberFault::NONE},
        {"-1.5", -1.5, NumberFault::NONE},
        {".5", 0.5, NumberFault::NONE},
        {"5.", 5.0, NumberFault::NONE},
        {"1e-3", 0.001, NumberFault::NONE},
        {"0", 0.0, NumberFault::NONE},
        {"0.1000000000000000055511151231257827", 0.1, NumberFault::NONE},
        // Blanks at the ends are not part of the value, anywhere.
        {" 6", 6.0, NumberFault::NONE},
        {"6\t ", 6.0, NumberFault::NONE},
        {" \t-41.5 ", -41.5, NumberFault::NONE},
        {"", std::nullopt, NumberFault::EMPTY},
        {" \t", std::nullopt, NumberFault::EMPTY},
        {"6 0", std::nullopt, NumberFault::MALFORMED},
        {"6,0", std::nullopt, NumberFault::MALFORMED},
        {"6x", std::nullopt, NumberFault::MALFORMED},
        {"1e", std::nullopt, NumberFault::MALFORMED},
        {".", std::nullopt, NumberFault::MALFORMED},
        {"--6", std::nullopt, NumberFault::MALFORMED},
        {"+-41.5", std::nullopt, NumberFault::MALFORMED},
        {"-+6", std::nullopt, NumberFault::MALFORMED},
        {"- 6", std::nullopt, NumberFault::MALFORMED},
        {"inf", std::nullopt, NumberFault::MALFORMED},
        {"-inf", std::nullopt, NumberFault::MALFORMED},
        {"nan", std::nullopt, NumberFault::MALFORMED},
        {"NaN", std::nullopt, NumberFault::MALFORMED},
        {"0x10", std::nullopt, NumberFault::MALFORMED},
        {"abc", std::nullopt, NumberFault::MALFORMED},
        {"6\r", std::nullopt, NumberFault::MALFORMED},
        {"1e400", std::nullopt, NumberFault::OUT_OF_RANGE},
        {"-1e400", std::nullopt, NumberFault::OUT_OF_RANGE},
        {"1e-400", std::nullopt, NumberFault::OUT_OF_RANGE},
    };
    for (const auto& c : cases) {
        // Compared without a tolerance: the long 0.1000000000000000055... must give the very
        // double that the literal 0.1 does.
        EXPECT_EQ(parse_number(c.text), c.value) << "'" << c.text << "'";
        // No row reads to 7, so a 7 left after a refusal shows that nothing was written through
        // the reference.
        double v = 7.0;
        EXPECT_EQ(rarovar::inputs::read_number(c.text, v), c.fault) << "'" << c.text << "'";
        if (!c.value) {
            EXPECT_EQ(v, 7.0) << "a refused number changed the value";
        }
    }
    // The number is quoted without its outer blanks, so " 1e-400" loses its leading space in the
    // message; an empty value has nothing to quote.
    EXPECT_EQ(rarovar::inputs::number_fault_text(NumberFault::OUT_OF_RANGE, " 1e-400"), "out of range: '1e-400'");
    EXPECT_EQ(rarovar::inputs::number_fault_text(NumberFault::MALFORMED, "+-41.5"), "not a finite number: '+-41.5'");
    EXPECT_EQ(rarovar::inputs::number_fault_text(NumberFault::EMPTY, " "), "no value");
}

// The parts are separated by hyphens or by blanks, not a mixture, though a blank may stand before
// the letter. Two or more parts need a letter, which then gives the sign in place of a leading
// minus. Only the last part may have a fraction, and minutes and seconds stay below 60. For
// example, "41 30.5 s" is -(41 + 30.5 / 60), about -41.5083.
TEST(Angles, DecimalAndDegreesMinutesSeconds) {
    const struct {
        const char* text;
        std::optional<double> lat;
    } cases[] = {
        {"41.5", 41.5},
        {"-41.5", -41.5},
        {" 41.5 ", 41.5},
        {"41-30-00N", 41.5},
        {"41 30 00 N", 41.5},
        {"41  30\t00N", 41.5},
        {"41 30.5 s", -(41.0 + 30.5 / 60.0)},
        {"41-30-00 N", 41.5},
        {"41 30-00N", std::nullopt},
        {"41 30 00", std::nullopt},
        {"41 30 60 N", std::nullopt},
        {"41 30 00 00 N", std::nullopt},
        {"41-30-00s", -41.5},
        {"41-30.5N", 41.0 + 30.5 / 60.0},
        {"41.5N", 41.5},
        {"90", 90.0},
        {"90-00-00S", -90.0},
        {"+-41.5", std::nullopt},
        {"90.1", std::nullopt},
        {"41-60-00N", std::nullopt},
        {"41-30-60N", std::nullopt},
        {"41.5-30N", std::nullopt},
        {"41-30-00-00N", std::nullopt},
        {"-41-30N", std::nullopt},
        {"N", std::nullopt},
        {"41-30-00E", std::nullopt},
        {"", std::nullopt},
    };
    // Equality is exact, so the expected values are written as degrees plus minutes / 60, negated
    // last; another order of operations could differ in the last bit.
    for (const auto& c : cases) EXPECT_EQ(rarovar::inputs::read_latitude(c.text), c.lat) << "'" << c.text << "'";
    // 90-35 lies outside the latitude range but is a valid longitude, whose limit is 180.
    EXPECT_EQ(rarovar::inputs::read_longitude("90-35-00W"), -(90.0 + 35.0 / 60.0));
    EXPECT_EQ(rarovar::inputs::read_longitude("180.5"), std::nullopt);
}

struct Read {
    long line;
    std::vector<std::string> fields;
    std::string error;
    // Compares line, fields and error words together, which lets whole vectors of records be
    // checked with one EXPECT_EQ.
    bool operator==(const Read&) const = default;
};

// Copies each record into owned strings, since the one CsvRecord is refilled by every call of
// next. It also checks the record's raw text on the way, so each test that reads through here
// tests that too.
std::vector<Read> read_all(std::string_view text) {
    CsvReader reader(text);
    CsvRecord r;
    std::vector<Read> out;
    while (reader.next(r)) {
        out.push_back({r.line, {r.fields.begin(), r.fields.end()}, r.error});
        // The record as written, which a writer copies when it holds no
        // quote: its fields joined by commas, without the line end.
        EXPECT_EQ(r.quoted, r.text.find('"') != std::string_view::npos) << r.text;
        // The empty test comes first because back() on an empty view is undefined.
        EXPECT_TRUE(r.text.empty() || (r.text.back() != '\r' && r.text.back() != '\n')) << r.text;
        // Quoted fields come back without their quotes, so joining them would not restore the
        // text: "50,50" in quotes gives the field 50,50.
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

// GoogleTest prints a mismatch through this; the brackets keep empty fields visible, as in
// 1:[][][].
std::ostream& operator<<(std::ostream& os, const Read& r) {
    os << r.line << ":";
    for (const auto& f : r.fields) os << "[" << f << "]";
    return os << (r.error.empty() ? "" : " error: " + r.error);
}

TEST(CsvReader, RecordsFieldsAndLines) {
    // Both texts are compared whole, so rewording the reader's errors fails here. A refused record
    // still carries fields, the faulty one with its quotes left in.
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
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "a,b\n",
         {{1, {"a", "b"}, ""}}},
        {"blank lines", "\n  \n\t\r\na\n\n\nb\n", {{4, {"a"}, ""}, {7, {"b"}, ""}}},
        {"empty fields", ",,\n", {{1, {"", "", ""}, ""}}},
        {"quoted comma and quotes", "\"50,50\",\"say \"\"hi\"\"\",\"\"\n", {{1, {"50,50", "say \"hi\"", ""}, ""}}},
        {"line ends inside quotes", "\"a\nb\r\nc\",d\ne\n", {{1, {"a\nb\r\nc", "d"}, ""}, {4, {"e"}, ""}}},
        {"quote inside a plain field is text", "a\"b,c\n", {{1, {"a\"b", "c"}, ""}}},
        {"text after a closing quote", "\"a\"b,c\nd\n", {{1, {"\"a\"b,c"}, AFTER}, {2, {"d"}, ""}}},
        {"quote never closed",
         "x,\"a,b\nc,d\ne\n",
         {{1, {"x", "\"a,b"}, NOT_CLOSED}, {2, {"c", "d"}, ""}, {3, {"e"}, ""}}},
        {"quote never closed after a quoted line end",
         "\"p\nq\",\"r\ns\n",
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
    } cases[] = {{"abc", "abc"},       {"", ""},         {"50,50", "\"50,50\""}, {"a\"b", "\"a\"\"b\""},
                 {"a\nb", "\"a\nb\""}, {" a", "\" a\""}, {"a\r", "\"a\r\""}};
    for (const auto& c : cases) {
        // Fresh for each case, because the writer appends to what is already there.
        std::string out;
        rarovar::inputs::append_csv_field(out, c.field);
        EXPECT_EQ(out, c.written);
        // Read back beside a second field (a lone empty field is a blank line).
        EXPECT_EQ(read_all(out + ",z\n"), (std::vector<Read>{{1, {c.field, "z"}, ""}})) << c.field;
    }
}

}  // namespace
