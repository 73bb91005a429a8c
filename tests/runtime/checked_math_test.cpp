// The checked operations: their results, and which report each failure
// raises.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/checked_math.h"
#include "runtime/report.h"
#include "terminal/screen.h"
#include "tests/terminal/screen_text.h"

using namespace rarovar;

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();

class CheckedMathTest : public ::testing::Test {
protected:
    // Reports are looked up by fixed row numbers, so each test must start on a blank screen with
    // the cursor at the top left. The hook throws so that a way out of the program unwinds into
    // the test instead of ending the test process.
    void SetUp() override {
        clear_screen();
        set_cursor(0, 0);
        set_exit_hook([] { throw ProgramExit{}; });
    }
    // The hook outlives the fixture object, so it is taken out again before another test runs.
    void TearDown() override { set_exit_hook(nullptr); }
    // The message line of the arithmetic report, or "" when none was written.
    static std::string arithmetic_message() {
        // A report begins with a line end, so from row 0 its heading lands on row 1 and its
        // message on row 2. The heading is compared in full, so a runtime error report, which has
        // another heading, also gives "".
        if (row_trimmed(1) != "**** ARITHMETIC ERROR DETECTED, INFORMATION FOLLOWS. ****") return "";
        return row_trimmed(2);
    }
    // This reads the same row without looking at the heading; it suits tests that already know the
    // program was ended by a runtime error.
    static std::string runtime_error_text() { return row_trimmed(2); }
};

