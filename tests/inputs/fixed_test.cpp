// The one writer of numbers in tables: the C library's %.*f, whatever the
// locale, except that a value rounding to zero carries no sign.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "inputs/numbers.h"

namespace {

using rarovar::inputs::append_fixed;
using rarovar::inputs::fixed_text;

TEST(FixedText, WritesWhatPrintfWrites) {
    struct Case {
        double v;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {60.2, 2, "60.20"},  {28.285, 2, "28.29"},  // 28.285 is 28.28500000000000014...
        {0.125, 2, "0.12"},  {0.375, 2, "0.38"},    // exact ties round to even
        {-0.001, 2, "0.00"}, {-0.0, 1, "0.0"},      {-0.006, 2, "-0.01"},
        {12.0, 0, "12"},     {2.5, 0, "2"},         {-3.5, 1, "-3.5"},
        {1e20, 1, "100000000000000000000.0"},       {123456789.123456789, 9, "123456789.123456791"},
    };
    for (const Case& c : cases) EXPECT_EQ(fixed_text(c.v, c.digits), c.text) << c.v << " " << c.digits;
    std::string out = "x=";
    append_fixed(out, 1.5, 3);
    EXPECT_EQ(out, "x=1.500");
}

TEST(FixedText, AgreesWithPrintfOverEveryMagnitude) {
    // Values from 1e-6 to 1e12 of either sign, half of them a step or a few
    // from a rounding tie, at every digit count the tables use: the quick
    // path must round exactly as the exact decimal does.
    std::mt19937_64 rng(26);
    std::uniform_real_distribution<double> exponent(-6.0, 12.0);
    char buf[512];
    for (int k = 0; k < 200000; ++k) {
        const int digits = k % 10;
        double v = std::pow(10.0, exponent(rng));
        if (k % 4 >= 2) {
            v = (std::floor(v * std::pow(10.0, digits)) + 0.5) / std::pow(10.0, digits);
            for (int step = int(rng() % 9) - 4; step != 0; step += step > 0 ? -1 : 1)
                v = std::nextafter(v, step > 0 ? INFINITY : 0.0);
        }
        if (k % 2) v = -v;
        std::snprintf(buf, sizeof buf, "%.*f", digits, v);
        std::string expected = buf;
        if (expected.find_first_not_of("-0.") == std::string::npos && expected[0] == '-') expected.erase(0, 1);
        ASSERT_EQ(fixed_text(v, digits), expected) << v << " " << digits;
    }
}

}  // namespace
