// The field at a distance: free space near the station, the curves beyond,
// the exact thresholds and the fixed rows of the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "delkor_call.h"
#include "engine/curve_tables.h"
#include "marked_table.h"

using namespace rarovar;

namespace {

float below(float x) { return std::nextafter(x, -std::numeric_limits<float>::infinity()); }
float above(float x) { return std::nextafter(x, std::numeric_limits<float>::infinity()); }

// Free space ignores band, curve and height, and code 1 replaces a height
// warning.
TEST(FieldAtDistance, FreeSpaceBelowOneAndAHalfKilometres) {
    struct FreeCase {
        float ERP;
        float DISTANCE;
        float FIELD;
    };
    const FreeCase cases[] = {
        {1.0f, 1.0f, 106.92f},
        {10.0f, 1.0f, 116.92f},
        {1.0f, 0.1f, 126.92f},
        {100.0f, 0.5f, 106.92f - 20.0f * std::log10(0.5f) + 20.0f},
        {1.0f, below(1.5f), 106.92f - 20.0f * std::log10(below(1.5f))},
    };
    for (const FreeCase& f : cases) {
        for (int16_t CHANNEL : {int16_t(2), int16_t(7), int16_t(14), int16_t(265)}) {
            for (int16_t CURVE : {int16_t(0), int16_t(1)}) {
                for (float HAAT : {20.0f, 100.0f, 2000.0f}) {
                    Call c;
                    c.ERP = f.ERP;
                    c.HAAT = HAAT;
                    c.CHANNEL = CHANNEL;
                    c.CURVE = CURVE;
                    c.DISTANCE = f.DISTANCE;
                    const Outcome o = run(c);
                    EXPECT_FLOAT_EQ(o.FIELD, f.FIELD) << f.DISTANCE << " km, " << f.ERP << " kW";
                    EXPECT_EQ(o.IERR, 1);
                    EXPECT_EQ(o.DISTANCE, f.DISTANCE);
                }
            }
        }
    }
}

// Each limit compared exactly in single precision, with the neighbouring
// single-precision values on either side.
TEST(FieldAtDistance, CodeTwoBeyondTheCurvesWithTheFieldStillComputed) {
    struct LimitCase {
        int16_t CURVE;
        float DISTANCE;
        int16_t IERR;
    };
    const LimitCase cases[] = {
        {0, 1.5f, 0},   {0, 300.0f, 0}, {0, above(300.0f), 2}, {0, 350.0f, 2}, {1, 450.0f, 0},
        {1, 350.0f, 0}, {1, 500.0f, 0}, {1, above(500.0f), 2}, {1, 501.0f, 2},
    };
    for (const LimitCase& l : cases) {
        const Outcome o = run([&] {
            Call c;
            c.CURVE = l.CURVE;
            c.DISTANCE = l.DISTANCE;
            return c;
        }());
        EXPECT_EQ(o.IERR, l.IERR) << l.CURVE << " at " << l.DISTANCE;
        EXPECT_TRUE(std::isfinite(o.FIELD)) << l.DISTANCE;
    }
}

// Curves and free space need not meet at 1.5 km: at the first grid point of
// the low-VHF F(50,50) table the curves give 92.0.
TEST(FieldAtDistance, CurvesFromOneAndAHalfKilometres) {
    Call c;
    c.CHANNEL = 2;
    c.HAAT = 30.48f;
    c.DISTANCE = 1.609344f;
    const Outcome o = run(c);
    EXPECT_FLOAT_EQ(o.FIELD, 92.0f);
    EXPECT_EQ(o.IERR, 0);
    EXPECT_EQ(run([] {
                  Call k;
                  k.DISTANCE = 1.5f;
                  return k;
              }())
                  .IERR,
              0);
}

TEST(FieldAtDistance, HeightWarningOnlyWhenTheCurvesAnswer) {
    Call c;
    c.HAAT = 20.0f;
    c.DISTANCE = 1.0f;
    EXPECT_EQ(run(c).IERR, 1);
    c.DISTANCE = 50.0f;
    const Outcome o = run(c);
    EXPECT_EQ(o.IERR, 7);
    EXPECT_EQ(o.FIELD, field_at(50.0f, 0, 1.0f, 30.0f));
}

TEST(FieldAtDistance, PowerInDecibelsIsAddedToTheCurve) {
    for (float d : {2.0f, 28.0f, 200.0f}) {
        EXPECT_NEAR(field_at(d, 0, 10.0f) - field_at(d), 10.0f, 1e-4f) << d;
        EXPECT_NEAR(field_at(d, 1, 0.01f) - field_at(d, 1), -20.0f, 1e-4f) << d;
    }
}

// With the F(50,10) table raised by 1 dB, requests inside 15 km read
// F(50,50) and requests farther out the raised table, except where it would
// rise above the F(50,50) field at 15 km: F(50,10) leaves F(50,50) there
// without a step up.
using FiftyTenFixture = WorkingTableFixture;

TEST_F(FiftyTenFixture, FiftyTenRequestsBelowFifteenKilometresReadFiftyFifty) {
    for (int16_t band = BAND_LOW_VHF_FM; band <= BAND_UHF; ++band) {
        const int16_t CHANNEL = band == BAND_LOW_VHF_FM ? 265 : band == BAND_HIGH_VHF ? 10 : 40;
        const float far[] = {100.0f, 450.0f};
        float unraised[2];
        for (int k = 0; k < 2; ++k) unraised[k] = field_at(far[k], 1, 1.0f, 100.0f, CHANNEL);
        load(band, 1, shifted(band, 1, 1.0f));
        for (float d : {1.5f, 10.0f, below(15.0f), 15.0f}) {
            EXPECT_EQ(field_at(d, 1, 1.0f, 100.0f, CHANNEL), field_at(d, 0, 1.0f, 100.0f, CHANNEL)) << d;
        }
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(field_at(far[k], 1, 1.0f, 100.0f, CHANNEL) - unraised[k], 1.0f, 1e-4f) << far[k];
        }
        restore();
    }
}

