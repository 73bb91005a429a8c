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

// shown(text) between single quotes: what a message says was read.
std::string quoted(std::string_view text);

// `text` with each byte that is not part of valid UTF-8 written as \xHH,
// the rest as it is: for an output that must be valid UTF-8 (JSON).
std::string valid_utf8(std::string_view text);

}  // namespace rarovar::inputs
