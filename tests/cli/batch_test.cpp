// rarovar batch in the process: what each row answers, the header's
// limits, the messages in both formats, the output written as rows are
// read from a source that waits, and the refusal of a file that is not one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>

#include "cli/batch.h"
#include "cli/command_line.h"
#include "inputs/files.h"

namespace {

using namespace std::string_literals;
using rarovar::cli::BatchCounts;
using rarovar::cli::BatchOptions;

struct Batch {
    std::string out;
    BatchCounts counts;
};

Batch batch(const std::string& input, const std::string& format = "csv") {
    BatchOptions options;
    options.format = format;
    std::ostringstream out;
    Batch b;
    b.counts = rarovar::cli::run_batch(input, options, out);
    b.out = out.str();
    return b;
}

// One value of every JSON Lines row.
std::vector<std::string> column_of(const std::string& jsonl, const nlohmann::json::json_pointer& key) {
    std::vector<std::string> v;
    std::istringstream lines(jsonl);
    for (std::string line; std::getline(lines, line);) v.push_back(nlohmann::json::parse(line)[key]);
    return v;
}
const nlohmann::json::json_pointer MESSAGE("/message");

TEST(Batch, EachRowAnswersWhatItGives) {
    // A distance gets its field, a field its distance, in one layout; an
    // empty curve is the default curve.
    const Batch b = batch(
        "erp_kw,haat_m,channel,curve,distance_km,field_dbu\n"
        "6,100,265,,28,\n"
        "6,100,265,50/50,,60\n"
        "6,100,265,\" \",28,60\n"
        "6,100,265,50/10,,\n");
    EXPECT_EQ(b.out,
              "erp_kw,haat_m,channel,curve,distance_km,field_dbu,result,unit,code,message\n"
              "6,100,265,,28,,60.20,dBu,0,\n"
              "6,100,265,50/50,,60,28.29,km,0,\n"
              "6,100,265,\" \",28,60,,,,\"line 4: distance_km: give distance_km or field_dbu, not both\"\n"
              "6,100,265,50/10,,,,,,line 5: no distance_km or field_dbu given\n");
    EXPECT_EQ(b.counts.rows, 4);
    EXPECT_EQ(b.counts.failed, 2);
    EXPECT_EQ(b.counts.first_failure, "line 4: distance_km: give distance_km or field_dbu, not both");

    const Batch j = batch("erp_kw,haat_m,channel,distance_km,field_dbu\n6,100,265,28,\n6,100,265,,60\n", "jsonl");
    EXPECT_NE(j.out.find("\"result\":60.198143"), std::string::npos) << j.out;
    EXPECT_NE(j.out.find("\"unit\":\"dBu\""), std::string::npos) << j.out;
    EXPECT_NE(j.out.find("\"unit\":\"km\""), std::string::npos) << j.out;
}

TEST(Batch, ARowInABatchAnswersAsItDoesAlone) {
    // Random stations, both questions, the curve spelt several ways (and
    // once not a curve): each row of one batch is the row answered in a
    // batch of its own, but for its line number.
    std::mt19937 rng(29u);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto number = [&](double lo, double hi) {
        return std::to_string(std::uniform_real_distribution<double>(lo, hi)(rng)).substr(0, 6);
    };
    const char* channels[] = {"4", "9", "15", "40", "201", "265", "288"};
    const char* curves[] = {"\"50,50\"", "50/10", "\"F(50,10)\"", " 50/90", "\"50,90\"", "", "x"};
    const std::string header = "erp_kw,haat_m,channel,curve,distance_km,field_dbu\n";
    std::vector<std::string> rows;
    for (int i = 0; i < 400; ++i) {
        const bool distance = pick(2) == 0;
        // Appended piece by piece: "literal" + std::string trips GCC 12's
        // -Wrestrict at -O3.
        std::string row = number(0.1, 100.0);
        row += ',';
        row += number(20.0, 700.0);
        row += ',';
        row += channels[pick(7)];
        row += ',';
        row += curves[pick(7)];
        row += ',';
        if (distance) row += number(2.0, 300.0);
        row += ',';
        if (!distance) row += number(10.0, 100.0);
        row += '\n';
        rows.push_back(row);
    }
    std::string all = header;
    for (const std::string& row : rows) all += row;
    for (const std::string format : {"csv", "jsonl"}) {
        std::istringstream together(batch(all, format).out);
        std::string line;
        if (format == "csv") std::getline(together, line);
        for (size_t i = 0; i < rows.size(); ++i) {
            std::istringstream alone(batch(header + rows[i], format).out);
            std::string expected;
            if (format == "csv") std::getline(alone, expected);
            std::getline(alone, expected);
            const std::string number_alone = "line 2";
            std::string number_here = "line ";
            number_here += std::to_string(i + 2);
            for (size_t at = 0; (at = expected.find(number_alone, at)) != std::string::npos; at += number_here.size())
                expected.replace(at, number_alone.size(), number_here);
            if (format == "jsonl") {
                std::string start = "{\"line\":";
                start += std::to_string(i + 2);
                expected.replace(0, 9, start);  // {"line":2
            }
            ASSERT_TRUE(std::getline(together, line));
            ASSERT_EQ(line, expected) << format << " row " << i + 2;
        }
    }
}

TEST(Batch, MessagesShowWhatWasReadAlikeInEveryFormat) {
    // A stray byte and a byte-order mark in the middle of a cell.
    const std::string input =
        "erp_kw,haat_m,channel,distance_km\n6,100,2\xFF"
        "6\xEF,28\n6,1\xEF\xBB\xBF"
        "00,265,28\n"s;
    const Batch csv = batch(input);
    const Batch jsonl = batch(input, "jsonl");
    const std::string channel = "line 2: channel: not a finite number: '2\\xFF6\\xEF'";
    const std::string haat = "line 3: haat_m: not a finite number: '1\\xEF\\xBB\\xBF00'";
    EXPECT_NE(csv.out.find(channel), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find(haat), std::string::npos) << csv.out;
    EXPECT_EQ(column_of(jsonl.out, MESSAGE), (std::vector<std::string>{channel, haat}));
    for (const Batch* b : {&csv, &jsonl}) EXPECT_EQ(b->counts.first_failure, channel);
    // The cells themselves: CSV carries the bytes as they were; JSON, which
    // must be valid UTF-8, has U+FFFD for each byte that is not (the text
    // \xFF would read as typed).
    EXPECT_NE(csv.out.find("6,100,2\xFF"
                           "6\xEF,28,,,,"s),
              std::string::npos);
    EXPECT_NE(jsonl.out.find("\"channel\":\"2\xEF\xBF\xBD"
                             "6\xEF\xBF\xBD\""),
              std::string::npos)
        << jsonl.out;
}

TEST(Batch, AControlCharacterFailsItsRowAndIsNeverWritten) {
    // ESC in a column carried through, NUL in one the engine reads: each
    // row fails, the cell is written empty and the message shows it
    // escaped. Tab and line feed inside a quoted cell are CSV's own.
    const std::string input =
        "site,erp_kw,haat_m,channel,distance_km\n"
        "\"X\x1B]0;PWNED\a\x1B[2J\",6,100,265,28\n"
        "B,6,100,2\0006,28\n"
        "\"C1 \xC2\x9B\",6,100,265,28\n"
        "\"tab\there\nand a line\",6,100,265,28\n"s;
    const std::string esc = "line 2: site: 'X\\x1B]0;PWNED\\x07\\x1B[2J' holds a control character (\\x1B)";
    const std::string nul = "line 3: channel: '2\\06' holds a control character (\\0)";
    const std::string c1 = "line 4: site: 'C1 \\xC2\\x9B' holds a control character (\\xC2\\x9B)";
    const Batch csv = batch(input);
    EXPECT_EQ(csv.out,
              "site,erp_kw,haat_m,channel,distance_km,result,unit,code,message\n"
              ",6,100,265,28,,,," +
                  esc +
                  "\n"
                  "B,6,100,,28,,,," +
                  nul +
                  "\n"
                  ",6,100,265,28,,,," +
                  c1 +
                  "\n"
                  "\"tab\there\nand a line\",6,100,265,28,60.20,dBu,0,\n");
    EXPECT_EQ(csv.counts.failed, 3);
    const Batch jsonl = batch(input, "jsonl");
    EXPECT_EQ(column_of(jsonl.out, MESSAGE), (std::vector<std::string>{esc, nul, c1, ""}));
    EXPECT_EQ(column_of(jsonl.out, nlohmann::json::json_pointer("/input/site")),
              (std::vector<std::string>{"", "B", "", "tab\there\nand a line"}));
}

TEST(Batch, ExtraFieldsAreNamedInTheMessageAlikeInEveryFormat) {
    const std::string input = "erp_kw,haat_m,channel,distance_km\n6,100,265,28,60\n6,100,265,28,\"a,b\",\n";
    const std::string first = "line 2: 5 fields where the header has 4; the extra fields were '60'";
    const std::string second = "line 3: 6 fields where the header has 4; the extra fields were 'a,b', ''";
    const Batch csv = batch(input);
    EXPECT_EQ(csv.out,
              "erp_kw,haat_m,channel,distance_km,result,unit,code,message\n"
              "6,100,265,28,,,," +
                  first +
                  "\n"
                  "6,100,265,28,,,,\"" +
                  second + "\"\n");
    const Batch jsonl = batch(input, "jsonl");
    EXPECT_EQ(column_of(jsonl.out, MESSAGE), (std::vector<std::string>{first, second}));

    // A row of a million empty fields: the message lists a few and counts
    // the rest, in every format.
    const std::string commas = "erp_kw,haat_m,channel,distance_km\n6,100,265,28" + std::string(1000000, ',') + "\n";
    const Batch csv_commas = batch(commas);
    const Batch jsonl_commas = batch(commas, "jsonl");
    const std::string last_line = csv_commas.out.substr(csv_commas.out.rfind(",,,") + 3);
    for (const std::string& m : {last_line, nlohmann::json::parse(jsonl_commas.out)["message"].get<std::string>()}) {
        EXPECT_LT(m.size(), 2000u);
        EXPECT_NE(m.find(", and 999"), std::string::npos) << m;
        EXPECT_NE(m.find(" more, all empty"), std::string::npos) << m;
    }
}

TEST(Batch, JsonLinesInAreTheRowsOfTheirKeys) {
    // The first object's keys are the columns; each object a row, answered
    // and written as the CSV row of the same cells is.
    const Batch jsonl = batch(
        "{\"site\":\"A, "
        "\\\"1\\\"\",\"erp_kw\":6,\"haat_m\":100,\"channel\":265,\"distance_km\":28,\"field_dbu\":null}\n"
        "{\"site\":\"B\",\"erp_kw\":\"6\",\"haat_m\":100,\"channel\":265,\"field_dbu\":60}\n"
        "{\"site\":\"C\",\"erp_kw\":6,\"haat_m\":100,\"channel\":265,\"field_dbu\":60,\"x\":1}\n");
    EXPECT_EQ(jsonl.out,
              "site,erp_kw,haat_m,channel,distance_km,field_dbu,result,unit,code,message\n"
              "\"A, \"\"1\"\"\",6,100,265,28,,60.20,dBu,0,\n"
              "B,6,100,265,,60,28.29,km,0,\n"
              "C,6,100,265,,60,,,,line 3: the key 'x' is not one of the first row's\n");
    EXPECT_EQ(jsonl.counts.rows, 3);
    EXPECT_EQ(jsonl.counts.failed, 1);
}

TEST(Batch, JsonLinesOutIsWhatTheJsonLibraryWouldWrite) {
    // Every line is written directly; each must be the library's own dump of
    // what it holds: the same escapes, numbers, key order and replacement
    // of bytes that are not UTF-8. The cells cover quotes, backslashes, line
    // ends and tabs, UTF-8 and broken UTF-8, names given twice (empty ones)
    // and extra fields whose made-up key meets a header name.
    const std::string input =
        "site,,,erp_kw,haat_m,channel,curve,distance_km,field_dbu,field_11\n"
        "\"a\\b\"\"c\",x,y,6,100,265,,28,,\n"
        "\"tab\there\r\nnew\",,,6,100,265,50/10,,60,\n"
        "caf\xC3\xA9 \xF0\x9F\x93\xBB,,,6,100,40,50/90,,30,\n"
        "\xFF\xC0\xAF\xE2\x82,,,6,100,265,,,-100,\n"
        "z,,,6,100,265,,,200,\n"
        "over,,,6,100,265,,28,,,e1,\xE2\x82\n"
        "bad,,,six,100,265,,28,,\n";
    rarovar::cli::Units mi_mvm;
    mi_mvm.distance = rarovar::cli::DistanceUnit::MI;
    mi_mvm.field = rarovar::cli::FieldUnit::MVM;
    for (const rarovar::cli::Units& units : {rarovar::cli::Units{}, mi_mvm}) {
        BatchOptions options;
        options.format = "jsonl";
        options.units = units;
        std::ostringstream out;
        const BatchCounts counts = rarovar::cli::run_batch(input, options, out);
        EXPECT_EQ(counts.rows, 7);
        std::istringstream lines(out.str());
        int n = 0;
        for (std::string line; std::getline(lines, line); ++n) {
            const auto j = nlohmann::ordered_json::parse(line);
            EXPECT_EQ(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict), line);
        }
        EXPECT_EQ(n, 7);
    }
    const Batch b = batch(input, "jsonl");
    EXPECT_NE(b.out.find(R"("input":{"site":"a\\b\"c","":"y","erp_kw":"6")"), std::string::npos) << b.out;
    EXPECT_NE(b.out.find(R"("site":"tab\there\r\nnew")"), std::string::npos) << b.out;
    EXPECT_NE(b.out.find("\"site\":\"\xEF\xBF\xBD"), std::string::npos) << b.out;
    EXPECT_NE(b.out.find(R"("field_dbu":"","field_11":"e1","field_12":")"), std::string::npos) << b.out;
    EXPECT_NE(b.out.find(R"("result":null,"unit":"km","code":2,)"), std::string::npos) << b.out;
}

TEST(Batch, HeaderLimits) {
    std::string wide = "erp_kw,haat_m,channel,distance_km";
    for (size_t i = 0; i < rarovar::cli::MAX_BATCH_COLUMNS; ++i) wide += ",c" + std::to_string(i);
    const struct {
        std::string header, message;
    } cases[] = {
        {wide + "\n", "header: 4100 columns, at most 4096"},
        {"erp_kw,haat_m,channel,distance_km,x, x \n", "header: column 'x' named twice"},
        {"erp_kw,haat_m,channel,distance_km,field_dbu,field_mvm\n",
         "header: column 'field_mvm' conflicts with 'field_dbu'"},
        {"erp_kw,haat_m,channel,distance_km,x\x1B\n", "header: column 5: 'x\\x1B' holds a control character (\\x1B)"},
        {"erp_kw,haat_m,channel,distance_km,unit\n", "header: column 'unit' is written by the batch; rename it"},
    };
    for (const auto& c : cases) {
        try {
            batch(c.header);
            ADD_FAILURE() << c.message;
        } catch (const rarovar::cli::UsageError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // Many columns, each once: read in one pass.
    std::string many = "erp_kw,haat_m,channel,distance_km";
    for (int i = 0; i < 4000; ++i) many += ",c" + std::to_string(i);
    EXPECT_EQ(batch(many + "\n").counts.rows, 0);
}

// A source that waits between rows, as a pipe does: each read checks that
// the answers to every row given so far are already out.
class Pipe : public rarovar::inputs::ByteSource {
public:
    Pipe(std::vector<std::string> pieces, std::ostringstream& out) : pieces_(std::move(pieces)), out_(out) {}
    size_t read(char* buffer, size_t size) override {
        const std::string written = out_.str();
        const long lines = std::count(written.begin(), written.end(), '\n');
        EXPECT_EQ(size_t(lines), next_) << "rows answered before read " << next_;
        if (next_ == pieces_.size()) return 0;
        const std::string& p = pieces_[next_++];
        EXPECT_LE(p.size(), size);
        p.copy(buffer, p.size());
        return p.size();
    }
    bool may_wait() const override { return true; }

private:
    std::vector<std::string> pieces_;
    std::ostringstream& out_;
    size_t next_ = 0;
};

TEST(Batch, FromAPipeEachRowIsAnsweredBeforeTheNextIsRead) {
    std::ostringstream out;
    // Each piece completes the line before it (a row is known to end only
    // when its line end has come).
    Pipe pipe({"erp_kw,haat_m,channel,distance_km\n", "6,100,265,28\n", "6,100,265,14\n", "6,100,265,7\n"}, out);
    const BatchCounts counts = rarovar::cli::run_batch(pipe, BatchOptions{}, out);
    EXPECT_EQ(counts.rows, 3);
}

TEST(Batch, AFileThatIsNotOneIsRefused) {
    std::istringstream in;
    std::ostringstream out, err;
    const char* argv[] = {"rarovar", "batch", "/tmp"};
    EXPECT_EQ(rarovar::cli::run_command_line(3, argv, {in, out, err}), 2);
    EXPECT_EQ(err.str(), "rarovar: /tmp: is a directory\n");
    EXPECT_EQ(out.str(), "");

    std::ostringstream out2, err2;
    const char* contour[] = {"rarovar", "contour", "--lat", "45",    "--lon", "7",           "--channel",
                             "265",     "--field", "60",    "--erp", "6",     "--haat-file", "/tmp"};
    EXPECT_EQ(rarovar::cli::run_command_line(14, contour, {in, out2, err2}), 2);
    EXPECT_EQ(err2.str(), "rarovar: /tmp: is a directory\n");
    EXPECT_EQ(out2.str(), "");
}

}  // namespace
