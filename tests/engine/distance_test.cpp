// The distance to a field: free space for strong fields, the sweeps and
// their moves, the change of curve, the search and its equality cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "delkor_call.h"
#include "engine/curve_tables.h"
#include "engine/f5090.h"
#include "marked_table.h"
#include "runtime/report.h"
#include "terminal/screen.h"

using namespace rarovar;

namespace {

float below(float x) { return std::nextafter(x, -std::numeric_limits<float>::infinity()); }

// Free-space distance in double precision, for comparison.
double free_space_km(double ERP, double FIELD) {
    return 0.007014271 * std::sqrt(ERP * 1000.0) / (1e-6 * std::pow(10.0, FIELD / 20.0));
}

TEST(DistanceToField, FreeSpaceForFieldsStrongerThanTheCurves) {
    struct FreeCase {
        float ERP;
        float FIELD;
        float DISTANCE;
    };
    const FreeCase cases[] = {
        {1.0f, 106.92f, 0.99996f},
        {1.0f, 120.0f, 0.2218f},
        {100.0f, 150.0f, float(free_space_km(100.0, 150.0))},
        {0.01f, 110.0f, float(free_space_km(0.01, 110.0))},
    };
    for (const FreeCase& f : cases) {
        for (int16_t CHANNEL : {int16_t(4), int16_t(9), int16_t(50), int16_t(201)}) {
            for (int16_t CURVE : {int16_t(0), int16_t(1)}) {
                for (float HAAT : {10.0f, 300.0f, 1700.0f}) {
                    const Outcome o = distance_to(f.FIELD, CURVE, f.ERP, HAAT, CHANNEL);
                    EXPECT_NEAR(o.DISTANCE, f.DISTANCE, 1e-4f * f.DISTANCE) << f.FIELD;
                    EXPECT_EQ(o.IERR, 1);
                    EXPECT_EQ(o.FIELD, f.FIELD);
                }
            }
        }
    }
}

// A field whose power of ten overflows single precision (above about 770.6
// dBu) still gets its free-space distance, through the logarithm, and ends
// nothing; distances below the smallest normal float are 0.
class NoProgramEnd : public ::testing::Test {
protected:
    static void throw_exit() { throw ProgramExit{}; }
    void SetUp() override { set_exit_hook(&throw_exit); }
};

TEST_F(NoProgramEnd, FieldsBeyondSinglePrecisionPowersOfTen) {
    const float fields[] = {700.0f, 770.0f, 770.6f, 770.7f, 771.0f, 800.0f};
    float previous = std::numeric_limits<float>::infinity();
    for (float FIELD : fields) {
        for (float ERP : {0.01f, 1.0f, 100.0f}) {
            Outcome o{};
            EXPECT_NO_THROW(o = distance_to(FIELD, 1, ERP));
            EXPECT_EQ(o.IERR, 1) << FIELD;
            EXPECT_NEAR(o.DISTANCE / free_space_km(ERP, FIELD), 1.0, 1e-4) << FIELD << " " << ERP;
        }
        const float d = distance_to(FIELD).DISTANCE;
        EXPECT_LT(d, previous) << FIELD;
        previous = d;
    }
    for (float FIELD : {900.0f, 1000.0f}) {
        Outcome o{};
        EXPECT_NO_THROW(o = distance_to(FIELD, 0, 0.01f));
        EXPECT_EQ(o.IERR, 1);
        EXPECT_EQ(o.DISTANCE, 0.0f);
    }
}

// Every call with accepted arguments runs to its end: no runtime report.
TEST_F(NoProgramEnd, AcceptedArgumentsNeverEndTheProgram) {
    for (int16_t CHANNEL : {int16_t(2), int16_t(13), int16_t(83), int16_t(300)}) {
        for (int16_t CURVE : {int16_t(0), int16_t(1)}) {
            for (float ERP : {0.01f, 6.0f, 100.0f}) {
                for (float HAAT : {1.0f, 30.0f, 1600.0f, 3000.0f}) {
                    for (float FIELD = 0.0f; FIELD <= 1000.0f; FIELD += 25.0f) {
                        EXPECT_NO_THROW(distance_to(FIELD, CURVE, ERP, HAAT, CHANNEL));
                    }
                    for (float d : {0.001f, 1.4f, 15.0f, 123.4f, 300.0f, 500.0f}) {
                        EXPECT_NO_THROW(field_at(d, CURVE, ERP, HAAT, CHANNEL));
                    }
                }
            }
        }
    }
}

// Tables of the fixture's own making, for what the real curves never show
// or to follow the sweeps to the end of the curves whatever the tables hold.
using SearchFixture = WorkingTableFixture;

// The sweeps end at 101.5 ... 501.5 km on F(50,50) and at 115 ... 515 km
// on F(50,10), and the search looks no farther than 500 km: a field reached
// within it is found (code 2 beyond the end of the curve family), one
// reached only beyond it gives code 2 and 0. The F(50,10) plane meets the
// F(50,50) plane at 15 km and falls more slowly.
TEST_F(SearchFixture, SweepsMoveOutwardsUpToTheEndOfTheCurves) {
    load(BAND_LOW_VHF_FM, 0, plane(0, 90.0f, 0.2f, 0.005f));
    load(BAND_LOW_VHF_FM, 1, plane(1, 88.5f, 0.1f, 0.005f));
    struct SweepCase {
        int16_t CURVE;
        float AT;        // the field sought is the field at this distance
        float offset;    // added to that field
        float DISTANCE;  // expected; NAN: about AT
        int16_t IERR;
    };
    const float about = std::nanf("");
    const SweepCase cases[] = {
        {0, 28.0f, 0.0f, 28.0f, 0},   {0, 150.3f, 0.0f, about, 0},  {0, 300.0f, 0.0f, 300.0f, 0},
        {0, 300.7f, 0.0f, about, 2},  {0, 401.5f, 0.0f, 401.5f, 2}, {0, 499.9f, 0.0f, about, 2},
        {0, 500.0f, 0.0f, 500.0f, 2}, {0, 500.0f, -0.01f, 0.0f, 2}, {1, 16.2f, 0.0f, about, 0},
        {1, 330.1f, 0.0f, about, 0},  {1, 499.9f, 0.0f, about, 0},  {1, 500.0f, 0.0f, 500.0f, 0},
        {1, 500.0f, -0.01f, 0.0f, 2}, {1, 515.0f, 0.0f, 0.0f, 2},
    };
    for (const SweepCase& s : cases) {
        const float FIELD = field_at(s.AT, s.CURVE) + s.offset;
        const Outcome o = distance_to(FIELD, s.CURVE, 1.0f, 100.0f, 265, 77.0f);
        EXPECT_EQ(o.IERR, s.IERR) << s.CURVE << " at " << s.AT;
        if (std::isnan(s.DISTANCE)) EXPECT_NEAR(o.DISTANCE, s.AT, 0.01f) << s.AT;
        else EXPECT_EQ(o.DISTANCE, s.DISTANCE) << s.CURVE << " at " << s.AT;
    }
}

TEST(DistanceToField, FieldsBelowEveryCurveGiveCodeTwoAndZero) {
    for (int16_t CHANNEL : {int16_t(2), int16_t(7), int16_t(14)}) {
        for (int16_t CURVE : {int16_t(0), int16_t(1)}) {
            for (float HAAT : {10.0f, 1500.0f}) {
                const Outcome o = distance_to(-60.0f, CURVE, 1.0f, HAAT, CHANNEL, 77.0f);
                EXPECT_EQ(o.IERR, 2);
                EXPECT_EQ(o.DISTANCE, 0.0f);
            }
        }
    }
}

// A field equal to a sweep point's field is reached at that sweep point;
// equal to the first point of the F(50,50) sweep it is free space.
TEST(DistanceToField, FieldsEqualToSweepPoints) {
    struct EqualCase {
        int16_t CURVE;
        float AT;
        float DISTANCE;
    };
    const EqualCase cases[] = {
        {0, 50.0f, 50.0f},   {0, 101.5f, 101.5f}, {0, 201.5f, 201.5f}, {1, 15.5f, 15.5f},
        {1, 115.0f, 115.0f}, {1, 415.0f, 415.0f}, {1, 200.0f, 200.0f},
    };
    for (const EqualCase& e : cases) {
        for (float HAAT : {30.0f, 250.0f, 1600.0f}) {
            const Outcome o = distance_to(field_at(e.AT, e.CURVE, 1.0f, HAAT), e.CURVE, 1.0f, HAAT);
            EXPECT_EQ(o.DISTANCE, e.DISTANCE) << e.CURVE << " at " << e.AT << ", " << HAAT << " m";
            EXPECT_EQ(o.IERR, 0);
        }
    }
    // The curves at 1.5 km lie below free space there, so the field of
    // the first sweep point is passed at the step itself.
    const float at_start = field_at(1.5f, 0, 6.0f);
    const Outcome o = distance_to(at_start, 0, 6.0f);
    EXPECT_EQ(o.IERR, 1);
    EXPECT_EQ(o.DISTANCE, 1.5f);
    const Outcome inside = distance_to(below(at_start), 0, 6.0f);
    EXPECT_EQ(inside.IERR, 0);
    EXPECT_NEAR(inside.DISTANCE, 1.5f, 1e-3f);
}

// Free space holds inside 1.5 km and the curves from there on. A field
// between the two values at 1.5 km is passed at the step, 1.5 km, with
// code 1; a field at least as strong as free space there keeps the
// free-space distance. Either way the distance never exceeds 1.5 km, and
// a weaker field is found beyond it.
TEST(DistanceToField, FieldsAboveTheCurvesAtTheirStart) {
    struct NearCase {
        float ERP;
        int16_t CHANNEL;
        float HAAT;
    };
    const NearCase cases[] = {
        {6.0f, 265, 100.0f}, {0.1f, 265, 30.0f},  {100.0f, 265, 600.0f},
        {10.0f, 9, 300.0f},  {1.0f, 40, 1600.0f}, {0.01f, 2, 10.0f},
    };
    for (const NearCase& c : cases) {
        const float curves = field_at(1.5f, 0, c.ERP, c.HAAT, c.CHANNEL);
        const float free = field_at(below(1.5f), 0, c.ERP, c.HAAT, c.CHANNEL);
        ASSERT_LT(curves, free) << c.ERP << " kW " << c.HAAT << " m";
        for (int16_t CURVE : {int16_t(0), int16_t(1)}) {
            const float between[] = {curves, std::nextafter(curves, free), 0.5f * (curves + free), free - 0.01f};
            for (float FIELD : between) {
                const Outcome o = distance_to(FIELD, CURVE, c.ERP, c.HAAT, c.CHANNEL);
                EXPECT_EQ(o.IERR, 1) << FIELD;
                EXPECT_EQ(o.DISTANCE, 1.5f) << c.ERP << " kW, " << FIELD << " dBu";
            }
            const Outcome strong = distance_to(free + 0.01f, CURVE, c.ERP, c.HAAT, c.CHANNEL);
            EXPECT_EQ(strong.IERR, 1);
            EXPECT_LT(strong.DISTANCE, 1.5f);
            EXPECT_NEAR(strong.DISTANCE, free_space_km(c.ERP, free + 0.01f), 1e-4);
            const Outcome weak = distance_to(below(curves), CURVE, c.ERP, c.HAAT, c.CHANNEL);
            EXPECT_GE(weak.DISTANCE, 1.5f);
            EXPECT_LT(weak.DISTANCE, 2.0f);
        }
    }
}

// More power never reaches less far: a fixed field sought while the ERP
// grows, through free space, the step at 1.5 km and the curves.
TEST(DistanceToField, DistanceNeverShrinksAsPowerGrows) {
    for (int16_t CURVE : {int16_t(0), int16_t(1)}) {
        for (float FIELD : {100.0f, 108.7f, 111.0f, 60.0f}) {
            float previous = 0.0f;
            for (float ERP = 1.0f; ERP <= 12.0f; ERP += 0.05f) {
                const Outcome o = distance_to(FIELD, CURVE, ERP, 100.0f);
                EXPECT_GE(o.DISTANCE, previous) << FIELD << " dBu at " << ERP << " kW";
                previous = o.DISTANCE;
            }
        }
    }
}

// A field at least the F(50,10) field at 15 km is searched on F(50,50)
// from 1.5 km, with its greatest distance of 300 km.
TEST(DistanceToField, StrongFiftyTenFieldsChangeToFiftyFifty) {
    for (int16_t CHANNEL : {int16_t(5), int16_t(12), int16_t(60)}) {
        for (float HAAT : {30.0f, 400.0f}) {
            const float at15 = field_at(15.0f, 1, 1.0f, HAAT, CHANNEL);
            const float fields[] = {at15, at15 + 0.5f, at15 + 10.0f, 150.0f};
            for (float FIELD : fields) {
                const Outcome o10 = distance_to(FIELD, 1, 1.0f, HAAT, CHANNEL);
                const Outcome o50 = distance_to(FIELD, 0, 1.0f, HAAT, CHANNEL);
                EXPECT_EQ(o10.DISTANCE, o50.DISTANCE) << CHANNEL << " " << FIELD;
                EXPECT_EQ(o10.IERR, o50.IERR);
            }
            const Outcome stays = distance_to(below(at15), 1, 1.0f, HAAT, CHANNEL);
            EXPECT_GE(stays.DISTANCE, 15.0f);
            EXPECT_LE(stays.DISTANCE, 15.5f);
        }
    }
}

TEST(DistanceToField, HeightIsLimitedForTheSearch) {
    for (int16_t CURVE : {int16_t(0), int16_t(1)}) {
        const Outcome low = distance_to(40.0f, CURVE, 1.0f, 10.0f);
        EXPECT_EQ(low.IERR, 7);
        EXPECT_EQ(low.DISTANCE, distance_to(40.0f, CURVE, 1.0f, 30.0f).DISTANCE);
        const Outcome high = distance_to(40.0f, CURVE, 1.0f, 2000.0f);
        EXPECT_EQ(high.IERR, 8);
        EXPECT_EQ(high.DISTANCE, distance_to(40.0f, CURVE, 1.0f, 1600.0f).DISTANCE);
    }
}

// The field at a distance, sought again as a distance, comes back within the
// 0.5 km spacing of the sweep points.
TEST(DistanceToField, RoundTripThroughTheField) {
    for (int16_t CHANNEL : {int16_t(3), int16_t(8), int16_t(30), int16_t(265)}) {
        for (int16_t CURVE : {int16_t(0), int16_t(1)}) {
            for (float HAAT : {30.0f, 100.0f, 457.2f, 1600.0f}) {
                for (float ERP : {0.01f, 6.0f, 100.0f}) {
                    const float distances[] = {1.6f,   4.0f,   14.2f,  16.2f,  28.0f,  64.0f,
                                               101.5f, 177.7f, 260.0f, 299.0f, 400.0f, 440.0f};
                    for (float d : distances) {
                        // Near the station F(50,10) is read from F(50,50), but
                        // the search keeps F(50,10) for fields below its value
                        // at 15 km: only distances beyond are round trips.
                        if (CURVE == 1 && d < 16.0f) continue;
                        const float f = field_at(d, CURVE, ERP, HAAT, CHANNEL);
                        const Outcome back = distance_to(f, CURVE, ERP, HAAT, CHANNEL);
                        EXPECT_NEAR(back.DISTANCE, d, 0.5f) << "channel " << CHANNEL << " curve " << CURVE << " "
                                                            << HAAT << " m " << ERP << " kW at " << d;
                        EXPECT_EQ(back.IERR, CURVE == 0 && d > 300.0f ? 2 : 0);
                    }
                }
            }
        }
    }
}

// The field of curve 0, 1 or 2 (F(50,90)) at a distance, and the distance
// to a field, for 100 kW.
float curve_field(int16_t CURVE, float d, float HAAT, int16_t CHANNEL) {
    if (CURVE < 2) return field_at(d, CURVE, 100.0f, HAAT, CHANNEL);
    float FIELD = 0.0f;
    int16_t IERR = 0;
    F5090(100.0f, HAAT, CHANNEL, FIELD, d, 1, IERR);
    return FIELD;
}
Outcome curve_distance(int16_t CURVE, float FIELD, float HAAT, int16_t CHANNEL) {
    if (CURVE < 2) return distance_to(FIELD, CURVE, 100.0f, HAAT, CHANNEL);
    Outcome o{FIELD, 0.0f, 0};
    F5090(100.0f, HAAT, CHANNEL, o.FIELD, o.DISTANCE, 2, o.IERR);
    return o;
}

// Beyond the last distance of a table the curve is a straight line in dB
// against km, and the search gives back the very distance of a field read
// there, up to single-precision rounding: F(50,50) from 321.87 km, F(50,10)
// and F(50,90) from 482.80 km, on to 500 km. A field weaker than the one at
// 500 km is not found.
TEST(DistanceToField, BeyondTheTablesTheSearchIsTheFieldsInverse) {
    for (int16_t CHANNEL : {int16_t(265), int16_t(9), int16_t(30)}) {
        for (float HAAT : {30.0f, 200.0f, 1000.0f, 1600.0f}) {
            for (int16_t CURVE : {int16_t(0), int16_t(1), int16_t(2)}) {
                const float from = CURVE == 0 ? DGRID50[NDIST50 - 1] : DGRID10[NDIST10 - 1];
                for (float d = from + 0.01f; d <= 500.0f; d += 1.37f) {
                    const Outcome back = curve_distance(CURVE, curve_field(CURVE, d, HAAT, CHANNEL), HAAT, CHANNEL);
                    EXPECT_NEAR(back.DISTANCE, d, 1e-3f)
                        << "curve " << CURVE << " channel " << CHANNEL << " " << HAAT << " m";
                    EXPECT_EQ(back.IERR, CURVE == 1 ? 0 : 2);
                }
                const Outcome beyond =
                    curve_distance(CURVE, curve_field(CURVE, 500.0f, HAAT, CHANNEL) - 0.001f, HAAT, CHANNEL);
                EXPECT_EQ(beyond.DISTANCE, 0.0f);
                EXPECT_EQ(beyond.IERR, 2);
            }
        }
    }
}

// The same curve at every height, from the distance values of each row.
std::vector<float> table_from_rows(const std::vector<float>& by_distance) {
    std::vector<float> v;
    for (float f : by_distance) v.insert(v.end(), NHGT, f);
    return v;
}

TEST_F(SearchFixture, NearestBracketingPairGivesTheAnswer) {
    // Falls to 60, rises again to 80 and then falls for good: 65 dBu is
    // crossed three times and the crossing nearest the station counts.
    std::vector<float> rows = {100.0f, 80.0f, 60.0f, 70.0f, 80.0f};
    for (int i = 5; i < NDIST50; ++i) rows.push_back(50.0f - 3.0f * float(i));
    load(BAND_LOW_VHF_FM, 0, table_from_rows(rows));
    const Outcome o = distance_to(65.0f, 0);
    EXPECT_EQ(o.IERR, 0);
    EXPECT_GT(o.DISTANCE, DGRID50[1]);
    EXPECT_LT(o.DISTANCE, DGRID50[2]);
}

std::string screen_text() {
    std::string text;
    for (int16_t row = 0; row < SCREEN_ROWS; ++row) {
        for (int16_t col = 0; col < SCREEN_COLS; ++col) text += char(screen_cell(col, row).ch);
        text += '\n';
    }
    return text;
}

// Values that are not numbers in the middle of the F(50,50) curve leave no
// bracketing pair: the report is written, DISTANCE and IERR stay as they
// were and the call returns.
TEST_F(SearchFixture, NoBracketingPairWritesTheLogicErrorReport) {
    std::vector<float> rows;
    for (int i = 0; i < NDIST50; ++i) rows.push_back(100.0f - 0.5f * DGRID50[i]);
    rows[5] = std::nanf("");
    load(BAND_UHF, 0, table_from_rows(rows));
    const float first = field_at(1.5f, 0, 1.0f, 100.0f, 20);
    const float last = field_at(101.5f, 0, 1.0f, 100.0f, 20);
    ASSERT_TRUE(std::isfinite(first) && std::isfinite(last)) << first << " " << last;
    clear_screen();
    set_cursor(0, 3);
    for (float HAAT : {100.0f, 10.0f}) {
        const Outcome o = distance_to(0.5f * (first + last), 0, 1.0f, HAAT, 20, 12.5f);
        EXPECT_EQ(o.DISTANCE, 12.5f);
        EXPECT_EQ(o.IERR, HAAT < 30.0f ? 7 : 0);
    }
    const std::string text = screen_text();
    const size_t at = text.find("LOGIC ERROR FROM DELKOR,");
    ASSERT_NE(at, std::string::npos) << text;
    // The first record's carriage control gives an empty line; below its
    // text come two records of one blank and a sentence each.
    const size_t line = at - at % (SCREEN_COLS + 1);
    EXPECT_EQ(line / (SCREEN_COLS + 1), 4u) << "one line below the cursor's row 3";
    EXPECT_EQ(text.substr(line, SCREEN_COLS),
              std::string(" LOGIC ERROR FROM DELKOR,") + std::string(SCREEN_COLS - 25, ' '));
    for (size_t r = 1; r <= 2; ++r) {
        const std::string next = text.substr(line + r * (SCREEN_COLS + 1), SCREEN_COLS);
        EXPECT_EQ(next[0], ' ') << next;
        EXPECT_NE(next[1], ' ') << next;
    }
    EXPECT_NE(text.find("LOGIC ERROR FROM DELKOR,", at + 1), std::string::npos) << "once per call";
}

}  // namespace
