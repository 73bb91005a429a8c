// The character value: characters held inline, a length that reads set.
#include "runtime/charvalue.h"

namespace rarovar {

// Holds capacity_ to 0..MAX_CAPACITY and length_ to 0..capacity_, the bounds that keep indexing
// and view() inside chars_.
CharValue::CharValue(int16_t capacity)
    : capacity_(capacity < 0              ? 0
                : capacity > MAX_CAPACITY ? MAX_CAPACITY
                                          : capacity) {}

char CharValue::at(int16_t i) const { return i >= 1 && i <= length_ ? chars_[i - 1] : '\0'; }

void CharValue::store(int16_t i, char c) {
    if (i <= 0) return;
    while (length_ < i - 1 && length_ < capacity_) chars_[length_++] = ' ';
    // The padding stays: at capacity 5 and length 2, position 8 leaves three blanks, length 5 and
    // no c.
    if (i > capacity_) return;
    chars_[i - 1] = c;
    if (i > length_) length_ = i;
}

// Raising the length uncovers what chars_ already holds.
void CharValue::set_length(int16_t length) { length_ = length < 0 ? 0 : length > capacity_ ? capacity_ : length; }

bool operator==(const CharValue& a, const CharValue& b) { return a.view() == b.view(); }

}  // namespace rarovar