struct RealCase {
    const char* name;
    float a, b;
    float result;         // NaN stands for "not-a-number"
    const char* message;  // "" when no report
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

class DivisionTest : public CheckedMathTest, public ::testing::WithParamInterface<RealCase> {};

TEST_P(DivisionTest, ResultAndReport) {
    const RealCase& c = GetParam();
    const float r = checked_div(c.a, c.b, 0x0123);
    // NaN compares unequal even to itself, so an expected NaN has to be tested with isnan.
    if (std::isnan(c.result)) EXPECT_TRUE(std::isnan(r));
    else EXPECT_EQ(r, c.result);
    // EXPECT_EQ takes 0.0 and -0.0 as equal, so the sign is compared on its own. This holds for
    // NaN too: the result must have the same sign bit as NAN_VALUE.
    EXPECT_EQ(std::signbit(r), std::signbit(c.result));
    EXPECT_EQ(arithmetic_message(), c.message);
    // An empty message begins with the terminating zero, so the location row is looked at only
    // when a report is due. It must show the 0x0123 passed to the call above.
    if (*c.message) {
        EXPECT_EQ(row_trimmed(3), ">>>near offset: 0123h in DADUD, (see map)");
    }
}

// Overflow and underflow follow from the float range: 1e30 / 1e-30 is 1e60, above the largest
// float of about 3.4e38, and the reverse is 1e-60, below the smallest of about 1.4e-45. A zero
// divisor gives infinity with the sign of the dividend, whatever the sign of the zero.
INSTANTIATE_TEST_SUITE_P(
    Div, DivisionTest,
    ::testing::Values(RealCase{"plain", 7.0f, 2.0f, 3.5f, ""},
                      RealCase{"by_zero", 1.0f, 0.0f, INF, ">>>floating divide by zero."},
                      RealCase{"negative_by_zero", -1.0f, 0.0f, -INF, ">>>floating divide by zero."},
                      RealCase{"by_negative_zero_keeps_dividend_sign", 1.0f, -0.0f, INF, ">>>floating divide by zero."},
                      RealCase{"zero_by_zero", 0.0f, 0.0f, NAN_VALUE, ">>>invalid fpu operation."},
                      RealCase{"nan_operand", NAN_VALUE, 1.0f, NAN_VALUE, ">>>invalid fpu operation."},
                      RealCase{"inf_by_inf", INF, -INF, NAN_VALUE, ">>>invalid fpu operation."},
                      RealCase{"overflow", 1.0e30f, 1.0e-30f, INF, ">>>floating overflow."},
                      RealCase{"negative_overflow", -1.0e30f, 1.0e-30f, -INF, ">>>floating overflow."},
                      RealCase{"underflow", 1.0e-30f, 1.0e30f, 0.0f, ">>>floating underflow."},
                      RealCase{"infinite_dividend_is_not_an_overflow", INF, 2.0f, INF, ""}),
    [](const ::testing::TestParamInfo<RealCase>& test) { return std::string(test.param.name); });

struct IntCase {
    int16_t a, b, result;
    const char* message;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.a << " / " << c.b; }

class IntegerDivisionTest : public CheckedMathTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(IntegerDivisionTest, ResultAndReport) {
    const IntCase& c = GetParam();
    EXPECT_EQ(checked_idiv(c.a, c.b, 0x0100), c.result);
    EXPECT_EQ(arithmetic_message(), c.message);
}

// Quotients are cut toward zero, so -7 / 2 is -3 and not -4. A zero divisor gives the limit on the
// dividend's side, with 0 counted as positive. -32768 / -1 would be 32768, one more than int16_t
// holds, so it is reported and stays -32768.
INSTANTIATE_TEST_SUITE_P(Idiv, IntegerDivisionTest,
                         ::testing::Values(IntCase{-7, 2, -3, ""}, IntCase{7, -2, -3, ""},
                                           IntCase{5, 0, 32767, ">>>integer divide by zero."},
                                           IntCase{0, 0, 32767, ">>>integer divide by zero."},
                                           IntCase{-5, 0, -32768, ">>>integer divide by zero."},
                                           IntCase{-32768, -1, -32768, ">>>int divide overflow."},
                                           IntCase{-32768, 1, -32768, ""}));

TEST_F(CheckedMathTest, IntegerMultiplyWrapsWithoutReport) {
    // 300 * 300 is 90000, and 90000 - 65536 = 24464 is what the low 16 bits hold. In the same way
    // 32768 wraps to -32768 in the next line.
    EXPECT_EQ(checked_imul(300, 300, 0x0100), 24464);
    EXPECT_EQ(checked_imul(-32768, -1, 0x0100), -32768);
    EXPECT_EQ(checked_imul(-200, 3, 0x0100), -600);
    EXPECT_EQ(arithmetic_message(), "");
}

TEST_F(CheckedMathTest, ConversionToInteger) {
    // The fraction is dropped before the range counts, so 32767.9 and -32768.9 still convert while
    // 32768 and -32769 do not. Values out of range give the nearer limit, and NaN gives the lower
    // one.
    struct {
        float x;
        int16_t result;
        bool reported;
    } cases[] = {{12.9f, 12, false},         {-12.9f, -12, false},     {32767.9f, 32767, false},
                 {-32768.9f, -32768, false}, {32768.0f, 32767, true},  {-32769.0f, -32768, true},
                 {INF, 32767, true},         {-1.0e10f, -32768, true}, {NAN_VALUE, -32768, true}};
    for (const auto& c : cases) {
        // Without clearing, the report of an earlier case would still stand on rows 1 and 2 and be
        // taken for one of this case.
        clear_screen();
        set_cursor(0, 0);
        EXPECT_EQ(checked_to_int(c.x, 0x0100), c.result) << c.x;
        EXPECT_EQ(arithmetic_message(), c.reported ? ">>>conversion error." : "") << c.x;
    }
}

TEST_F(CheckedMathTest, FunctionsInRange) {
    EXPECT_FLOAT_EQ(checked_log10(1000.0f, 0x0200), 3.0f);
    EXPECT_EQ(checked_sqrt(0.0f, 0x0200), 0.0f);
    // An IEEE square root of -0.0 is -0.0; the checked one must give a plain zero.
    EXPECT_FALSE(std::signbit(checked_sqrt(-0.0f, 0x0200)));
    EXPECT_FLOAT_EQ(checked_sqrt(2.25f, 0x0200), 1.5f);
    EXPECT_FLOAT_EQ(checked_pow(10.0f, 2.0f, 0x0200), 100.0f);
    EXPECT_EQ(checked_pow(0.0f, -3.0f, 0x0200), 0.0f);    // a zero base gives 0
    EXPECT_EQ(checked_pow(10.0f, -50.0f, 0x0200), 0.0f);  // underflow: 0, no report
    EXPECT_EQ(arithmetic_message(), "");
}

TEST_F(CheckedMathTest, FunctionFailuresEndTheProgram) {
    // A negative base fails even for a whole exponent, so -2 to the power 2 is an error and not 4.
    // 10 to the power 38.6 is about 4e38, beyond the float range.
    struct {
        // Lambdas without captures convert to plain function pointers, which delays each call
        // until EXPECT_THROW makes it.
        float (*call)();
        const char* text;
    } cases[] = {
        {[] { return checked_log10(0.0f, 0x0203); }, "#106 MATH FUNC ERROR"},
        {[] { return checked_log10(-1.0f, 0x0203); }, "#106 MATH FUNC ERROR"},
        {[] { return checked_sqrt(-1.0e-20f, 0x0203); }, "#107 MATH FUNC ERROR"},
        {[] { return checked_pow(-2.0f, 2.0f, 0x0203); }, "#105 MATH FUNC ERROR"},
        {[] { return checked_pow(10.0f, 38.6f, 0x0203); }, "#102 MATH FUNC ERROR"},
    };
    for (const auto& c : cases) {
        clear_screen();
        set_cursor(0, 0);
        // The hook throws only after the report is written, so its rows can be checked afterwards.
        EXPECT_THROW(c.call(), ProgramExit);
        EXPECT_EQ(runtime_error_text(), std::string(">>>morvane runtime error: ") + c.text);
        EXPECT_EQ(row_trimmed(3), ">>>near offset: 0203h in DADUD, (see map)");
        EXPECT_EQ(row_trimmed(4), "**** END RUNTIME ERROR INFORMATION.                  ****");
    }
}

TEST_F(CheckedMathTest, NotANumberIsReportedAndPassedOn) {
    // A NaN argument does not end the program as a negative one does: it takes the arithmetic
    // report, and the call returns.
    EXPECT_TRUE(std::isnan(checked_log10(NAN_VALUE, 0x0200)));
    EXPECT_EQ(arithmetic_message(), ">>>invalid fpu operation.");
}

}  // namespace
