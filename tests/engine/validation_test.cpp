// Argument tests, their order and codes, the height limits and the bands.
#include <gtest/gtest.h>

#include <vector>

#include "delkor_call.h"
#include "engine/curve_tables.h"
#include "marked_table.h"

using namespace rarovar;

namespace {

struct CodeCase {
    const char* what;
    Call call;
    int16_t IERR;
};

Call with(float ERP, int16_t CHANNEL, int16_t CURVE, int16_t SWITCH, float DISTANCE) {
    Call c;
    c.ERP = ERP;
    c.CHANNEL = CHANNEL;
    c.CURVE = CURVE;
    c.SWITCH = SWITCH;
    c.DISTANCE = DISTANCE;
    c.FIELD = 55.5f;
    return c;
}

// Codes that end the call, each with every later test also failing, so the
// first failing test in the fixed order must decide.
TEST(DelkorCodes, FirstFailingTestDecidesAndNothingElseIsWritten) {
    const std::vector<CodeCase> cases = {
        {"zero power", with(0.0f, 265, 0, 1, 28.0f), 6},
        {"negative power", with(-1.0f, 265, 0, 1, 28.0f), 6},
        {"zero power beats every later test", with(0.0f, 1, 2, 0, 0.0f), 6},
        {"channel 1", with(1.0f, 1, 0, 1, 28.0f), 3},
        {"channel 84", with(1.0f, 84, 0, 1, 28.0f), 3},
        {"channel 199", with(1.0f, 199, 0, 1, 28.0f), 3},
        {"channel 301", with(1.0f, 301, 0, 1, 28.0f), 3},
        {"channel beats curve, switch, distance", with(1.0f, 150, -1, 3, -1.0f), 3},
        {"curve 2", with(1.0f, 265, 2, 1, 28.0f), 4},
        {"curve -1", with(1.0f, 265, -1, 2, 28.0f), 4},
        {"curve beats switch", with(1.0f, 265, 2, 0, 0.0f), 4},
        {"switch 0", with(1.0f, 265, 0, 0, 28.0f), 5},
        {"switch 3", with(1.0f, 265, 1, 3, 0.0f), 5},
        {"distance 0", with(1.0f, 265, 0, 1, 0.0f), 9},
        {"distance negative", with(1.0f, 265, 1, 1, -5.0f), 9},
    };
    for (const CodeCase& k : cases) {
        const Outcome o = run(k.call, 0);
        EXPECT_EQ(o.IERR, k.IERR) << k.what;
        EXPECT_EQ(o.FIELD, k.call.FIELD) << k.what;
        EXPECT_EQ(o.DISTANCE, k.call.DISTANCE) << k.what;
    }
}

TEST(DelkorCodes, NoCodeIsCarriedOverAndIncomingDistanceIsIgnoredForTheSearch) {
    EXPECT_EQ(run(with(0.0f, 265, 0, 1, 28.0f)).IERR, 6);
    EXPECT_EQ(run(with(1.0f, 265, 0, 1, 28.0f), 6).IERR, 0);
    // SWITCH 2 with a zero or negative incoming distance is no error.
    const float expected = distance_to(60.0f, 0, 6.0f).DISTANCE;
    for (float d : {0.0f, -3.0f, 1000.0f}) {
        const Outcome o = distance_to(60.0f, 0, 6.0f, 100.0f, 265, d);
        EXPECT_EQ(o.IERR, 0) << d;
        EXPECT_EQ(o.DISTANCE, expected) << d;
    }
}

// The caller's HAAT decides the warning; the curves are read at the limit;
// the caller's HAAT comes back as it went in.
TEST(DelkorHeight, LimitedInTheWorkingCopyOnly) {
    struct HeightCase {
        float HAAT;
        float used;
        int16_t IERR;
    };
    const HeightCase cases[] = {
        {29.9f, 30.0f, 7},     {10.0f, 30.0f, 7},     {30.0f, 30.0f, 0},
        {1600.0f, 1600.0f, 0}, {1600.5f, 1600.0f, 8}, {5000.0f, 1600.0f, 8},
    };
    for (const HeightCase& h : cases) {
        for (int16_t SWITCH : {int16_t(1), int16_t(2)}) {
            Call c;
            c.HAAT = h.HAAT;
            c.SWITCH = SWITCH;
            c.DISTANCE = 50.0f;
            c.FIELD = 40.0f;
            Call limit = c;
            limit.HAAT = h.used;
            int16_t IERR = -1;
            DELKOR(c.ERP, c.HAAT, c.CHANNEL, c.FIELD, c.DISTANCE, c.SWITCH, c.CURVE, IERR);
            const Outcome at_limit = run(limit);
            EXPECT_EQ(c.HAAT, h.HAAT);
            EXPECT_EQ(IERR, h.IERR) << h.HAAT << " switch " << SWITCH;
            EXPECT_EQ(at_limit.IERR, 0);
            if (SWITCH == 1) EXPECT_EQ(c.FIELD, at_limit.FIELD) << h.HAAT;
            else EXPECT_EQ(c.DISTANCE, at_limit.DISTANCE) << h.HAAT;
        }
    }
}

// A band's tables marked by 1000 dB show which channels read them (both of
// its tables for F(50,10), which is never below its band's F(50,50)).
using BandFixture = WorkingTableFixture;

TEST_F(BandFixture, BoundaryChannelsSelectTheirBand) {
    struct BandCase {
        int16_t CHANNEL;
        int16_t band;
    };
    const BandCase cases[] = {
        {2, BAND_LOW_VHF_FM}, {6, BAND_LOW_VHF_FM}, {7, BAND_HIGH_VHF},     {13, BAND_HIGH_VHF},
        {14, BAND_UHF},       {83, BAND_UHF},       {200, BAND_LOW_VHF_FM}, {300, BAND_LOW_VHF_FM},
    };
    for (int16_t curve : {int16_t(0), int16_t(1)}) {
        for (int16_t band = BAND_LOW_VHF_FM; band <= BAND_UHF; ++band) {
            for (int16_t marked = 0; marked <= curve; ++marked) load(band, marked, shifted(band, marked, 1000.0f));
            for (const BandCase& b : cases) {
                const bool reads_marked = field_at(50.0f, curve, 1.0f, 1000.0f, b.CHANNEL) > 500.0f;
                EXPECT_EQ(reads_marked, b.band == band)
                    << "channel " << b.CHANNEL << " band " << band << " curve " << curve;
                // The search reads the same table: 1050 dBu lies on the marked
                // curves beyond 15 km, and is free space (about 0 km) otherwise.
                const float far = distance_to(1050.0f, curve, 1.0f, 1000.0f, b.CHANNEL).DISTANCE;
                EXPECT_EQ(far > 1.5f, b.band == band) << "search, channel " << b.CHANNEL;
            }
            restore();
        }
    }
}

}  // namespace
