// The committed curve tables: the printed rows, one decimal, order, the
// free-space bound, F(50,10) and F(50,90) against F(50,50), smoothness.
#include "engine/curve_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/delkor.h"
#include "engine/f5090.h"
#include "tools/curvegen/checks.h"

using namespace rarovar;

namespace {

struct Table {
    const char* name;
    int16_t band, curve;
    int rows;
    const float* values;
    const float* grid;
};

const Table TABLES[] = {
    {"LOVHF50", BAND_LOW_VHF_FM, 0, NDIST50, LOVHF50, DGRID50},
    {"LOVHF10", BAND_LOW_VHF_FM, 1, NDIST10, LOVHF10, DGRID10},
    {"HIVHF50", BAND_HIGH_VHF, 0, NDIST50, HIVHF50, DGRID50},
    {"HIVHF10", BAND_HIGH_VHF, 1, NDIST10, HIVHF10, DGRID10},
    {"UHF50", BAND_UHF, 0, NDIST50, UHF50, DGRID50},
    {"UHF10", BAND_UHF, 1, NDIST10, UHF10, DGRID10},
};

const int16_t CHANNEL_OF_BAND[3] = {265, 10, 40};

float at(const Table& t, int i, int j) { return t.values[i * NHGT + j]; }

double free_space(double d) { return 106.92 - 20.0 * std::log10(d); }

// The field of the band's table for 1 kW as the program computes it.
float field(int16_t band, int16_t curve, float d, float h) {
    const float ERP = 1.0f;
    float FIELD = 0.0f, DISTANCE = d;
    int16_t IERR = 0;
    DELKOR(ERP, h, CHANNEL_OF_BAND[band], FIELD, DISTANCE, 1, curve, IERR);
    return FIELD;
}

struct Printed {
    int table;  // index into TABLES
    int row;    // from 1
    std::array<float, 13> values;
};

const Printed PRINTED[] = {
    {0, 1, {92.0f, 98.0f, 100.6f, 101.5f, 101.9f, 102.0f, 102.1f, 102.2f, 102.3f, 102.4f, 102.5f, 102.5f, 102.5f}},
    {0, 6, {52.0f, 58.0f, 64.0f, 67.6f, 70.0f, 72.0f, 73.9f, 75.4f, 76.7f, 77.9f, 80.2f, 81.3f, 81.9f}},
    {0, 25, {-19.2f, -18.3f, -16.9f, -15.6f, -14.6f, -13.6f, -12.5f, -11.6f, -10.6f, -10.0f, -6.8f, -4.1f, -2.0f}},
    {1, 1, {52.2f, 58.4f, 64.3f, 68.0f, 70.5f, 72.3f, 74.2f, 75.9f, 77.0f, 78.2f, 80.8f, 81.8f, 82.2f}},
    {1, 30, {-30.0f, -29.0f, -27.4f, -26.3f, -25.4f, -24.6f, -23.7f, -22.8f, -22.0f, -21.3f, -19.0f, -16.9f, -15.0f}},
    {2, 1, {94.6f, 100.7f, 101.6f, 101.8f, 101.9f, 102.0f, 102.3f, 102.3f, 102.3f, 102.4f, 102.4f, 102.4f, 102.5f}},
    {2, 6, {55.0f, 61.0f, 67.2f, 70.8f, 73.2f, 75.0f, 77.0f, 78.1f, 79.1f, 80.0f, 81.1f, 81.8f, 82.0f}},
    {2, 25, {-19.1f, -18.2f, -16.8f, -15.5f, -14.4f, -13.4f, -12.3f, -11.3f, -10.5f, -9.8f, -6.6f, -4.0f, -1.9f}},
    {3, 1, {55.4f, 61.6f, 67.7f, 71.0f, 73.5f, 75.3f, 77.1f, 78.6f, 79.6f, 80.4f, 82.0f, 82.4f, 82.5f}},
    {3, 30, {-30.1f, -29.0f, -27.7f, -26.5f, -25.5f, -24.9f, -23.9f, -23.0f, -22.1f, -21.5f, -19.0f, -16.8f, -15.0f}},
    {4, 1, {92.0f, 97.9f, 100.7f, 101.5f, 101.9f, 102.0f, 102.1f, 102.2f, 102.3f, 102.4f, 102.5f, 102.5f, 102.5f}},
    {4, 6, {51.9f, 58.0f, 64.0f, 67.6f, 70.0f, 72.0f, 73.8f, 75.3f, 76.5f, 77.2f, 79.6f, 80.5f, 81.0f}},
    {4, 25, {-21.4f, -20.1f, -18.7f, -17.7f, -16.8f, -15.9f, -15.0f, -14.1f, -13.2f, -12.5f, -10.0f, -8.0f, -6.3f}},
    {5, 1, {52.2f, 58.3f, 64.7f, 68.0f, 70.5f, 72.3f, 74.1f, 75.4f, 76.4f, 77.4f, 79.5f, 80.7f, 81.3f}},
    {5, 30, {-31.0f, -30.1f, -28.9f, -27.9f, -27.0f, -26.3f, -25.6f, -24.8f, -24.0f, -23.2f, -21.0f, -18.9f, -16.8f}},
};

TEST(CurveTables, KeepThePrintedRowsExactly) {
    for (const Printed& p : PRINTED) {
        const Table& t = TABLES[p.table];
        for (int j = 0; j < NHGT; ++j) {
            EXPECT_EQ(at(t, p.row - 1, j), p.values[j]) << t.name << " row " << p.row << " height " << j + 1;
        }
    }
}

TEST(CurveTables, HoldDecimalsWithOneDigit) {
    for (const Table& t : TABLES) {
        for (int c = 0; c < t.rows * NHGT; ++c) {
            const float v = t.values[c];
            EXPECT_EQ(v, static_cast<float>(std::lround(v * 10.0) / 10.0)) << t.name << " value " << c + 1;
        }
    }
}

TEST(CurveTables, FallWithDistanceAndNeverFallWithHeight) {
    for (const Table& t : TABLES) {
        for (int i = 0; i < t.rows; ++i) {
            for (int j = 0; j < NHGT; ++j) {
                if (i > 0) {
                    EXPECT_LT(at(t, i, j), at(t, i - 1, j)) << t.name << " row " << i + 1 << " height " << j + 1;
                }
                if (j > 0) {
                    EXPECT_GE(at(t, i, j), at(t, i, j - 1)) << t.name << " row " << i + 1 << " height " << j + 1;
                }
            }
        }
    }
}

// Below the free-space field for 1 kW at every table value, and on the
// surface the program reads between and beyond them (1.5 km to the end of
// the curves, 30 to 1600 m).
TEST(CurveTables, StayBelowFreeSpace) {
    for (const Table& t : TABLES) {
        for (int i = 0; i < t.rows; ++i) {
            for (int j = 0; j < NHGT; ++j) EXPECT_LT(at(t, i, j), free_space(t.grid[i])) << t.name << " row " << i + 1;
        }
        const double dmin = t.curve == 0 ? 1.5 : 15.0, dmax = t.curve == 0 ? 300.0 : 500.0;
        for (int a = 0; a <= 200; ++a) {
            const float d = static_cast<float>(dmin * std::pow(dmax / dmin, a / 200.0));
            for (int b = 0; b <= 30; ++b) {
                const float h = static_cast<float>(30.0 * std::pow(1600.0 / 30.0, b / 30.0));
                EXPECT_LT(field(t.band, t.curve, d, h), free_space(d)) << t.name << " " << d << " km " << h << " m";
            }
        }
    }
}

// From 32 km on, at the F(50,10) grid points, F(50,10) is not below the
// F(50,50) surface of the same band (beyond 322 km that surface is the
// engine's continuation of the table).
TEST(CurveTables, Fifty10IsNotBelowFifty50From32Km) {
    for (int16_t band = 0; band < 3; ++band) {
        const Table& t10 = TABLES[band * 2 + 1];
        for (int i = 1; i < NDIST10; ++i) {
            for (int j = 0; j < NHGT; ++j) {
                EXPECT_GE(at(t10, i, j), field(band, 0, DGRID10[i], HGRID[j]))
                    << t10.name << " row " << i + 1 << " height " << j + 1;
            }
        }
    }
}

// F(50,90) = 2 F(50,50) - F(50,10), each read as the engine reads it, is
// never above F(50,50), sampled finely over distance and height: between 15
// and 32 km too, where the printed ten-mile rows of UHF put the F(50,10)
// table a tenth below F(50,50) at two heights, and the table, which starts
// at 16.09 km, is carried back to 15 km along its own slope; the engine
// reads F(50,10) as at least F(50,50).
TEST(CurveTables, Fifty90IsNotAboveFifty50) {
    for (int16_t band = 0; band < 3; ++band) {
        for (int a = 0; a <= 300; ++a) {
            const float d = static_cast<float>(15.0 * std::pow(20.0, a / 300.0));
            for (int b = 0; b <= 40; ++b) {
                const float h = static_cast<float>(30.0 * std::pow(1600.0 / 30.0, b / 40.0));
                float F90 = 0.0f, D = d;
                int16_t IERR = 0;
                F5090(1.0f, h, CHANNEL_OF_BAND[band], F90, D, 1, IERR);
                const float F50 = field(band, 0, d, h);
                EXPECT_LE(F90 - F50, 0.0f) << "band " << band << " " << d << " km " << h << " m";
            }
        }
    }
}

// Along log-distance and log-height, no zig-zag of the slope beyond what the
// printed rows themselves show (0.3 dB) plus a margin of 0.9 dB (a single
// value off by 1 dB makes a zig-zag of 1 dB), and no bend in log-distance
// sharper than 5 dB. The sharpest are the bends at the radio horizon, and
// in UHF at 180 to 380 m, where the channel 15 exhibit has F(50,90) fall by
// some 80 dB a decade between 44 and 51 km.
TEST(CurveTables, HaveNoRipplesOrKinks) {
    std::vector<double> v;
    for (float h : HGRID) v.push_back(std::log10(h));
    for (const Table& t : TABLES) {
        std::vector<double> u;
        for (int i = 0; i < t.rows; ++i) u.push_back(std::log10(t.grid[i]));
        for (int j = 0; j < NHGT; ++j) {
            std::vector<double> col;
            for (int i = 0; i < t.rows; ++i) col.push_back(at(t, i, j));
            const curvegen::Bends b = curvegen::bends(u, col);
            EXPECT_LT(b.zigzag, 1.2) << t.name << " height " << j + 1;
            EXPECT_LT(b.largest, 5.0) << t.name << " height " << j + 1;
        }
        for (int i = 0; i < t.rows; ++i) {
            std::vector<double> row(t.values + i * NHGT, t.values + (i + 1) * NHGT);
            EXPECT_LT(curvegen::bends(v, row).zigzag, 1.2) << t.name << " row " << i + 1;
        }
    }
}

}  // namespace
