// read_internal under F items: implied decimals, blanks, signs, exponents,
// the failures, underflow and values beyond the single-precision range.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/format.h"
#include "runtime/report.h"
#include "terminal/screen.h"
#include "tests/terminal/screen_text.h"

using namespace rarovar;

namespace {

// Each value gets the largest capacity, so the sources differ only in their text and length.
CharValue text_value(std::string_view text) {
    CharValue v(CharValue::MAX_CAPACITY);
    for (size_t i = 0; i < text.size(); ++i) v.store(static_cast<int16_t>(i + 1), text[i]);
    return v;
}

// No case expects this value, so a failed read that still wrote to its target is noticed.
constexpr float UNCHANGED = -777.0f;

struct Case {
    const char* source;
    bool ok;
    float result;  // the float nearest the decimal value
    // By default ten columns are read, and a number without a point gets six decimals.
    const char* format = "(F10.6)";
};

// The source with bytes outside printable ASCII as \xNN, so that test
// names stay plain text.
void PrintTo(const Case& c, std::ostream* os) {
    static const char HEX[] = "0123456789ABCDEF";
    *os << '"';
    // As an unsigned char the byte 0xFF is 255; a signed one would be negative and index outside
    // HEX.
    for (const unsigned char ch : std::string_view(c.source)) {
        if (ch >= 0x20 && ch < 0x7F) *os << ch;
        else *os << "\\x" << HEX[ch >> 4] << HEX[ch & 15];
    }
    *os << "\" under " << c.format;
}

class ReadInternalTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // A report would begin on row 1, so a blank screen lets the test prove that nothing was
        // written.
        clear_screen();
        set_cursor(0, 0);
    }
};

TEST_P(ReadInternalTest, ConvertsOrFails) {
    const Case& c = GetParam();
    float target = UNCHANGED;
    EXPECT_EQ(read_internal(text_value(c.source), c.format, target), c.ok);
    // A failed read must leave the target as it was.
    EXPECT_EQ(target, c.ok ? c.result : UNCHANGED);
    EXPECT_EQ(row_trimmed(1), "");  // nothing is written
}

// A sign after the digits starts an exponent, so 1.234567-2 is 0.01234567. Blanks count as zeros
// up to the field's end: 1.5-2 is padded to ten columns, its exponent becomes -200000, and the
// read fails, while 1.5- has the exponent 0. Of 1234567890. only ten characters are read, so the
// point is missed and six decimals are implied.
INSTANTIATE_TEST_SUITE_P(Entries, ReadInternalTest,
                         ::testing::Values(Case{"5.", true, 5.0f}, Case{"12.5", true, 12.5f}, Case{"-.5", true, -0.5f},
                                           Case{"0-5.", true, -5.0f}, Case{"1.5-", true, 1.5f},
                                           Case{"1.234567-2", true, 0.01234567f},
                                           Case{"1234567890.", true, 1234.56789f}, Case{"5-5.", false, 0},
                                           Case{"--5.", false, 0}, Case{"1.5-2", false, 0}));

INSTANTIATE_TEST_SUITE_P(
    Rules, ReadInternalTest,
    ::testing::Values(
        // Implied decimals and blanks.
        Case{"", true, 0.0f}, Case{"12", true, 1200.0f}, Case{"1234567890", true, 1234.56789f},
        Case{" 1 2", true, 102.0f}, Case{"1 .5", true, 10.5f}, Case{"+7.25", true, 7.25f},
        Case{"000-7.25", true, -7.25f}, Case{"00.000", true, 0.0f}, Case{"-", true, 0.0f}, Case{"-.", true, 0.0f},
        // Exponents run to the end of the field, blanks counting as zeros.
        Case{"0001.5E+03", true, 1500.0f}, Case{"0001.5d-03", true, 0.0015f}, Case{"000002.5e2", true, 250.0f},
        Case{"0000025D-1", true, 0.0000025f}, Case{"0002.5E+ 1", true, 25.0f}, Case{"0001.5E", true, 1.5f},
        Case{"0000001.-1", true, 0.1f}, Case{"E5", false, 0}, Case{"00000000E5", true, 0.0f}, Case{"1.5E3", false, 0},
        Case{"1E-32768", false, 0, "(F8.0)"}, Case{"1E+32767", false, 0, "(F8.0)"},
        Case{"0E+32767", true, 0.0f, "(F8.0)"},
        // Failures.
        Case{"1..5", false, 0}, Case{"+-5", false, 0}, Case{"-0-5.", false, 0}, Case{"1.5E-+3", false, 0},
        Case{"1.5EE", false, 0}, Case{"1.5E.3", false, 0}, Case{"1.5-3-", false, 0}, Case{"12a", false, 0},
        Case{"1,5", false, 0}, Case{"\xff", false, 0}, Case{"1\t", false, 0},
        // Only the field is read.
        Case{"12345678901x", true, 1234.56789f}, Case{"ab12.5", true, 12.5f, "(2X,F5.1)"},
        Case{"3.25", true, 3.25f, "(1F4.2)"}, Case{"325", true, 3.25f, "(F3.2)"}, Case{"5.", false, 0, "(I5)"},
        Case{"5.", false, 0, "(1A5)"},
        // Range of single precision: beyond it the text cannot be read.
        Case{"000001.E38", true, 1.0e38f}, Case{"000003.E38", true, 3.0e38f}, Case{"000004.E38", false, 0},
        Case{"-00004.E38", false, 0}, Case{"00000001.-", true, 1.0f}));

