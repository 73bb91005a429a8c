// The numeric entry on any line of up to 126 bytes: the F10.6 conversion
// of read_internal on its own, and GETNUM reading the same bytes as a
// typed line through the headless back end, under the bounds of each
// prompt. Neither may crash or invoke undefined behaviour; a result is a
// refusal or a finite number inside the bounds, and a refusal leaves the
// value exactly as it was.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "frontend/getnum.h"
#include "fuzz_support.h"
#include "runtime/charvalue.h"
#include "runtime/format.h"
#include "runtime/report.h"
#include "terminal/backend.h"
#include "terminal/headless.h"
#include "terminal/screen.h"
#include "wraps.h"

using namespace rarovar;

namespace {

struct Bounds {
    float low, high;
};
// CHAN, HAAT, POWER, DISTANCE, FIELD.
constexpr Bounds BOUNDS[] = {{2.0f, 300.0f}, {30.0f, 1600.0f}, {0.01f, 100.0f}, {0.0f, 500.0f}, {0.0f, 1000.0f}};

// A value no conversion gives, so that any write shows.
constexpr uint32_t SENTINEL_BITS = 0x7FC0DEADu;  // a not-a-number with a payload
float sentinel() {
    float f;
    std::memcpy(&f, &SENTINEL_BITS, sizeof f);
    return f;
}
bool is_sentinel(float f) { return std::memcmp(&f, &SENTINEL_BITS, sizeof f) == 0; }

struct Conversion {
    bool ok;
    float value;
    bool operator==(const Conversion& o) const {
        return ok == o.ok && std::memcmp(&value, &o.value, sizeof value) == 0;
    }
};

Conversion convert(const CharValue& source, std::string_view format) {
    float value = sentinel();
    const bool ok = read_internal(source, format, value);
    if (!ok && !is_sentinel(value)) fail("read_internal changed its target on a failed conversion");
    if (ok && std::isnan(value)) fail("read_internal accepted a text as not-a-number");
    return {ok, value};
}

CharValue value_of(std::string_view text, int16_t capacity = CharValue::MAX_CAPACITY) {
    CharValue v(capacity);
    for (size_t i = 0; i < text.size(); ++i) v.store(static_cast<int16_t>(i + 1), text[i]);
    return v;
}

std::string printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return "\"" + out + "\"";
}

// read_internal on its own: only the first 10 positions of the text count,
// characters stored beyond the current length never count, and a plain
// decimal text reads as its number.
void fuzz_read_internal(std::string_view bytes, int16_t shorter) {
    const CharValue whole = value_of(bytes);
    const Conversion full = convert(whole, "(F10.6)");
    convert(whole, "(F11.6)");

    if (bytes.size() > 10 && !(convert(value_of(bytes.substr(0, 10)), "(F10.6)") == full))
        fail("read_internal read beyond its 10-wide field", printable(bytes));

    CharValue cut = whole;
    const int16_t length = static_cast<int16_t>(shorter % (bytes.size() + 1));
    cut.set_length(length);
    if (!(convert(cut, "(F10.6)") == convert(value_of(bytes.substr(0, length)), "(F10.6)")))
        fail("read_internal read characters beyond the current length", printable(bytes));

    // Blanks are zeros wherever they stand, positions past the text are
    // blanks, and the four exponent letters are one.
    const std::string_view field = bytes.substr(0, 10);
    std::string zeros(field), padded(field), letters(field);
    for (char& c : zeros)
        if (c == ' ') c = '0';
    padded.resize(10, ' ');
    for (char& c : letters)
        if (c == 'e' || c == 'D' || c == 'd') c = 'E';
    const Conversion field_only = convert(value_of(field), "(F10.6)");
    if (!(convert(value_of(zeros), "(F10.6)") == field_only))
        fail("a blank did not read as a zero", printable(field) + " and " + printable(zeros));
    if (!(convert(value_of(padded), "(F10.6)") == field_only))
        fail("blanks after the text changed the number", printable(field));
    if (!(convert(value_of(letters), "(F10.6)") == field_only))
        fail("the exponent letters do not read alike", printable(field) + " and " + printable(letters));

    // With a point the text reads as written.
    PlainNumber plain;
    if (field.find('.') != std::string_view::npos && plain_number(field, plain)) {
        const double expected = plain.exact;
        if (!full.ok || std::fabs(full.value - expected) > 1e-6 * std::fabs(expected))
            fail("read_internal misread a plain decimal number",
                 printable(bytes) + " gave " + std::to_string(full.value));
    }
}

