#pragma once
// The decimal text of an integer, shared by the I field and the reports.

namespace rarovar::detail {

// Writes value in decimal, "-" first when negative, into out (at least 12
// characters); returns the number of characters.
inline int decimal_text(int value, char* out) {
    char digits[12];
    int n = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int len = 0;
    if (value < 0) out[len++] = '-';
    while (n > 0) out[len++] = digits[--n];
    return len;
}

}  // namespace rarovar::detail
