#pragma once
// Reads the items of a format text one at a time. Shared by the formatted
// output, the line input and the internal conversion.
#include <cstdint>
#include <string_view>

namespace rarovar {

struct FormatItem {
    enum Kind {
        LITERAL,    // 'text'; text holds the characters between the quotes, doubled quotes kept
        HOLLERITH,  // nH; text holds the n characters
        SKIP,       // nX; count blanks
        SLASH,      // "/"
        INTEGER,    // Iw
        REAL,       // Fw.d
        EXPONENT,   // Ew.d
        ALPHA,      // Aw; width 0 when no width was given
        CLOSE,      // ")", the end of the text, or a character no item begins with
        CLOSE_OPEN  // "$": closes the format and leaves the last record open
    };
    Kind kind = CLOSE;
    int16_t count = 1;  // repeat count of a value item, or n of nX
    int16_t width = 0;
    int16_t decimals = 0;
    std::string_view text;
};

class FormatReader {
public:
    // Widths, counts and decimals larger than this are held at it: no screen
    // line or input record comes near it.
    static constexpr int16_t MAX_NUMBER = 255;

    explicit FormatReader(std::string_view format);
    // The next item; CLOSE or CLOSE_OPEN for ever once the format is closed.
    FormatItem next();

private:
    bool at_end() const { return pos_ >= text_.size(); }
    char peek();  // next character that is not a blank, 0 at the end
    bool number(int16_t& value);
    std::string_view text_;
    size_t pos_ = 0;
    bool closed_ = false;
    FormatItem::Kind close_kind_ = FormatItem::CLOSE;
};

}  // namespace rarovar
