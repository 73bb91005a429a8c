// The normal stop, the arithmetic report and the runtime report. The
// reports go straight to the console device, so none of their
// characters is taken as carriage control.
#include "runtime/report.h"

#include <cstdlib>

#include "runtime/console_device.h"
#include "runtime/digits.h"

namespace rarovar {

namespace {

// Writes the two reports character by character to the console device and carries out the ways out
// of the program. An arithmetic report returns to its caller, while a runtime report and the
// normal stop both finish in end_program, which lets the device leave before the hook runs. The
// hook is process-wide state, and null means none is installed.
ExitHook exit_hook = nullptr;

void put_text(std::string_view text) {
    // Where char is signed, the cast keeps codes above 127 from arriving as negative numbers.
    for (char c : text) console_put(static_cast<uint8_t>(c));
}

void put_line(std::string_view text) {
    put_text(text);
    console_put('\r');
    console_put('\n');
}

void put_hex4(uint16_t value) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    // Nibbles go out from the highest down, so leading zeros stay: 0x0402 prints as 0402.
    for (int shift = 12; shift >= 0; shift -= 4) console_put(HEX[(value >> shift) & 0xF]);
}

void put_decimal(int value) {
    char text[12];
    put_text(std::string_view(text, detail::decimal_text(value, text)));
}

void put_location_line(uint16_t location) {
    put_text(">>>near offset: ");
    put_hex4(location);
    put_line("h in DADUD, (see map)");
}

// The runtime error texts of the input and output codes.
std::string_view io_error_text(int code) {
    // A code without a text, such as 215, gives an empty view, which sends runtime_error_stop to
    // its numbered form.
    switch (code) {
    case 200: return "BLOCKED IO OUT OF MEMORY";
    case 201: return "FORMATTER NOT LINKED";
    case 202: return "READ ERROR ON UNIT";
    case 203: return "WRITE ERROR ON UNIT";
    case 204: return "BAD UNIT NUMBER";
    case 205: return "ENDFILE ON UNIT";
    case 206: return "USER DEVICE NOT DEFINED";
    case 207: return "IODISK NOT LINKED";
    case 208: return "CORE IO MUST BE FORMATTED";
    case 209: return "FORMAT NESTING TOO DEEP";
    case 210: return "INVALID CHAR IN NUMBER";
    case 211: return "PRECISION LOST ON INPUT";
    case 212: return "ILLEGAL WIDTH FIELD IN FORMAT";
    case 213: return "WRONG DATA TYPE FOR FORMAT";
    case 214: return "DYNAMIC ALLOC HAS EXCEDED MEMORY";
    case 216: return "REWIND FAILED";
    default: return {};
    }
}

// Shows what was drawn, gives the terminal back, and ends the process.
[[noreturn]] void end_program() {
    // The device leaves first, because a hook may throw and never come back here; one that returns
    // falls through to exit.
    console_device().leave();
    if (exit_hook != nullptr) exit_hook();
    std::exit(0);
}

}  // namespace

void set_exit_hook(ExitHook hook) { exit_hook = hook; }

void stop_program() { end_program(); }

void arithmetic_error_report(std::string_view message, uint16_t location) {
    put_line("");
    put_line("**** ARITHMETIC ERROR DETECTED, INFORMATION FOLLOWS. ****");
    put_text(">>>");
    put_line(message);
    put_location_line(location);
    put_line(">>>fp status/condition word: 0000h");
    put_line("**** END ARITHMETIC ERROR INFORMATION.               ****");
}

void runtime_error_stop(int16_t code, uint16_t location, int16_t unit) {
    put_line("");
    put_line("**** RUNTIME ERROR DETECTED, INFORMATION FOLLOWS.    ****");
    put_text(">>>morvane runtime error: ");
    const std::string_view text = io_error_text(code);
    if (!text.empty()) {
        put_line(text);
    } else {
        console_put('#');
        put_decimal(code);
        // Code 106 prints "#106 MATH FUNC ERROR" and 215 prints "#215 IO ERROR".
        put_line(code >= 200 ? " IO ERROR" : code >= 100 ? " MATH FUNC ERROR" : " ILLEGAL FORMAT");
    }
    put_location_line(location);
    // Codes 100 to 199 are mathematical failures with no unit involved, so they skip this line.
    if (code < 100 || code >= 200) {
        put_text(">>>last IO unit to be used: ");
        put_decimal(unit);
        put_line("");
    }
    put_line("**** END RUNTIME ERROR INFORMATION.                  ****");
    end_program();
}

}  // namespace rarovar