// GETNUM reading the bytes as one typed line after a prompt.
void fuzz_getnum(std::string_view bytes, const Bounds& bounds) {
    constexpr int16_t PROMPT_END = 26;  // where the HAAT prompt leaves the cursor
    std::string script(bytes);
    script += '\n';
    HeadlessBackend keyboard(script);
    set_backend(&keyboard);
    clear_screen();
    set_cursor(PROMPT_END, 23);
    const int reports_before = reports_so_far();
    observed.runtime_code = 0;

    float value = sentinel();
    int16_t status = 99;
    bool ended = false;
    try {
        GETNUM(value, bounds.low, bounds.high, status);
    } catch (const ProgramExit&) {
        ended = true;
    }
    set_backend(nullptr);
    const std::string what = printable(bytes) + " low " + std::to_string(bounds.low) + " high " +
                             std::to_string(bounds.high) + " status " + std::to_string(status);

    // The line as typed: it ends at the first CR or LF.
    const std::string_view line = bytes.substr(0, bytes.find_first_of("\r\n"));
    const size_t end_of_file = line.find('\x1A');
    if (ended) {
        if (end_of_file == std::string_view::npos || observed.runtime_code != 205 || !is_sentinel(value))
            fail("GETNUM ended the program without an end-of-file character", what);
        return;
    }
    // Backspace may take a typed end-of-file character back out of the line.
    if (end_of_file != std::string_view::npos && line.find_first_of("\x08\x7F", end_of_file) == std::string_view::npos)
        fail("an end-of-file character did not end the program", what);

    if (status == 0) {
        if (!std::isfinite(value) || !(value >= bounds.low && value <= bounds.high))
            fail("GETNUM accepted a number outside its bounds", what + " value " + std::to_string(value));
    } else if (status == 1 || status == -1) {
        if (!is_sentinel(value)) fail("GETNUM changed the value on a refusal or a cancel", what);
    } else {
        fail("GETNUM returned no status", what);
    }

    // Only the row of the prompt changes, unless a conversion report ran.
    if (reports_so_far() == reports_before) {
        for (int16_t row = 0; row < SCREEN_ROWS; ++row)
            if (row != 23 && row_text(row) != std::string(SCREEN_COLS, ' '))
                fail("GETNUM wrote outside the entry line", what);
        if (cursor_column() != 0 || cursor_row() != 24) fail("the cursor is not at the start of the next row", what);
    }

    // The rest holds for lines of printable characters, which the line
    // input keeps as typed (up to column 78).
    for (unsigned char c : line)
        if (c < 0x20 || c > 0x7E) return;
    if (reports_so_far() == reports_before) {
        const std::string echoed = row_text(23).substr(PROMPT_END, line.size());
        if (line.size() <= SCREEN_COLS - 1 - PROMPT_END && echoed != line)
            fail("the typed line is not echoed as typed", what + " echo " + printable(echoed));
    }
    if (line.empty() != (status == -1)) fail("only an empty line cancels", what);

    // Digits, blanks and at most one point: the number typed, read as a
    // plain decimal whatever the point's place.
    PlainNumber plain;
    if (plain_number(line.substr(0, 10), plain)) {
        // The bounds are taken as they stand in single precision: a number
        // typed as a bound is accepted. A number that differs from a bound by
        // less than the rounding to single precision is not judged.
        const double exact = plain.exact;
        const float expected = plain.single;
        const bool inside = expected >= bounds.low && expected <= bounds.high;
        const auto near = [&](float bound) {
            return expected != bound && std::fabs(exact - bound) <= 1e-6 * std::fabs(bound);
        };
        const bool near_bound = near(bounds.low) || near(bounds.high);
        if (!near_bound && inside != (status == 0))
            fail("GETNUM misjudged a plain number", what + " expected " + std::to_string(expected));
        if (status == 0 && std::fabs(value - expected) > 1e-6 * std::fabs(expected))
            fail("GETNUM misread a plain number",
                 what + " value " + std::to_string(value) + " expected " + std::to_string(expected));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 127) return 0;
    set_exit_hook(throw_program_exit);
    const uint8_t selector = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz_read_internal(bytes, selector);
    fuzz_getnum(bytes, BOUNDS[selector % 5]);
    return 0;
}
