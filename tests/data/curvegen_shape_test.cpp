// The curve generator's shape code: monotone interpolation, the near-station
// transition, the table literals and the bend measure of the smoothness
// checks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/curvegen/checks.h"
#include "tools/curvegen/shape.h"
#include "tools/curvegen/writer.h"

namespace {

using curvegen::MonotoneCubic;
using curvegen::NearLoss;

TEST(MonotoneCubic, PassesThroughItsKnotsAndNeverOvershoots) {
    // A step-like run: an ordinary cubic spline overshoots both shoulders.
    const std::vector<double> x = {0, 1, 2, 3, 4}, y = {0, 0.1, 5, 5.1, 5.2};
    const MonotoneCubic f(x, y);
    for (size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(f(x[k]), y[k], 1e-12);
    double prev = f(0);
    for (double t = 0.01; t <= 4.0; t += 0.01) {
        EXPECT_GE(f(t), prev - 1e-12) << t;
        prev = f(t);
    }
}

TEST(MonotoneCubic, StaysFlatAtAnExtremumOfTheData) {
    const MonotoneCubic f({0, 1, 3}, {-0.1, 0.9, 0.2});
    EXPECT_NEAR(f.slope(1.0), 0.0, 1e-12);
    for (double t = 0; t <= 3; t += 0.05) EXPECT_LE(f(t), 0.9 + 1e-12) << t;
}

TEST(NearLoss, MeetsBothRowsAndRisesBetween) {
    struct Case {
        double a1, a6;
        bool straight;
    };
    // Loss below free space at 1.609 and 16.09 km: a full 20 dB per decade
    // is the plane-earth line; less is a transition from near free space.
    const Case cases[] = {{10.787, 30.787, true}, {0.79, 10.79, false}, {0.29, 0.89, false}};
    for (const Case& c : cases) {
        const NearLoss A(1.609344, c.a1, 16.09344, c.a6);
        EXPECT_EQ(A.straight, c.straight);
        EXPECT_NEAR(A(1.609344), c.a1, 1e-6);
        EXPECT_NEAR(A(16.09344), c.a6, 1e-6);
        double prev = c.a1;
        for (double d = 2.0; d <= 16.0; d += 1.0) {
            EXPECT_GT(A(d), prev);
            EXPECT_LE(A.slope_per_decade(d), 20.0 + 1e-9);
            prev = A(d);
        }
    }
}

TEST(TableSource, WritesOneDecimalLiterals) {
    struct Case {
        int tenths;
        const char* text;
    };
    const Case cases[] = {{925, "92.5f"}, {-3, "-0.3f"}, {0, "0.0f"}, {-192, "-19.2f"}, {1000, "100.0f"}};
    for (const Case& c : cases) EXPECT_EQ(curvegen::literal(c.tenths), c.text);
}

TEST(Bends, ShowASingleValueOffTheCurve) {
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6};
    std::vector<double> y = {0, 2, 4, 6, 8, 10, 12};
    EXPECT_NEAR(curvegen::bends(x, y).largest, 0.0, 1e-12);
    y[3] += 1.0;  // one value a dB off a straight line
    const curvegen::Bends b = curvegen::bends(x, y);
    EXPECT_NEAR(b.zigzag, 1.0, 1e-12);
    EXPECT_NEAR(b.largest, 2.0, 1e-12);
}

}  // namespace
