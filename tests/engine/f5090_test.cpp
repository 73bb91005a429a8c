// F(50,90) = 2 F(50,50) - F(50,10), each read as DELKOR reads it, and the
// distance to an F(50,90) field.
#include <gtest/gtest.h>

#include <cmath>

#include "delkor_call.h"
#include "engine/f5090.h"

using namespace rarovar;

namespace {

struct Result90 {
    float FIELD;
    float DISTANCE;
    int16_t IERR;
};

Result90 f90(int16_t SWITCH, float value, float ERP = 1.0f, float HAAT = 100.0f, int16_t CHANNEL = 265) {
    Result90 r{-999.0f, -999.0f, -1};
    (SWITCH == 2 ? r.FIELD : r.DISTANCE) = value;
    F5090(ERP, HAAT, CHANNEL, r.FIELD, r.DISTANCE, SWITCH, r.IERR);
    return r;
}

TEST(FiftyNinety, FieldIsTwiceFiftyFiftyLessFiftyTen) {
    for (int16_t CHANNEL : {int16_t(4), int16_t(9), int16_t(15)}) {
        for (float HAAT : {10.0f, 150.0f, 1600.0f}) {
            for (float d : {0.5f, 1.5f, 8.0f, 14.99f, 15.0f, 40.0f, 93.2f, 250.0f, 300.0f}) {
                const float f50 = field_at(d, 0, 6.0f, HAAT, CHANNEL);
                const float f10 = field_at(d, 1, 6.0f, HAAT, CHANNEL);
                const Result90 r = f90(1, d, 6.0f, HAAT, CHANNEL);
                EXPECT_EQ(r.FIELD, 2.0f * f50 - f10) << d;
                if (d < 15.0f) {
                    EXPECT_EQ(r.FIELD, f50) << "F(50,50) inside 15 km, " << d;
                }
                if (d >= 32.0f) {
                    EXPECT_LT(r.FIELD, f50) << d;
                }
                Call c;
                c.ERP = 6.0f;
                c.HAAT = HAAT;
                c.CHANNEL = CHANNEL;
                c.DISTANCE = d;
                EXPECT_EQ(r.IERR, run(c).IERR) << d;
            }
        }
    }
}

TEST(FiftyNinety, CodesOfTheField) {
    EXPECT_EQ(f90(1, 1.0f).IERR, 1);
    EXPECT_EQ(f90(1, 1.0f).FIELD, 106.92f);
    EXPECT_EQ(f90(1, 350.0f).IERR, 2);
    EXPECT_EQ(f90(1, 50.0f, 1.0f, 10.0f).IERR, 7);
    EXPECT_EQ(f90(1, 50.0f, 1.0f, 2000.0f).IERR, 8);
    // Refusals end the call and write nothing.
    struct Refusal {
        int16_t SWITCH;
        float value;
        float ERP;
        int16_t CHANNEL;
        int16_t IERR;
    };
    const Refusal refusals[] = {
        {1, 50.0f, 0.0f, 265, 6}, {2, 50.0f, -1.0f, 265, 6}, {1, 50.0f, 1.0f, 100, 3}, {2, 50.0f, 1.0f, 1, 3},
        {3, 50.0f, 1.0f, 265, 5}, {0, 50.0f, 0.0f, 265, 6},  {1, 0.0f, 1.0f, 265, 9},  {1, -2.0f, 1.0f, 265, 9},
    };
    for (const Refusal& r : refusals) {
        float FIELD = -999.0f;
        float DISTANCE = r.value;
        int16_t IERR = -1;
        F5090(r.ERP, 100.0f, r.CHANNEL, FIELD, DISTANCE, r.SWITCH, IERR);
        EXPECT_EQ(IERR, r.IERR) << r.SWITCH << " " << r.value;
        EXPECT_EQ(FIELD, -999.0f);
        EXPECT_EQ(DISTANCE, r.value);
    }
}

// The distance to a field is the first crossing from 1.5 km outwards of
// F(50,90) read point by point on the 0.5 km grid, with linear
// interpolation between neighbours.
TEST(FiftyNinety, DistanceIsTheFirstCrossingOfThePointReadings) {
    for (int16_t CHANNEL : {int16_t(265), int16_t(9), int16_t(15)}) {
        for (float HAAT : {30.0f, 312.3f, 900.0f}) {
            for (float FIELD : {95.0f, 70.0f, 48.8f, 36.0f, 20.0f, 0.0f}) {
                float expected = 0.0f;
                float previous = f90(1, 1.5f, 10.0f, HAAT, CHANNEL).FIELD;
                for (int k = 1; k <= 600; ++k) {
                    const float d = 1.5f + 0.5f * float(k);
                    const float here = f90(1, d, 10.0f, HAAT, CHANNEL).FIELD;
                    if (previous >= FIELD && FIELD > here) {
                        expected = (FIELD - previous) / (here - previous) * 0.5f + (d - 0.5f);
                        break;
                    }
                    previous = here;
                }
                const Result90 r = f90(2, FIELD, 10.0f, HAAT, CHANNEL);
                EXPECT_EQ(r.DISTANCE, expected) << CHANNEL << " " << HAAT << " m " << FIELD;
                EXPECT_EQ(r.IERR, expected == 0.0f || expected > 300.0f ? 2 : 0);
            }
        }
    }
}

TEST(FiftyNinety, CodesOfTheDistance) {
    // Stronger than free space at 1.5 km: the free-space distance; between
    // the curves and free space there: 1.5 km; both with code 1.
    const Result90 strong = f90(2, 120.0f, 1.0f, 100.0f);
    EXPECT_EQ(strong.IERR, 1);
    EXPECT_NEAR(strong.DISTANCE, 0.2218f, 1e-4f);
    const float start = f90(1, 1.5f, 6.0f).FIELD;
    const Result90 step = f90(2, start + 0.1f, 6.0f);
    EXPECT_EQ(step.IERR, 1);
    EXPECT_EQ(step.DISTANCE, 1.5f);
    // Too weak for the curves within 301.5 km.
    const Result90 weak = f90(2, -80.0f);
    EXPECT_EQ(weak.IERR, 2);
    EXPECT_EQ(weak.DISTANCE, 0.0f);
    // Height warnings stand when the answer came from the curves.
    EXPECT_EQ(f90(2, 40.0f, 1.0f, 10.0f).IERR, 7);
    EXPECT_EQ(f90(2, 40.0f, 1.0f, 2000.0f).IERR, 8);
    EXPECT_EQ(f90(2, 40.0f, 1.0f, 2000.0f).DISTANCE, f90(2, 40.0f, 1.0f, 1600.0f).DISTANCE);
    EXPECT_EQ(f90(2, 130.0f, 1.0f, 10.0f).IERR, 1);
}

}  // namespace
