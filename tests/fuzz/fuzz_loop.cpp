// The whole command loop on the headless back end: the fuzz input is the
// keyboard, its lines split at newlines, and the end of input ends the
// program with the runtime report. Before every line is read the form is
// checked: the banner and the colour bands (unless a report has scrolled
// the screen), the parameters inside their invariants, every value item
// showing its variable, the status line showing exactly the text of the
// code DELKOR returned, and a prompt on the entry line with the cursor
// after it. Each answer is also checked against what its prompt does with
// it: the command a menu key opens, a cancel, a refusal that changes
// nothing, and a plain number taken exactly when it lies in the bounds.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/program.h"
#include "fuzz_support.h"
#include "runtime/report.h"
#include "terminal/backend.h"
#include "terminal/headless.h"
#include "terminal/screen.h"
#include "wraps.h"

using namespace rarovar;

namespace {

constexpr uint8_t BAND = 112, BODY = 30, ALERT = 64;

const std::string_view BANNER1 = "RAROVAR    +++ FIND TV/FM FIELD AT A Distance OR DISTANCE TO A FIELD  +++";
const std::string_view BANNER2 = "           <Based on PASNEL_M of the QAV RUBO programs.  OSK 9/13/99>";

const std::string_view STATUS_TEXTS[10] = {
    "",
    "** FREE SPACE EQUATION USED TO FIND REQUESTED ARGUMENT. **",
    "** DISTANCE EXCEEDS GREATEST VALUE ON CURVES. **",
    "** INVALID CHANNEL NUMBER. **",
    "** INVALID CURVE SELECTED. **",
    "** INVALID SWITCH VALUE. **",
    "** ERP LESS THAN OR EQUAL TO 0 KILOWATTS. **",
    "** HAAT LESS THAN 30 METERS, SET TO 30 METERS. **",
    "** HAAT EXCEEDS 1600 METERS, SET TO 1600 METERS. **",
    "** INVALID \"DISTANCE\" VALUE FOR SWITCH = 1. **",
};

const std::string_view PROMPTS[] = {
    "ENTER <1>CURVE <2>FIND <3>CHAN <4>HAAT <5>POWER <6>DIST/FLD <Q>QUIT: ",
    "Enter QAV CURVE <1> F50:50 <2> F50:10 : ",
    "Enter FIND <1> FIELD at DISTANCE <2> DISTANCE to a FIELD: ",
    "Enter CHANNEL <200-300> <6-13> <14-83>: ",
    "Enter HAAT <M> <30-1600>: ",
    "Enter POWER <KW> <0.010-100.0>: ",
    "Enter DISTANCE <KM> : ",
    "Enter FIELD <DBU>   : ",
};

enum Prompt {
    MENU,
    CURVE_PROMPT,
    FIND_PROMPT,
    CHAN_PROMPT,
    HAAT_PROMPT,
    POWER_PROMPT,
    DISTANCE_PROMPT,
    FIELD_PROMPT,
    PROMPT_COUNT
};

std::string padded(std::string_view text, size_t width) {
    std::string out(text);
    out.resize(width, ' ');
    return out;
}

std::string describe_state() {
    const ProgramState& S = program_state();
    char text[200];
    std::snprintf(text, sizeof text,
                  "ERP=%.9g HAAT=%.9g CHANNEL=%d CURVE=%d SWITCH=%d FIELD=%.9g DISTANCE=%.9g IERR=%d", S.ERP, S.HAAT,
                  S.CHANNEL, S.CURVE, S.SWITCH, S.FIELD, S.DISTANCE, S.IERR);
    return text;
}

bool parameters_valid(float ERP, float HAAT, int16_t CHANNEL, int16_t SWITCH, int16_t CURVE) {
    const bool channel_ok = (CHANNEL >= 2 && CHANNEL <= 83) || (CHANNEL >= 200 && CHANNEL <= 300);
    return (CURVE == 0 || CURVE == 1) && (SWITCH == 1 || SWITCH == 2) && channel_ok && ERP >= 0.01f && ERP <= 100.0f &&
           HAAT >= 30.0f && HAAT <= 1600.0f;
}

// The screen as it stood before the last line was read.
Cell last_screen[SCREEN_ROWS][SCREEN_COLS];
void keep_screen() {
    for (int16_t row = 0; row < SCREEN_ROWS; ++row)
        for (int16_t col = 0; col < SCREEN_COLS; ++col) last_screen[row][col] = screen_cell(col, row);
}
// The checks read the copy: one pass over the model per line.
std::string kept_row(int16_t row) {
    std::string text(SCREEN_COLS, ' ');
    for (int16_t col = 0; col < SCREEN_COLS; ++col) text[col] = static_cast<char>(last_screen[row][col].ch);
    return text;
}
bool kept_row_has_attr(int16_t row, uint8_t attr) {
    for (int16_t col = 0; col < SCREEN_COLS; ++col)
        if (last_screen[row][col].attr != attr) return false;
    return true;
}

// The number of an Fw.d field on row 7 stands for the value: within half
// a unit of its last decimal, or asterisks when the value needs more
// columns than the field has. Infinities and not-a-number values, shown
// as "+", "-" or "?", are never right here.
void check_number(const char* item, int16_t first, int16_t width, int16_t decimals, float value) {
    const std::string text = kept_row(7).substr(first, width);
    const std::string detail = std::string(item) + " shows \"" + text + "\" for " + std::to_string(value);
    if (!std::isfinite(value)) fail("a value item holds an infinity or not-a-number", detail);
    if (text == std::string(width, '*')) {
        const double unit = std::pow(10.0, -decimals);
        const double widest = std::pow(10.0, width - decimals - 1) - unit / 2;        // positive
        const double narrowest = -(std::pow(10.0, width - decimals - 2) - unit / 2);  // negative
        if (value < widest * 0.999999 && value > narrowest * 0.999999)
            fail("a value that fits shows asterisks", detail);
        return;
    }
    char* end = nullptr;
    const double shown = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || std::string_view(end).find_first_not_of(' ') != std::string_view::npos)
        fail("a value item shows no number", detail);
    if (std::fabs(shown - value) > 0.5 * std::pow(10.0, -decimals) * (1 + 1e-6) + 1e-6 * std::fabs(value))
        fail("a value item shows another number", detail);
}

