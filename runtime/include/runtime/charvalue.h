#pragma once
// A character value: a capacity, a current length and the characters.
// Reads set the current length and never pad; two values are equal only
// when their lengths and characters are equal.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rarovar {

class CharValue {
public:
    static constexpr int16_t MAX_CAPACITY = 128;

    explicit CharValue(int16_t capacity);

    int16_t capacity() const { return capacity_; }
    int16_t length() const { return length_; }
    // Character at 1-based position i, or 0 outside 1..length.
    char at(int16_t i) const;
    // Stores c at 1-based position i: replaces, appends, or pads with blanks
    // first; nothing beyond the capacity; i = 0 does nothing.
    void store(int16_t i, char c);
    void set_length(int16_t length);
    std::string_view view() const { return std::string_view(chars_, static_cast<std::size_t>(length_)); }

    friend bool operator==(const CharValue& a, const CharValue& b);

private:
    int16_t capacity_;
    int16_t length_ = 0;
    char chars_[MAX_CAPACITY] = {};
};

}  // namespace rarovar