// 126 characters, the longest line the keyboard gives.
TEST(ReadInternalLongTest, LongFieldsStayExact) {
    float target = UNCHANGED;
    // With no decimals this is nearly 1e126, far beyond single precision.
    EXPECT_FALSE(read_internal(text_value(std::string(126, '9')), "(F126.0)", target));
    // With 120 decimals the same digits mean 999999.999..., and the nearest float is 1e6.
    EXPECT_TRUE(read_internal(text_value(std::string(126, '9')), "(F126.120)", target));
    EXPECT_EQ(target, 1.0e6f);
    EXPECT_TRUE(read_internal(text_value(std::string(125, '0') + "1"), "(F126.0)", target));
    EXPECT_EQ(target, 1.0f);
    // An exponent of this many digits must fail and not wrap round to a small number; the next
    // line asks the same of a negative one, which is not treated as underflow.
    EXPECT_FALSE(read_internal(text_value("1E" + std::string(124, '9')), "(F126.0)", target));
    EXPECT_FALSE(read_internal(text_value("1E-" + std::string(123, '9')), "(F126.0)", target));
    EXPECT_TRUE(read_internal(text_value("1." + std::string(120, '0') + "E+32"), "(F126.0)", target));
    EXPECT_EQ(target, 1.0e32f);
    // A width beyond any record reads blanks, that is zeros.
    EXPECT_TRUE(read_internal(text_value("7"), "(F200.199)", target));
    EXPECT_EQ(target, 7.0f);
}

TEST(ReadInternalUnderflowTest, ReportsAndGivesZero) {
    // Results too small for a normal float count as underflow, not just those that would round to
    // zero: 1e-38 lies just below the smallest normal float of about 1.18e-38. The last text has
    // two blanks at its end, which F8.0 does not read, so its exponent stays -32767.
    const char* tiny[] = {"1.00000-50", "1.00000-45", "1.00000-38", "00000.1-37", "-1.0000-40", "1E-32767  "};
    for (const char* text : tiny) {
        clear_screen();
        // Starting on row 3 puts the heading of the report on row 4.
        set_cursor(0, 3);
        float target = UNCHANGED;
        // The text with "E" in second place needs the narrower format, as ten columns would add
        // zeros to its exponent.
        EXPECT_TRUE(read_internal(text_value(text), text[1] == 'E' ? "(F8.0)" : "(F10.6)", target)) << text;
        EXPECT_EQ(target, 0.0f) << text;
        EXPECT_EQ(row_trimmed(4), "**** ARITHMETIC ERROR DETECTED, INFORMATION FOLLOWS. ****") << text;
        EXPECT_EQ(row_trimmed(5), ">>>floating underflow.");
        // The caller passes no location, so the 0402h comes from read_internal itself.
        EXPECT_EQ(row_trimmed(6), ">>>near offset: 0402h in DADUD, (see map)");
    }
    clear_screen();
    float target = UNCHANGED;
    // 1e-37 is still a normal float, so it is read without a report.
    EXPECT_TRUE(read_internal(text_value("1.00000-37"), "(F10.6)", target));
    EXPECT_EQ(target, 1.0e-37f);
    EXPECT_EQ(row_trimmed(5), "");
}

}  // namespace
