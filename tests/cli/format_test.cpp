// The short cuts of the number reader and of the fixed-point writer give
// what the standard conversions give, on random values and on ties.
#include <gtest/gtest.h>

#include <charconv>
#include <random>
#include <string>

#include "cli/numbers.h"
#include "cli/options.h"

namespace {

TEST(FastConversions, ReaderMatchesFromChars) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 200000; ++i) {
        const std::string digits = std::to_string(rng() % 100000000000ull);
        const size_t point = rng() % (digits.size() + 1);
        // Built by appending: GCC 12 at -O3 takes an insert here for an
        // overlapping copy (-Wrestrict).
        std::string text(digits, 0, point);
        if (rng() % 4) text += '.';
        text.append(digits, point);
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(rarovar::cli::parse_number(text), expected) << text;
        ASSERT_EQ(rarovar::cli::parse_number("-" + text), -expected) << text;
    }
}

TEST(FastConversions, FixedWriterMatchesToChars) {
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> u(-200.0f, 400.0f);
    rarovar::cli::Units units;
    for (int i = 0; i < 300000; ++i) {
        // Engine values are floats; many lie exactly on a tie (x.125).
        const double v = i % 3 == 0 ? double(u(rng)) : i % 3 == 1 ? (int(u(rng) * 8) / 8.0) : u(rng) * 1e-3;
        units.digits = i % 10;
        std::string fast;
        rarovar::cli::append_distance(fast, v, units);
        char buffer[64];
        const auto r = std::to_chars(buffer, buffer + 64, v, std::chars_format::fixed, units.digits);
        std::string expected(buffer, r.ptr);
        if (expected.find_first_not_of("-0.") == std::string::npos && expected[0] == '-') expected.erase(0, 1);
        ASSERT_EQ(fast, expected) << v << " digits " << units.digits;
    }
}

}  // namespace
