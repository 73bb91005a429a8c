// Numeric entry: one typed line in, a status and maybe a stored value out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frontend/getnum.h"
#include "terminal/backend.h"
#include "terminal/headless.h"

using namespace rarovar;

namespace {

constexpr float UNTOUCHED = -777.0f;

struct Bounds {
    float low, high;
};
constexpr Bounds CHAN{2.0f, 300.0f};
constexpr Bounds HAAT{30.0f, 1600.0f};
constexpr Bounds POWER{0.01f, 100.0f};
constexpr Bounds DIST{0.0f, 500.0f};
constexpr Bounds FIELD{0.0f, 1000.0f};

struct Entry {
    const char* line;
    Bounds bounds;
    int16_t status;
    float stored;  // UNTOUCHED unless the status is 0
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << '"' << e.line << "\" in " << e.bounds.low << ".." << e.bounds.high;
}

// Types one line and calls GETNUM on a value that holds UNTOUCHED.
void type_line(const std::string& line, Bounds b, float& value, int16_t& status) {
    HeadlessBackend keyboard(line + "\n");
    set_backend(&keyboard);
    value = UNTOUCHED;
    status = 99;
    GETNUM(value, b.low, b.high, status);
    set_backend(nullptr);
}

class GetnumEntry : public ::testing::TestWithParam<Entry> {};

TEST_P(GetnumEntry, StatusAndStoredValue) {
    const Entry& e = GetParam();
    float value;
    int16_t status;
    type_line(e.line, e.bounds, value, status);
    EXPECT_EQ(status, e.status);
    EXPECT_FLOAT_EQ(value, e.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GetnumEntry,
    ::testing::Values(
        // Cancel, and the point placed after the last digit.
        Entry{"", HAAT, -1, UNTOUCHED}, Entry{"150", HAAT, 0, 150.0f}, Entry{"150.5", HAAT, 0, 150.5f},
        Entry{"1 5", HAAT, 0, 105.0f}, Entry{"  75", HAAT, 0, 75.0f}, Entry{"150m", HAAT, 0, 150.0f},
        Entry{"150 ", HAAT, 0, 150.0f},
        // Malformed: the character check, no digit, two points, conversion.
        Entry{"150mm", HAAT, 1, UNTOUCHED}, Entry{"1,5", HAAT, 1, UNTOUCHED}, Entry{"   ", HAAT, 1, UNTOUCHED},
        Entry{".", HAAT, 1, UNTOUCHED}, Entry{"+", HAAT, 1, UNTOUCHED}, Entry{"-", HAAT, 1, UNTOUCHED},
        Entry{"1.2.3", HAAT, 1, UNTOUCHED}, Entry{"12-3", HAAT, 1, UNTOUCHED}, Entry{"1.5-", DIST, 0, 1.5f},
        Entry{"1.5-2", DIST, 1, UNTOUCHED}, Entry{"5-", DIST, 0, 5.0f}, Entry{"-5", DIST, 1, UNTOUCHED},
        // The bounds of every command, both accepted, and just outside.
        Entry{"2", CHAN, 0, 2.0f}, Entry{"300", CHAN, 0, 300.0f}, Entry{"1.9", CHAN, 1, UNTOUCHED},
        Entry{"300.5", CHAN, 1, UNTOUCHED}, Entry{"30", HAAT, 0, 30.0f}, Entry{"1600", HAAT, 0, 1600.0f},
        Entry{"29.99", HAAT, 1, UNTOUCHED}, Entry{"1600.01", HAAT, 1, UNTOUCHED}, Entry{"0.01", POWER, 0, 0.01f},
        Entry{"100", POWER, 0, 100.0f}, Entry{"0.009", POWER, 1, UNTOUCHED}, Entry{"100.001", POWER, 1, UNTOUCHED},
        Entry{"0", DIST, 0, 0.0f}, Entry{"500", DIST, 0, 500.0f}, Entry{"500.01", DIST, 1, UNTOUCHED},
        Entry{"0", FIELD, 0, 0.0f}, Entry{"1000", FIELD, 0, 1000.0f}, Entry{"1000.01", FIELD, 1, UNTOUCHED},
        // Ten characters ending in a digit with no point: the whole number.
        Entry{"0000000100", HAAT, 0, 100.0f}, Entry{"1234567890", HAAT, 1, UNTOUCHED},
        Entry{"000000100m", HAAT, 0, 100.0f},
        // Only the first ten characters count.
        Entry{"0150.00000999", HAAT, 0, 150.0f}, Entry{"00000001009", HAAT, 0, 100.0f},
        Entry{"150       x", HAAT, 0, 150.0f}, Entry{"1.2       .3", DIST, 0, 1.2f}));

// Entries whose conversion runs to huge, tiny or undefined numbers: whatever
// the status, a stored value lies within the bounds.
TEST(GetnumExtremes, NeverStoresAValueOutsideTheBounds) {
    for (const char* line : {"000.+32767", "9999.+3276", "0001.-3276", "1.-32767", "0.0-32767"}) {
        for (Bounds b : {DIST, POWER}) {
            float value;
            int16_t status;
            type_line(line, b, value, status);
            SCOPED_TRACE(line);
            ASSERT_TRUE(status == 0 || status == 1);
            if (status == 0) {
                EXPECT_FALSE(std::isnan(value));
                EXPECT_GE(value, b.low);
                EXPECT_LE(value, b.high);
            } else {
                EXPECT_EQ(value, UNTOUCHED);
            }
        }
    }
}

}  // namespace