// The fixed rows of the six tables, read at their grid points through the
// engine: points on the grid return the table values, which also shows the
// working matrices hold the distance index fastest.
TEST(CurveTables, FixedRowsReadAtTheirGridPoints) {
    struct Row {
        int16_t CHANNEL;
        int16_t CURVE;
        float DISTANCE;
        float FIELD[NHGT];
    };
    const Row rows[] = {
        {2,
         0,
         1.609344f,
         {92.0f, 98.0f, 100.6f, 101.5f, 101.9f, 102.0f, 102.1f, 102.2f, 102.3f, 102.4f, 102.5f, 102.5f, 102.5f}},
        {2, 0, 16.09344f, {52.0f, 58.0f, 64.0f, 67.6f, 70.0f, 72.0f, 73.9f, 75.4f, 76.7f, 77.9f, 80.2f, 81.3f, 81.9f}},
        {2,
         0,
         321.8688f,
         {-19.2f, -18.3f, -16.9f, -15.6f, -14.6f, -13.6f, -12.5f, -11.6f, -10.6f, -10.0f, -6.8f, -4.1f, -2.0f}},
        {2, 1, 16.09344f, {52.2f, 58.4f, 64.3f, 68.0f, 70.5f, 72.3f, 74.2f, 75.9f, 77.0f, 78.2f, 80.8f, 81.8f, 82.2f}},
        {2,
         1,
         482.8032f,
         {-30.0f, -29.0f, -27.4f, -26.3f, -25.4f, -24.6f, -23.7f, -22.8f, -22.0f, -21.3f, -19.0f, -16.9f, -15.0f}},
        {7,
         0,
         1.609344f,
         {94.6f, 100.7f, 101.6f, 101.8f, 101.9f, 102.0f, 102.3f, 102.3f, 102.3f, 102.4f, 102.4f, 102.4f, 102.5f}},
        {7, 0, 16.09344f, {55.0f, 61.0f, 67.2f, 70.8f, 73.2f, 75.0f, 77.0f, 78.1f, 79.1f, 80.0f, 81.1f, 81.8f, 82.0f}},
        {7,
         0,
         321.8688f,
         {-19.1f, -18.2f, -16.8f, -15.5f, -14.4f, -13.4f, -12.3f, -11.3f, -10.5f, -9.8f, -6.6f, -4.0f, -1.9f}},
        {7, 1, 16.09344f, {55.4f, 61.6f, 67.7f, 71.0f, 73.5f, 75.3f, 77.1f, 78.6f, 79.6f, 80.4f, 82.0f, 82.4f, 82.5f}},
        {7,
         1,
         482.8032f,
         {-30.1f, -29.0f, -27.7f, -26.5f, -25.5f, -24.9f, -23.9f, -23.0f, -22.1f, -21.5f, -19.0f, -16.8f, -15.0f}},
        {14,
         0,
         1.609344f,
         {92.0f, 97.9f, 100.7f, 101.5f, 101.9f, 102.0f, 102.1f, 102.2f, 102.3f, 102.4f, 102.5f, 102.5f, 102.5f}},
        {14, 0, 16.09344f, {51.9f, 58.0f, 64.0f, 67.6f, 70.0f, 72.0f, 73.8f, 75.3f, 76.5f, 77.2f, 79.6f, 80.5f, 81.0f}},
        {14,
         0,
         321.8688f,
         {-21.4f, -20.1f, -18.7f, -17.7f, -16.8f, -15.9f, -15.0f, -14.1f, -13.2f, -12.5f, -10.0f, -8.0f, -6.3f}},
        {14, 1, 16.09344f, {52.2f, 58.3f, 64.7f, 68.0f, 70.5f, 72.3f, 74.1f, 75.4f, 76.4f, 77.4f, 79.5f, 80.7f, 81.3f}},
        {14,
         1,
         482.8032f,
         {-31.0f, -30.1f, -28.9f, -27.9f, -27.0f, -26.3f, -25.6f, -24.8f, -24.0f, -23.2f, -21.0f, -18.9f, -16.8f}},
    };
    // Three printed F(50,10) values at ten miles lie outside the bounds the
    // engine keeps F(50,10) within, and read as the bound: in UHF at 533.4
    // and 914.4 m a tenth below F(50,50), read as F(50,50) there; in high
    // VHF at 914.4 m above the F(50,50) field at 15 km, where F(50,10)
    // leaves F(50,50), read as that field.
    struct Bound {
        int16_t CHANNEL;
        int16_t j;
        float F50_AT_KM;
    };
    const Bound bounds[] = {{14, 8, 16.09344f}, {14, 10, 16.09344f}, {7, 10, 15.0f}};
    for (const Row& r : rows) {
        for (int16_t j = 0; j < NHGT; ++j) {
            float expected = r.FIELD[j];
            for (const Bound& b : bounds) {
                if (r.CURVE == 1 && r.DISTANCE == DGRID10[0] && r.CHANNEL == b.CHANNEL && j == b.j) {
                    expected = field_at(b.F50_AT_KM, 0, 1.0f, HGRID[j], r.CHANNEL);
                }
            }
            EXPECT_FLOAT_EQ(field_at(r.DISTANCE, r.CURVE, 1.0f, HGRID[j], r.CHANNEL), expected)
                << "channel " << r.CHANNEL << " curve " << r.CURVE << " at " << r.DISTANCE << " km, " << HGRID[j]
                << " m";
        }
    }
}

// Each grid value is the exact decimal product held as the nearest float.
TEST(CurveTables, GridsAreTheMileAndFootProducts) {
    const int miles50[NDIST50] = {1,  2,   3,   4,   5,   10,  20,  30,  40,  50,  60,  70, 80,
                                  90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200};
    for (int i = 0; i < NDIST50; ++i) EXPECT_EQ(DGRID50[i], float(miles50[i] * 1.609344)) << i;
    for (int i = 0; i < NDIST10; ++i) EXPECT_EQ(DGRID10[i], float((i + 1) * 10 * 1.609344)) << i;
    const int feet[NHGT] = {100, 200, 400, 600, 800, 1000, 1250, 1500, 1750, 2000, 3000, 4000, 5000};
    for (int j = 0; j < NHGT; ++j) EXPECT_EQ(HGRID[j], float(feet[j] * 0.3048)) << j;
}

}  // namespace
