// The character value: positions, stores beyond the length, equality.
#include <gtest/gtest.h>

#include "runtime/charvalue.h"

using namespace rarovar;

namespace {

// Positions count from 1, so text[i] goes to position i + 1; storing in order makes each store an
// append.
CharValue make(int16_t capacity, std::string_view text) {
    CharValue v(capacity);
    for (size_t i = 0; i < text.size(); ++i) v.store(static_cast<int16_t>(i + 1), text[i]);
    return v;
}

TEST(CharValueTest, CharacterAtPosition) {
    const CharValue v = make(10, "abc");
    EXPECT_EQ(v.at(1), 'a');
    EXPECT_EQ(v.at(3), 'c');
    EXPECT_EQ(v.at(4), '\0');
    EXPECT_EQ(v.at(0), '\0');
    EXPECT_EQ(v.at(-1), '\0');
}

TEST(CharValueTest, StoreReplacesAppendsAndPads) {
    CharValue v = make(12, "abc");
    v.store(2, 'X');
    EXPECT_EQ(v.view(), "aXc");
    v.store(4, 'd');
    EXPECT_EQ(v.view(), "aXcd");
    // The length is 4 here, so storing at 7 fills positions 5 and 6 with blanks first.
    v.store(7, 'g');
    EXPECT_EQ(v.view(), "aXcd  g");
    // There is no position 0, and the store must leave the value as it was.
    v.store(0, 'z');
    EXPECT_EQ(v.view(), "aXcd  g");

    CharValue full = make(12, "abcdefghijk");
    full.store(13, 'z');  // one blank fits, the character does not
    EXPECT_EQ(full.length(), 12);
    EXPECT_EQ(full.view(), "abcdefghijk ");
    // At full length there is no room even for padding, so nothing changes.
    full.store(20, 'z');
    EXPECT_EQ(full.length(), 12);
}

TEST(CharValueTest, EqualOnlyWithEqualLengthsAndCharacters) {
    // The capacities 10 and 1 differ, yet only length and characters count.
    EXPECT_EQ(make(10, "Q"), make(1, "Q"));
    // A trailing blank counts as a character, so lengths 1 and 2 differ.
    EXPECT_FALSE(make(10, "Q") == make(10, "Q "));
    EXPECT_FALSE(make(10, "") == make(10, "Q"));
    EXPECT_FALSE(make(10, "q") == make(10, "Q"));
    EXPECT_EQ(make(10, ""), make(3, ""));
}

}  // namespace