int reports_at_last_delkor = 0;

void check_delkor_call(float ERP, float HAAT, int16_t CHANNEL, float, float, int16_t SWITCH, int16_t CURVE, int16_t) {
    if (!parameters_valid(ERP, HAAT, CHANNEL, SWITCH, CURVE))
        fail("DELKOR called with a parameter outside its invariant", describe_state());
    reports_at_last_delkor = reports_so_far();
}

// The keyboard lines as the line input splits them: CR or LF ends a line,
// and the LF of a CR LF pair is dropped.
std::vector<std::string_view> lines;
void split_lines(std::string_view input) {
    lines.clear();
    size_t start = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        if (input[i] != '\r' && input[i] != '\n') continue;
        lines.push_back(input.substr(start, i - start));
        if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.push_back(input.substr(start));
}

bool all_printable(std::string_view line) {
    for (unsigned char c : line)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

int last_prompt = -1;
ProgramState last_state;

bool same_inputs(const ProgramState& a, const ProgramState& b) {
    return a.ERP == b.ERP && a.HAAT == b.HAAT && a.CHANNEL == b.CHANNEL && a.CURVE == b.CURVE && a.SWITCH == b.SWITCH;
}
// Everything the loop keeps, the results included: a recompute with the
// same inputs gives the same results.
bool same_state(const ProgramState& a, const ProgramState& b) {
    return same_inputs(a, b) && a.FIELD == b.FIELD && a.DISTANCE == b.DISTANCE && a.IERR == b.IERR;
}
// The quantity the user gives in the mode: the distance in mode 1, the
// field in mode 2.
float known(const ProgramState& s) { return s.SWITCH == 1 ? s.DISTANCE : s.FIELD; }

// A plain number is refused only when it lies outside the prompt's bounds.
void check_refusal(int prompt, std::string_view line, const std::string& what) {
    PlainNumber plain;
    if (!all_printable(line) || !plain_number(line.substr(0, 10), plain)) return;
    const float number = plain.single;
    bool inside = false;
    switch (prompt) {
    case HAAT_PROMPT: inside = number >= 30.0f && number <= 1600.0f; break;
    case POWER_PROMPT: inside = number >= 0.01f && number <= 100.0f; break;
    case DISTANCE_PROMPT: inside = number >= 0.0f && number <= 500.0f; break;
    case FIELD_PROMPT: inside = number >= 0.0f && number <= 1000.0f; break;
    case CHAN_PROMPT: {
        const int whole = number >= 2.0f && number <= 300.0f ? static_cast<int>(number) : 0;
        inside = (whole >= 2 && whole <= 83) || (whole >= 200 && whole <= 300);
        break;
    }
    default: return;
    }
    if (inside) fail("a plain number inside the bounds was refused", what);
}

// The line just answered at the last prompt led to this prompt and state.
// Lines of printable characters are read as typed, so their outcome is
// known; for the others (escapes, control bytes, editing) only what holds
// for any answer is checked.
void check_command(int line_number, int prompt, const ProgramState& now) {
    if (static_cast<size_t>(line_number) >= lines.size()) fail("more lines were read than the input holds");
    const std::string_view line = lines[static_cast<size_t>(line_number)];
    const ProgramState& before = last_state;
    const bool typed = all_printable(line);
    const char key = line.empty() ? '\0' : line[0];
    std::string what = "line " + std::to_string(line_number + 1) + " \"" + std::string(line) + "\" at prompt " +
                       std::to_string(last_prompt) + ", now prompt " + std::to_string(prompt) + "; " + describe_state();
    for (char& c : what)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '~';

    if (last_prompt == MENU) {
        if (!same_state(before, now)) fail("the menu answer changed the state", what);
        if (!typed) return;
        if (key == 'Q' || key == 'q') fail("Q or q at the menu did not end the program", what);
        int expected = MENU;
        if (key >= '1' && key <= '5') expected = CURVE_PROMPT + (key - '1');
        if (key == '6') expected = before.SWITCH == 1 ? DISTANCE_PROMPT : FIELD_PROMPT;
        if (prompt != expected) fail("the menu answer led to the wrong prompt", what);
        return;
    }

    // Every command ends in the menu or asks again; asking again changes
    // nothing, and an empty line cancels.
    if (prompt != MENU && prompt != last_prompt) fail("a command led to another command's prompt", what);
    if (prompt == last_prompt && !same_state(before, now)) fail("a refused answer changed the state", what);
    if (typed && line.empty() && (prompt != MENU || !same_state(before, now)))
        fail("an empty line did not cancel the command", what);
    if (prompt == last_prompt) {
        if (typed && line.empty()) fail("an empty line was refused", what);
        check_refusal(prompt, line, what);
        return;
    }

    // Accepted: only the command's own variable may differ.
    ProgramState expected = before;
    switch (last_prompt) {
    case CURVE_PROMPT:
        expected.CURVE = now.CURVE;
        if (typed && !line.empty() && !((key == '1' && now.CURVE == 0) || (key == '2' && now.CURVE == 1)))
            fail("the CURVE answer was taken wrongly", what);
        break;
    case FIND_PROMPT:
        expected.SWITCH = now.SWITCH;
        if (typed && !line.empty() && !((key == '1' && now.SWITCH == 1) || (key == '2' && now.SWITCH == 2)))
            fail("the FIND answer was taken wrongly", what);
        // The quantity left known keeps its value.
        if (!line.empty() && known(now) != (now.SWITCH == 1 ? before.DISTANCE : before.FIELD))
            fail("FIND changed the quantity it leaves known", what);
        expected.FIELD = now.FIELD;
        expected.DISTANCE = now.DISTANCE;
        break;
    case CHAN_PROMPT: expected.CHANNEL = now.CHANNEL; break;
    case HAAT_PROMPT: expected.HAAT = now.HAAT; break;
    case POWER_PROMPT: expected.ERP = now.ERP; break;
    case DISTANCE_PROMPT: expected.DISTANCE = now.DISTANCE; break;
    case FIELD_PROMPT: expected.FIELD = now.FIELD; break;
    }
    if (!same_inputs(expected, now) || (last_prompt != FIND_PROMPT && known(expected) != known(now)))
        fail("a command changed what it does not own", what);

    // A plain number typed at a numeric prompt is taken exactly when it lies
    // in the prompt's bounds (for CHAN: when its whole part is a channel).
    PlainNumber plain;
    if (!typed || !plain_number(line.substr(0, 10), plain)) return;
    const float number = plain.single;
    switch (last_prompt) {
    case HAAT_PROMPT:
        if (number < 30.0f || number > 1600.0f || now.HAAT != number) fail("HAAT took the entry wrongly", what);
        break;
    case POWER_PROMPT:
        if (number < 0.01f || number > 100.0f || now.ERP != number) fail("POWER took the entry wrongly", what);
        break;
    case DISTANCE_PROMPT:
        if (number < 0.0f || number > 500.0f || now.DISTANCE != number) fail("DISTANCE took the entry wrongly", what);
        break;
    case FIELD_PROMPT:
        if (number < 0.0f || number > 1000.0f || now.FIELD != number) fail("FIELD took the entry wrongly", what);
        break;
    case CHAN_PROMPT: {
        if (number < 2.0f || number > 300.0f || now.CHANNEL != static_cast<int>(number))
            fail("CHAN took the entry wrongly", what);
        break;
    }
    }
}

void check_form(void*, int lines_read) {
    keep_screen();
    const ProgramState& S = program_state();
    const std::string state = describe_state() + " before line " + std::to_string(lines_read + 1);
    if (!parameters_valid(S.ERP, S.HAAT, S.CHANNEL, S.SWITCH, S.CURVE)) fail("a parameter left its invariant", state);
    if (observed.delkor_calls == 0) fail("a line is read before the first computation", state);
    if (S.IERR != observed.last_IERR) fail("the state's IERR is not the code DELKOR returned", state);

    // Every read follows a prompt written on a cleared entry line.
    const std::string entry = kept_row(23).substr(0, 78);
    int prompt = -1;
    for (int i = 0; i < PROMPT_COUNT; ++i)
        if (entry == padded(PROMPTS[i], 78) && cursor_column() == static_cast<int16_t>(PROMPTS[i].size()) &&
            cursor_row() == 23)
            prompt = i;
    if (prompt < 0) fail("the entry line holds no prompt with the cursor after it", state);
    if (lines_read > 0) check_command(lines_read - 1, prompt, S);
    last_prompt = prompt;
    last_state = S;

    // Rows 20 and 7 are drawn after DELKOR returns; a report written since
    // may have scrolled them.
    if (reports_so_far() == reports_at_last_delkor) {
        const int16_t code = S.IERR;
        const std::string_view text = code >= 0 && code <= 9 ? STATUS_TEXTS[code] : "";
        if (kept_row(20) != padded(text, 80)) fail("the status line does not show the text of the code", state);
        if (!kept_row_has_attr(20, code == 0 ? BODY : ALERT))
            fail("the status line is not in the colour of its code", state);
    }
    if (reports_so_far() > 0) return;

    if (kept_row(0).substr(0, BANNER1.size()) != BANNER1 || kept_row(1).substr(0, BANNER2.size()) != BANNER2)
        fail("the banner is gone", state);
    for (int16_t row : {0, 1, 23, 24})
        if (!kept_row_has_attr(row, BAND)) fail("a band row lost its colour", state + " row " + std::to_string(row));
    for (int16_t row = 2; row <= 22; ++row)
        if (row != 20 && !kept_row_has_attr(row, BODY))
            fail("a body row lost its colour", state + " row " + std::to_string(row));

    const std::string row4 = kept_row(4);
    if (row4.substr(0, 20) != (S.CURVE == 0 ? "QAV CURVE  F[50:50] " : "QAV CURVE  F[50:10] "))
        fail("the curve item does not show CURVE", state);
    if (row4.substr(21, 43) !=
        (S.SWITCH == 1 ? "to FIND the FIELD (dbu) at a DISTANCE (km) " : "to FIND the DISTANCE (km) to a FIELD (dbu) "))
        fail("the mode item does not show SWITCH", state);
    char channel[16];
    std::snprintf(channel, sizeof channel, "for CHANNEL %3d", S.CHANNEL);
    if (row4.substr(64, 15) != channel) fail("the channel item does not show CHANNEL", state);

    check_number("POWER", 12, 7, 3, S.ERP);
    check_number("HAAT", 32, 7, 2, S.HAAT);
    check_number("FIELD", 53, 6, 2, S.FIELD);
    check_number("DISTANCE", 73, 6, 2, S.DISTANCE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    set_exit_hook(throw_program_exit);
    observed = Observed{};
    after_delkor = check_delkor_call;
    reports_at_last_delkor = 0;

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    split_lines(input);
    last_prompt = -1;
    HeadlessBackend keyboard(input);
    keyboard.before_line = check_form;
    set_backend(&keyboard);
    try {
        run_program();
    } catch (const ProgramExit&) {
    }
    set_backend(nullptr);

    // The only ways out: Q at the menu, or the end-of-file report.
    if (observed.stopped == (observed.runtime_code != 0))
        fail("the program ended neither by Q nor by a runtime report", describe_state());
    // Quitting writes nothing: only the answer's echo on the entry line is new.
    if (observed.stopped) {
        for (int16_t row = 0; row < SCREEN_ROWS; ++row)
            for (int16_t col = 0; col < SCREEN_COLS; ++col)
                if (row != 23 && (screen_cell(col, row).ch != last_screen[row][col].ch ||
                                  screen_cell(col, row).attr != last_screen[row][col].attr))
                    fail("quitting changed the screen", describe_state());
    }
    if (observed.runtime_code != 0 && observed.runtime_code != 205)
        fail("a runtime report other than the end of input",
             describe_state() + " code " + std::to_string(observed.runtime_code));
    return 0;
}
