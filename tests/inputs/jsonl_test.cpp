// JSON Lines rows: what one line's object gives, and the faults named.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "inputs/jsonl.h"

namespace {

using Cells = std::vector<std::pair<std::string, std::string>>;

TEST(Jsonl, ALineIsOneFlatObject) {
    const struct {
        const char* line;
        Cells cells;
        const char* error;
        // Left out where no nested key is expected, which includes faulty lines that hold an
        // array, such as {"a":[1] "b":2}.
        std::vector<std::string> nested = {};
    } cases[] = {
        {R"({"erp_kw": 6, "haat_m":"100.5" ,"curve":null, "ok":true})",
         {{"erp_kw", "6"}, {"haat_m", "100.5"}, {"curve", ""}, {"ok", "true"}},
         ""},
        {"  {}  ", {}, ""},
        {R"({"site":"a,\"b\"\\ \/ \t\u00e9\ud83d\ude00"})", {{"site", "a,\"b\"\\ / \t\xC3\xA9\xF0\x9F\x98\x80"}}, ""},
        {R"({"n":-1.5e3})", {{"n", "-1.5e3"}}, ""},
        {R"([1,2])", {}, "not a JSON object"},
        {R"({"a":1,"a":2})", {}, "the key 'a' is given twice"},
        // An object or an array is read through and is no cell.
        {R"({"a":{"b":1},"c":2})", {{"c", "2"}}, "", {"a"}},
        {R"({"x":[1,{"y":"]}"},[]],"c":"d"})", {{"c", "d"}}, "", {"x"}},
        {R"({"a":[1,2})", {}, "an object or an array is not closed"},
        {R"({"a":[1,{"b":"x]})", {}, "a string is not closed"},
        {R"({"a":[1],"a":2})", {}, "the key 'a' is given twice"},
        {R"({"a":[1] "b":2})", {}, "no ',' or '}' after the value of 'a'"},
        {R"({"a":1} x)", {}, "text after the object"},
        {R"({"a" 1})", {}, "no ':' after the key 'a'"},
        {R"({"a":1 "b":2})", {}, "no ',' or '}' after the value of 'a'"},
        {R"({a:1})", {}, "a key must be a string in double quotes"},
        {R"({"a":"x)", {}, "a string is not closed"},
        {R"({"a":"\ud83d"})", {}, "a \\u escape of half a character"},
        {R"({"a":"\q"})", {}, "an unknown escape \\q"},
        {R"({"a":})", {}, "a key without a value"},
    };
    for (const auto& c : cases) {
        rarovar::inputs::JsonlRow row;
        rarovar::inputs::parse_jsonl_line(c.line, row);
        // A fault leaves no cells behind: {"a":1,"a":2} holds a whole pair before the repeat, yet
        // must give none.
        EXPECT_EQ(row.cells, c.cells) << c.line;
        EXPECT_EQ(row.nested, c.nested) << c.line;
        EXPECT_EQ(row.error, c.error) << c.line;
    }
}

TEST(Jsonl, LinesBlankLinesAndTheMark) {
    rarovar::inputs::JsonlReader reader("\xEF\xBB\xBF{\"a\":1}\r\n\r\n  \n{\"a\":\"x,\\\"y\"}\n[\n");
    rarovar::inputs::JsonlRow row;
    std::vector<long> lines;
    std::vector<std::string> errors;
    // A faulty line still yields a row, with its error set, so the loop ends with the input and
    // not at the fault.
    while (reader.next(row)) {
        lines.push_back(row.line);
        errors.push_back(row.error);
    }
    EXPECT_EQ(lines, (std::vector<long>{1, 4, 5}));
    EXPECT_EQ(errors, (std::vector<std::string>{"", "", "not a JSON object"}));
    // The mark, blanks and line ends before the first brace do not hide it.
    EXPECT_TRUE(rarovar::inputs::looks_like_jsonl("\xEF\xBB\xBF \n {\"a\":1}"));
    EXPECT_FALSE(rarovar::inputs::looks_like_jsonl("erp_kw,haat_m\n"));
}

}  // namespace
