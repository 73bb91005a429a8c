// The readers of inputs/ on any bytes. The first byte picks the reader and
// a piece size. Findings: a crash or undefined behaviour; an exception other
// than the reader's own refusal (JSON Lines too); a number read that is not finite or that
// differs from what from_chars reads; a CSV input read in pieces that gives
// other records than read whole; a message text with a control byte in it
// or that is not valid UTF-8; a pattern with a relative field outside 0 to
// 1 or azimuths that repeat.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "contour/inputs.h"
#include "fuzz_support.h"
#include "inputs/angles.h"
#include "inputs/csv.h"
#include "inputs/jsonl.h"
#include "inputs/numbers.h"
#include "inputs/pattern.h"
#include "inputs/text.h"

namespace {

struct Record {
    long line;
    std::vector<std::string> fields;
    std::string error;
    bool operator==(const Record&) const = default;
};

std::vector<Record> records(rarovar::inputs::CsvReader& reader) {
    rarovar::inputs::CsvRecord r;
    std::vector<Record> out;
    while (reader.next(r)) out.push_back({r.line, {r.fields.begin(), r.fields.end()}, r.error});
    return out;
}

void check_shown(std::string_view text) {
    const std::string s = rarovar::inputs::shown(text);
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) fail("a control byte in a message", s);
    if (rarovar::inputs::valid_utf8(s) != s) fail("a message that is not valid UTF-8", s);
}

void check_number(std::string_view text) {
    double v = 0.0;
    const rarovar::inputs::NumberFault fault = rarovar::inputs::read_number(text, v);
    if (fault != rarovar::inputs::NumberFault::NONE) return;
    if (!std::isfinite(v)) fail("a number read that is not finite", std::string(text));
    // The same value as from_chars gives for the text without its blanks
    // and its sign.
    std::string_view t = rarovar::inputs::trim(text);
    const bool negative = t.front() == '-';
    if (t.front() == '+' || t.front() == '-') t.remove_prefix(1);
    double w = 0.0;
    std::from_chars(t.data(), t.data() + t.size(), w);
    if ((negative ? -w : w) != v) fail("a number read differently from from_chars", std::string(text));
    rarovar::inputs::read_latitude(text);
    rarovar::inputs::read_longitude(text);
}

void check_pattern(std::string_view text) {
    try {
        const rarovar::inputs::Pattern p = rarovar::inputs::read_pattern(text, "p");
        std::set<double> seen;
        for (size_t i = 0; i < p.azimuth_deg.size(); ++i) {
            if (!(p.relative_field[i] >= 0.0 && p.relative_field[i] <= 1.0))
                fail("a relative field outside 0 to 1", std::string(text));
            if (!seen.insert(std::fmod(p.azimuth_deg[i], 360.0)).second) fail("an azimuth twice", std::string(text));
        }
        if (p.azimuth_deg.size() < 2) fail("a pattern of fewer than 2 azimuths", std::string(text));
    } catch (const rarovar::inputs::InputError& e) {
        check_shown(e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t piece = 1 + (data[0] >> 3);
    switch (data[0] & 7) {
    case 0: check_number(text); break;
    case 1:
    case 2: {
        const rarovar::inputs::CsvOptions options{.comments = (data[0] & 7) == 2};
        rarovar::inputs::CsvReader whole(text, options);
        rarovar::inputs::TextSource source(text, piece);
        rarovar::inputs::CsvReader streamed(source, options);
        if (records(whole) != records(streamed)) fail("records read in pieces differ", std::string(text));
        break;
    }
    case 3: try { rarovar::contour::parse_haat_file(text, "h");
        } catch (const rarovar::inputs::InputError& e) {
            check_shown(e.what());
        }
        break;
    case 4: {
        // A pattern in the MSI form: the keywords put before the bytes.
        std::string msi = "NAME x\nHORIZONTAL " + std::to_string(2 + piece % 4) + "\n";
        msi.append(text);
        check_pattern(msi);
        break;
    }
    case 5: check_pattern(text); break;
    case 6: {
        rarovar::inputs::TextSource source(text, piece);
        rarovar::inputs::JsonlReader reader(source);
        rarovar::inputs::JsonlRow row;
        while (reader.next(row)) {
            check_shown(row.error);
            if (!row.error.empty() && !row.cells.empty()) fail("a row with an error and cells", std::string(text));
        }
        break;
    }
    default:
        check_shown(text);
        rarovar::inputs::valid_utf8(text);
        break;
    }
    return 0;
}
