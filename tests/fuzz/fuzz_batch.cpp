// The batch reader and writer on any bytes. The first byte picks the
// output (CSV or one JSON object per line) and whether a usable header is
// put before the rest. Findings: a crash or undefined behaviour, a row
// lost, added or out of order (the output, read back, must hold one row
// per input record, in order, carrying that record's fields), an output
// row of the wrong width, and any write to the console or way out.
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "fuzz_support.h"
#include "inputs/csv.h"
#include "inputs/jsonl.h"
#include "inputs/text.h"
#include "runtime/report.h"
#include "terminal/screen.h"

using namespace rarovar;

using rarovar::inputs::CsvReader;
using rarovar::inputs::CsvRecord;

namespace {

struct Record {
    long line;
    std::vector<std::string> fields;
};

std::vector<Record> records(std::string_view text) {
    CsvReader reader(text);
    CsvRecord r;
    std::vector<Record> out;
    while (reader.next(r)) out.push_back({r.line, {r.fields.begin(), r.fields.end()}});
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    set_exit_hook(&abort_on_exit);
    const bool jsonl = data[0] & 1;
    std::string text = (data[0] & 2) ? "erp_kw,haat_m,channel,curve,distance_km,note\n" : "";
    text.append(reinterpret_cast<const char*>(data + 1), size - 1);

    rarovar::cli::BatchOptions options;
    options.format = jsonl ? "jsonl" : "csv";
    options.units.digits = data[0] >> 4 & 7;
    std::ostringstream out;
    rarovar::cli::BatchCounts counts;
    try {
        counts = rarovar::cli::run_batch(text, options, out);
    } catch (const rarovar::cli::UsageError&) {
        if (!out.str().empty()) fail("output written for a header that was refused");
        return 0;
    }
    if (screen_contains("ERROR") || cursor_column() != 0 || cursor_row() != 0) fail("the console was written");

    // JSON Lines are read by their own reader (fuzz_inputs); here only
    // that the batch holds up on them.
    if (rarovar::inputs::looks_like_jsonl(text)) return 0;
    const std::vector<Record> in = records(text);
    const size_t width = in.front().fields.size();
    const std::vector<Record> body(in.begin() + 1, in.end());
    if (long(body.size()) != counts.rows) fail("rows counted differ from records read");
    for (size_t i = 1; i < body.size(); ++i)
        if (body[i].line <= body[i - 1].line) fail("records out of order");

    if (jsonl) {
        std::istringstream lines(out.str());
        std::string line;
        size_t i = 0;
        for (; std::getline(lines, line); ++i) {
            if (i >= body.size()) fail("more JSON rows than records");
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded()) fail("a JSON row does not parse", line);
            if (j["line"] != body[i].line) fail("JSON row for another line", line);
        }
        if (i != body.size()) fail("JSON rows lost", std::to_string(i) + " of " + std::to_string(body.size()));
        return 0;
    }
    // Every row gains four columns: result, unit, code and message.
    const std::vector<Record> written = records(out.str());
    if (written.size() != body.size() + 1) fail("CSV rows lost or added");
    for (size_t i = 0; i < written.size(); ++i)
        if (written[i].fields.size() != width + 4) fail("a CSV row of the wrong width");
    for (size_t i = 0; i < body.size(); ++i)
        for (size_t k = 0; k < width && k < body[i].fields.size(); ++k)
        {
            // A cell with a control character fails its row and is written
            // empty, so that no terminal shown the CSV is driven by it.
            const std::string& given = body[i].fields[k];
            const bool refused = rarovar::inputs::find_control(given) != std::string::npos;
            if (written[i + 1].fields[k] != (refused ? std::string() : given)) fail("a field not carried through", given);
        }
    return 0;
}
