#pragma once
// Shared by the fuzz targets: reading the screen model and reporting a
// broken invariant in a way libFuzzer records as a finding.
#include <cstdint>
#include <string>
#include <string_view>

// The 80 characters of one screen row.
std::string row_text(int16_t row);
// True when every cell of the row has this attribute.
bool row_has_attr(int16_t row, uint8_t attr);
// True when the text stands anywhere on the screen.
bool screen_contains(std::string_view text);

// A text of digits, blanks and at most one point read as the plain
// decimal number it stands for: blanks are zeros and a missing point stands
// after the last digit. Gives the number exactly and rounded to single
// precision (as the conversion rounds); false for any other text.
struct PlainNumber {
    double exact;
    float single;
};
bool plain_number(std::string_view text, PlainNumber& number);

// What the target is doing, printed with any finding (a way out of the
// program taken inside a call has no other way to say it).
void set_context(std::string context);

// Prints what broke, with the context and the screen, and aborts (a
// libFuzzer finding).
[[noreturn]] void fail(const char* what, const std::string& detail = {});

// The exit hook of targets that expect the program to end: throws ProgramExit.
[[noreturn]] void throw_program_exit();
// The exit hook of targets where no way out may be taken: a finding.
[[noreturn]] void abort_on_exit();
