// Rows by column name: the header's rules, the lookup of a value by any of
// its names, and rows of CSV and JSON Lines with their lines and faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inputs/rows.h"

namespace {

using rarovar::inputs::CsvReader;
using rarovar::inputs::CsvRecord;
using rarovar::inputs::Header;
using rarovar::inputs::HeaderRules;
using rarovar::inputs::NamedRow;
using rarovar::inputs::NamedRows;
using rarovar::inputs::RowFormat;
using rarovar::inputs::ValueError;

// The header of `text`'s first record by `rules`, or the refusal's words.
std::string header_of(const std::string& text, const HeaderRules& rules = {}) {
    CsvReader reader(text);
    CsvRecord record;
    reader.next(record);
    try {
        const Header header(record, rules);
        std::string names;
        for (const std::string& n : header.names()) names += "[" + n + "]";
        return names;
    } catch (const ValueError& e) {
        return e.what();
    }
}

TEST(Rows, TheHeadersRules) {
    const HeaderRules known{.once = {"id", "lat"}};
    const struct {
        std::string text;
        HeaderRules rules;
        std::string expect;
    } cases[] = {
        {" id ,\tlat,,notes\n", {}, "[id][lat][][notes]"},  // trimmed; an empty name may repeat
        {"id,,\n", {}, "[id][][]"},
        {"id,lat,id\n", {}, "header: column 'id' named twice"},
        {"id, id \n", {}, "header: column 'id' named twice"},  // twice once trimmed
        {"id,notes,notes\n", known, "[id][notes][notes]"},     // only what the reader knows is once
        {"id,notes,lat,lat\n", known, "header: column 'lat' named twice"},
        {"id,a\x1b[2Jb\n", known, "header: column 2: 'a\\x1B[2Jb' holds a control character (\\x1B)"},
        {"a,b,c\n", {.max_columns = 2, .once = {}}, "header: 3 columns, at most 2"},
        {"a,b\n", {.max_columns = 2, .once = {}}, "[a][b]"},
        {"id,\"lat\n", {}, "header, line 1: "},  // the quoting's own words follow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(header_of(c.text, c.rules).substr(0, c.expect.size()), c.expect);
    }
}

TEST(Rows, AValueByAnyOfItsNames) {
    const auto columns = [](const std::string& text) {
        CsvReader reader(text);
        CsvRecord record;
        reader.next(record);
        const Header header(record);
        std::string found;
        try {
            for (const size_t i : header.columns({"erp_kw|erp_dbk", "channel|mhz", "curve"}))
                found += i == Header::npos ? "-" : std::to_string(i);
        } catch (const ValueError& e) {
            found = e.what();
        }
        return found;
    };
    EXPECT_EQ(columns("mhz,x,erp_dbk\n"), "20-");
    EXPECT_EQ(columns("curve,erp_kw\n"), "1-0");
    EXPECT_EQ(columns("erp_kw_x,mhzz,Curve\n"), "---");  // whole names only, as written
    // Of two conflicts, the one further left.
    EXPECT_EQ(columns("channel,erp_kw,mhz,erp_dbk\n"), "header: column 'mhz' conflicts with 'channel'");
    EXPECT_EQ(columns("erp_kw,channel,erp_dbk,mhz\n"), "header: column 'erp_dbk' conflicts with 'erp_kw'");
}

// Each row as "line|error|id=...;lat=..." (the cells asked for that it has).
std::vector<std::string> rows_of(const std::string& text, RowFormat format) {
    NamedRows rows(text, format);
    std::vector<std::string> out;
    NamedRow row;
    while (rows.next(row)) {
        std::string s = std::to_string(row.line) + "|" + row.error + "|";
        for (const char* name : {"id", "lat"})
            if (row.find(name))
                s += std::string(name) + "=" + std::string(row.get(name)) + (row.has(name) ? ";" : "(blank);");
        for (const std::string& key : row.nested) s += "nested " + key + ";";
        out.push_back(s);
    }
    return out;
}

TEST(Rows, CsvRowsUnderTheirHeader) {
    const std::string csv =
        "id,lat\n"
        "a,40\n"
        "\n"
        "b,\"4\n1\"\n"  // a quoted line end: the row starts on line 4
        "c, \n"
        "d,40,extra\n"
        "e,\"40\n";
    const std::vector<std::string> expect = {
        "2||id=a;lat=40;",
        "4||id=b;lat=4\n1;",
        "6||id=c;lat= (blank);",
        "7|3 fields where the header has 2|",
    };
    const std::vector<std::string> got = rows_of(csv, RowFormat::CSV);
    ASSERT_EQ(got.size(), 5u);
    for (size_t i = 0; i < expect.size(); ++i) EXPECT_EQ(got[i], expect[i]);
    EXPECT_TRUE(got[4].starts_with("8|")) << got[4];  // the broken quote, with the reader's words
    EXPECT_NE(got[4], "8||");

    NamedRows none("id,lat\n", RowFormat::CSV);
    ASSERT_NE(none.header(), nullptr);
    EXPECT_EQ(none.header()->names(), (std::vector<std::string>{"id", "lat"}));
    try {
        NamedRows empty("\n\n", RowFormat::CSV);
        FAIL() << "an empty file has no header";
    } catch (const ValueError& e) {
        EXPECT_STREQ(e.what(), "header: the file is empty");
    }
}

TEST(Rows, JsonLinesNameTheirColumnsOnEveryRow) {
    const std::string jsonl =
        "{\"id\": \"a\", \"lat\": 40}\n"
        "{\"lat\": null, \"id\": \"b\", \"more\": {\"id\": 1}}\n"
        "not an object\n"
        "{\"id\": \"c\"}\n";
    const std::vector<std::string> got = rows_of(jsonl, RowFormat::JSONL);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "1||id=a;lat=40;");
    EXPECT_EQ(got[1], "2||id=b;lat=(blank);nested more;");  // a key inside an object is no cell
    EXPECT_TRUE(got[2].starts_with("3|") && got[2] != "3||") << got[2];
    EXPECT_EQ(got[3], "4||id=c;");  // no state from the row before
    EXPECT_EQ(NamedRows(jsonl, RowFormat::JSONL).header(), nullptr);
}

TEST(Rows, TheFormatByNameOrByFirstCharacter) {
    using rarovar::inputs::row_format;
    EXPECT_EQ(row_format("s.jsonl", "id,lat\n"), RowFormat::JSONL);
    EXPECT_EQ(row_format("dir/s.ndjson", ""), RowFormat::JSONL);
    EXPECT_EQ(row_format("-", " \n{\"id\":1}\n"), RowFormat::JSONL);
    EXPECT_EQ(row_format("s.csv", "id,lat\n"), RowFormat::CSV);
    EXPECT_EQ(row_format("s.jsonl.csv", "id\n"), RowFormat::CSV);
}

}  // namespace
