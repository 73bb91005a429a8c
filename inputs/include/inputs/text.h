#pragma once
// Text as the readers see it and as messages show it.
#include <string>
#include <string_view>

namespace rarovar::inputs {

// A blank is a space or a tab. Blanks at either end of a value are not
// part of it, in every input: command-line values, CSV cells, file rows.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// `text` without the blanks at its ends.
constexpr std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// `text` as a message shows it: printable characters (valid UTF-8 included)
// as they are, every other byte escaped, so that what was read can be seen
// and nothing in it can end or garble the message: \0, \t, \r, \n and \\,
// and \xHH for the other control bytes, DEL, a byte that is not part of
// valid UTF-8, and the invisible byte-order mark (\xEF\xBB\xBF).
std::string shown(std::string_view text);

// shown(text) between single quotes: what a message says was read. Of a
// long text only the first QUOTED_CHARACTERS characters are shown, then
// "..." and the length in bytes ('root:*:20228:0:99999:7::'... (840
// bytes)), so that a message never repeats a whole file or a huge value.
constexpr size_t QUOTED_CHARACTERS = 24;
std::string quoted(std::string_view text);

// The first control character in `text`, or npos: a C0 control other than
// tab, line feed and carriage return (which CSV carries inside a quoted
// field), DEL, or a C1 control (U+0080 to U+009F in UTF-8, CSI among
// them). Such a character could drive a terminal that is shown the text,
// so no table or CSV file carries one: the readers refuse a value that
// holds one, and text tables escape everything shown() escapes.
size_t find_control(std::string_view text);

// Why `text` is refused, or "" when it holds no control character:
// "'X\x1B]0;T' holds a control character (\x1B)".
std::string control_fault(std::string_view text);

// The columns `text` takes on a terminal: 2 for each East Asian wide or
// full-width character and each emoji, 0 for each combining mark, format
// character and variation selector, 1 for each other character and for
// each byte that is not part of valid UTF-8. Control characters count 0;
// a table escapes them (shown()) before it measures.
size_t display_width(std::string_view text);

// `text` with each byte that is not part of valid UTF-8 written as \xHH,
// the rest as it is: for an output that must be valid UTF-8 (JSON).
std::string valid_utf8(std::string_view text);

}  // namespace rarovar::inputs
