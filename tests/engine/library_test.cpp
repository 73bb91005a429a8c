// The engine as a library: answers and codes, the refusals of inputs the
// engine must not see, the units, and that no input reaches the console or
// ends the process.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/curve_tables.h"
#include "engine/delkor.h"
#include "engine/rarovar.h"
#include "runtime/report.h"
#include "terminal/screen.h"

// Codes in failure messages as their numbers.
namespace rarovar {
// It has to stand in rarovar, the namespace of Code: GoogleTest finds PrintTo by
// argument-dependent lookup and would not see it from the unnamed namespace below.
inline void PrintTo(Code c, std::ostream* os) { *os << "code " << code_number(c); }
}  // namespace rarovar

using namespace rarovar;

namespace {

using rarovar::Answer;
using rarovar::Code;
using rarovar::Curve;
using rarovar::Station;

const Station CLASS_A{6.0, 100.0, 265};
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The tolerances are half a unit of the last digit quoted: 0.005 for 60.20 dBu, 0.05 for 28.3 km.
// The two answers agree in direction too, as the slightly weaker 60.0 dBu lies slightly further
// out than 28.0 km.
TEST(Library, FirstScreenAndPublishedDistance) {
    const Answer f = rarovar::field_at(CLASS_A, Curve::F50_50, 28.0);
    EXPECT_NEAR(f.value, 60.20, 0.005);
    EXPECT_EQ(f.code, Code::CURVES);
    EXPECT_TRUE(f.answered);
    const Answer d = rarovar::distance_to(CLASS_A, Curve::F50_50, 60.0);
    EXPECT_NEAR(d.value, 28.3, 0.05);
    EXPECT_TRUE(d.answered);
}

// The comparison is exact on purpose. Widening a float to double loses nothing, so a library that
// computed in double or rounded its answer would differ. 123.4 has no exact float, so the library
// must also narrow its input just as the direct call does.
TEST(Library, ValuesAreTheEnginesFloats) {
    // Only the two curves DELKOR itself reads can be compared this way; it refuses curve 2 with
    // code 4, and F(50,90) has its own routine, F5090.
    for (int16_t CURVE : {int16_t(0), int16_t(1)}) {
        const Curve curve = CURVE == 0 ? Curve::F50_50 : Curve::F50_10;
        float FIELD = 0.0f;
        float DISTANCE = 123.4f;
        int16_t IERR = 0;
        rarovar::DELKOR(25.0f, 450.0f, 9, FIELD, DISTANCE, 1, CURVE, IERR);
        EXPECT_EQ(rarovar::field_at({25.0, 450.0, 9}, curve, 123.4).value, double(FIELD));
        // SWITCH 2 turns the call round: FIELD is now the input and DISTANCE is overwritten. The
        // 123.4 left in it from the first call is ignored by the search.
        FIELD = 41.5f;
        rarovar::DELKOR(25.0f, 450.0f, 9, FIELD, DISTANCE, 2, CURVE, IERR);
        EXPECT_EQ(rarovar::distance_to({25.0, 450.0, 9}, curve, 41.5).value, double(DISTANCE));
    }
}

// One call and what it must return. The member in is a distance in km when find_field is true and
// a field in dBu when it is false.
struct CodeCase {
    const char* what;
    Station station;
    Curve curve;
    bool find_field;
    double in;
    Code code;
    bool answered;
};

// Checks the rules common to all cases as well as the expected code: an answer that does not stand
// carries the value 0.0, and every code tried here other than CURVES has a message. The text in
// what names the failing row, since all rows fail at the same lines.
void expect_answers(const CodeCase& c) {
    const Answer a =
        c.find_field ? rarovar::field_at(c.station, c.curve, c.in) : rarovar::distance_to(c.station, c.curve, c.in);
    EXPECT_EQ(a.code, c.code) << c.what;
    EXPECT_EQ(a.answered, c.answered) << c.what;
    if (!a.answered) {
        EXPECT_EQ(a.value, 0.0) << c.what;
    }
    EXPECT_FALSE(rarovar::message(a.code).empty() && a.code != Code::CURVES) << c.what;
}

// The code alone does not tell whether a value may be used. BEYOND_CURVES comes with a standing
// field at 350 km, but with no answer when a search for -60 dBu finds no distance, so callers must
// look at answered.
TEST(Library, CodesAndWhetherTheValueStands) {
    // 65801 is 65536 + 265: cut to 16 bits it would become the valid channel 265, so the channel
    // must be tested before it is narrowed. Heights differ from the other inputs in that a finite
    // one, even 1e300, is brought to the nearer limit with a warning; only NaN is refused here.
    const CodeCase cases[] = {
        {"curves", CLASS_A, Curve::F50_50, true, 28.0, Code::CURVES, true},
        {"free space near", CLASS_A, Curve::F50_50, true, 1.0, Code::FREE_SPACE, true},
        {"field beyond the curves", CLASS_A, Curve::F50_50, true, 350.0, Code::BEYOND_CURVES, true},
        {"distance not found", CLASS_A, Curve::F50_50, false, -60.0, Code::BEYOND_CURVES, false},
        {"F(50,90) not found", CLASS_A, Curve::F50_90, false, -60.0, Code::BEYOND_CURVES, false},
        {"free-space distance", CLASS_A, Curve::F50_10, false, 120.0, Code::FREE_SPACE, true},
        {"bad channel", {6.0, 100.0, 100}, Curve::F50_50, true, 28.0, Code::BAD_CHANNEL, false},
        {"channel beyond 16 bits", {6.0, 100.0, 65801}, Curve::F50_50, true, 28.0, Code::BAD_CHANNEL, false},
        {"ERP 0", {0.0, 100.0, 265}, Curve::F50_90, false, 60.0, Code::BAD_ERP, false},
        {"ERP negative", {-5.0, 100.0, 265}, Curve::F50_50, true, 28.0, Code::BAD_ERP, false},
        {"HAAT raised", {6.0, 10.0, 265}, Curve::F50_50, true, 28.0, Code::HAAT_RAISED, true},
        {"HAAT lowered", {6.0, 1e300, 265}, Curve::F50_50, true, 28.0, Code::HAAT_LOWERED, true},
        {"HAAT very low", {6.0, -1e300, 265}, Curve::F50_90, false, 60.0, Code::HAAT_RAISED, true},
        {"distance 0", CLASS_A, Curve::F50_50, true, 0.0, Code::BAD_DISTANCE, false},
        {"distance negative", CLASS_A, Curve::F50_90, true, -3.0, Code::BAD_DISTANCE, false},
        {"ERP not a number", {NaN, 100.0, 265}, Curve::F50_50, true, 28.0, Code::OUT_OF_RANGE, false},
        {"ERP infinite", {INF, 100.0, 265}, Curve::F50_50, false, 60.0, Code::OUT_OF_RANGE, false},
        {"HAAT not a number", {6.0, NaN, 265}, Curve::F50_50, true, 28.0, Code::OUT_OF_RANGE, false},
        {"distance infinite", CLASS_A, Curve::F50_50, true, INF, Code::OUT_OF_RANGE, false},
        {"field not a number", CLASS_A, Curve::F50_10, false, NaN, Code::OUT_OF_RANGE, false},
        // Far beyond the curves the surface falls without bound (about
        // -1000 dBu at 1000 km): no answer.
        {"distance far beyond the curves", CLASS_A, Curve::F50_50, true, 1000.0, Code::OUT_OF_RANGE, false},
        // Between the end of the curves and the limit the answer stands,
        // with its warning.
        {"F(50,50) just inside the limit", CLASS_A, Curve::F50_50, true, 499.0, Code::BEYOND_CURVES, true},
        {"F(50,90) just inside the limit", CLASS_A, Curve::F50_90, true, 499.0, Code::BEYOND_CURVES, true},
        {"F(50,10) just inside the limit", CLASS_A, Curve::F50_10, true, 499.0, Code::CURVES, true},
    };
    for (const CodeCase& c : cases) expect_answers(c);
}

// Each limit of the library is taken as it stands and refused one step
// beyond; 0 and negative values keep the engine's own codes.
TEST(Library, LimitsHoldAtTheirEdges) {
    // Gives the neighbouring double on the side of direction. That step is far finer than a
    // float's, so a limit tested only after narrowing to float would as a rule take the neighbour
    // for the limit itself.
    const auto beyond = [](double limit, double direction) { return std::nextafter(limit, direction); };
    const CodeCase cases[] = {
        {"lowest ERP", {rarovar::ERP_KW_MIN, 100.0, 265}, Curve::F50_50, true, 28.0, Code::CURVES, true},
        {"ERP below",
         {beyond(rarovar::ERP_KW_MIN, 0.0), 100.0, 265},
         Curve::F50_50,
         true,
         28.0,
         Code::OUT_OF_RANGE,
         false},
        {"highest ERP", {rarovar::ERP_KW_MAX, 100.0, 265}, Curve::F50_50, true, 28.0, Code::CURVES, true},
        {"ERP above",
         {beyond(rarovar::ERP_KW_MAX, INF), 100.0, 265},
         Curve::F50_50,
         true,
         28.0,
         Code::OUT_OF_RANGE,
         false},
        {"nearest distance", CLASS_A, Curve::F50_50, true, rarovar::DISTANCE_KM_MIN, Code::FREE_SPACE, true},
        {"distance nearer", CLASS_A, Curve::F50_50, true, beyond(rarovar::DISTANCE_KM_MIN, 0.0), Code::OUT_OF_RANGE,
         false},
        {"furthest distance", CLASS_A, Curve::F50_10, true, rarovar::DISTANCE_KM_MAX, Code::CURVES, true},
        {"distance further", CLASS_A, Curve::F50_10, true, beyond(rarovar::DISTANCE_KM_MAX, INF), Code::OUT_OF_RANGE,
         false},
        {"strongest field", CLASS_A, Curve::F50_50, false, rarovar::FIELD_DBU_MAX, Code::FREE_SPACE, true},
        {"field stronger", CLASS_A, Curve::F50_50, false, beyond(rarovar::FIELD_DBU_MAX, INF), Code::OUT_OF_RANGE,
         false},
        {"weakest field", CLASS_A, Curve::F50_50, false, rarovar::FIELD_DBU_MIN, Code::BEYOND_CURVES, false},
        {"field weaker", CLASS_A, Curve::F50_50, false, beyond(rarovar::FIELD_DBU_MIN, -INF), Code::OUT_OF_RANGE,
         false},
    };
    for (const CodeCase& c : cases) expect_answers(c);
}

// A value of an enumeration that is none of its enumerators is refused by
// every function that takes one, after the tests of the engine that come
// before it (the power and the channel).
TEST(Library, EnumerationsOutsideTheirValuesAreRefused) {
    // 3 is the first number past the three curves, -1 the last before them, and 7 lies well clear.
    // The last row of the table shows that the range limits also come before the test of the
    // curve.
    for (Curve bad : {Curve(7), Curve(-1), Curve(3)}) {
        const CodeCase cases[] = {
            {"field", CLASS_A, bad, true, 28.0, Code::BAD_CURVE, false},
            {"distance", CLASS_A, bad, false, 60.0, Code::BAD_CURVE, false},
            {"field, ERP 0 first", {0.0, 100.0, 265}, bad, true, 28.0, Code::BAD_ERP, false},
            {"distance, channel first", {6.0, 100.0, 100}, bad, false, 60.0, Code::BAD_CHANNEL, false},
            {"field, limits first", CLASS_A, bad, true, INF, Code::OUT_OF_RANGE, false},
        };
        for (const CodeCase& c : cases) expect_answers(c);
    }
    // An unknown code must not give an empty text, because that is the text of CURVES and would
    // read as an answer without a warning.
    EXPECT_EQ(rarovar::message(Code(42)), "unknown code");
    EXPECT_EQ(rarovar::message(Code(-1)), "unknown code");
    EXPECT_EQ(rarovar::message(Code::CURVES), "");
}

// The screen model as text, with the cursor.
std::string screen_snapshot() {
    // Holds the characters row by row, then the cursor as column,row. With the cursor included,
    // writing blanks on a blank screen still shows if it moves the cursor. Colours or other
    // attributes are not compared.
    std::string s;
    for (int16_t r = 0; r < SCREEN_ROWS; ++r)
        for (int16_t c = 0; c < SCREEN_COLS; ++c) s += char(screen_cell(c, r).ch);
    return s + std::to_string(cursor_column()) + "," + std::to_string(cursor_row());
}

// Turns an attempt to end the process into an exception the test can catch, so that the failure is
// reported with its inputs instead of the test binary stopping.
[[noreturn]] void exit_attempted() { throw ProgramExit{}; }

// The direct DELKOR call is a control: it must change the screen, or the later finding that
// nothing changed would prove nothing. The snapshot to compare with is taken after it, so its
// report is already part of the expected screen.
TEST(Library, NoInputWritesToTheConsoleOrEndsTheProgram) {
    set_exit_hook(&exit_attempted);
    // The interactive engine, at the far corner of what it takes, writes an
    // arithmetic report (a distance too small for a normal float): the test
    // sees what the console receives.
    const std::string blank = screen_snapshot();
    float FIELD = 770.0f, DISTANCE = 0.0f;
    int16_t IERR = 0;
    rarovar::DELKOR(1e-40f, 100.0f, 265, FIELD, DISTANCE, 2, 0, IERR);
    ASSERT_NE(screen_snapshot(), blank);

    const std::string before = screen_snapshot();
    const double erps[] = {-INF, -1.0, 0.0, 1e-300, 1e-9, 1e-3, 6.0, 1e9, 1e12, INF, NaN};
    const double haats[] = {-INF, -1e300, 0.0, 30.0, 1600.0, 1e300, INF, NaN};
    // Each value serves twice, as a distance in km for field_at and as a field in dBu for
    // distance_to. The grid is 8 channels, 3 curves, 11 powers, 8 heights and 18 inputs, 38016
    // points and 76032 calls.
    const double ins[] = {-INF, -1e300, -1000.0, -60.0, 0.0,   1e-300, 1e-6,  1.0, 1.5,
                          60.0, 300.7,  770.59,  770.6, 999.0, 1000.0, 1e300, INF, NaN};
    long calls = 0;
    for (int channel : {-1, 2, 9, 50, 84, 265, 301, 1 << 20}) {
        for (Curve curve : {Curve::F50_50, Curve::F50_10, Curve::F50_90}) {
            for (double erp : erps) {
                for (double haat : haats) {
                    for (double in : ins) {
                        const Station s{erp, haat, channel};
                        try {
                            const Answer f = rarovar::field_at(s, curve, in);
                            const Answer d = rarovar::distance_to(s, curve, in);
                            // This holds for refused calls as well, whose value is 0.0: no
                            // infinity or NaN from the input may come back in an answer.
                            ASSERT_TRUE(std::isfinite(f.value) && std::isfinite(d.value));
                        } catch (const ProgramExit&) {
                            FAIL() << "the program would end: " << erp << " " << haat << " " << in;
                        }
                        calls += 2;
                    }
                }
            }
        }
    }
    set_exit_hook(nullptr);
    // The screen is compared once, after the whole grid, so a failure here says that some call
    // wrote but not which one.
    EXPECT_EQ(screen_snapshot(), before) << "after " << calls << " calls";
}

// Successive calls switch between channels 9 and 265, which read different bands, and go round the
// three curves, so state shared between calls would mix tables and change a value. Power runs from
// 0.5 to 100.25 kW and height from 30 to 1227 m, inside the height limits.
TEST(Library, CallsFromSeveralThreadsGiveTheSameAnswers) {
    auto work = [](std::vector<double>& out) {
        for (int i = 0; i < 400; ++i) {
            const Station s{0.5 + i * 0.25, 30.0 + i * 3.0, i % 2 ? 9 : 265};
            out.push_back(rarovar::distance_to(s, Curve(i % 3), 40.0 + (i % 30)).value);
            out.push_back(rarovar::field_at(s, Curve(i % 3), 1.0 + i * 0.6).value);
        }
    };
    std::vector<double> serial;
    work(serial);
    // Sized before the threads start and not resized afterwards, so the references they hold stay
    // valid. Each thread writes only its own vector, and the vectors are read only after the
    // joins, so no lock is needed.
    std::vector<std::vector<double>> results(4);
    std::vector<std::thread> threads;
    // std::thread copies its arguments; std::ref is needed to let work fill the vector in results.
    for (auto& r : results) threads.emplace_back(work, std::ref(r));
    for (auto& t : threads) t.join();
    // Exact equality, in order: the same call must give the same double in whichever thread it
    // runs.
    for (const auto& r : results) EXPECT_EQ(r, serial);
}

// FM channels count up from 200: 98.1 is 51 steps of 0.2 MHz above 87.9, so 251. A TV channel
// holds its lower edge but not its upper: 59.99 is channel 2 and 60.0 is channel 3. The TV bands
// have gaps, as at 72 MHz. 87.9 lies within channel 6 as well, but the FM channel is the one
// expected.
TEST(Library, ChannelOfAFrequency) {
    const struct {
        double mhz;
        std::optional<int> channel;
    } cases[] = {
        // FM, 87.9 to 107.9 MHz on the 0.2 MHz raster; nothing between.
        {87.9, 200},
        {88.1, 201},
        {98.1, 251},
        {107.7, 299},
        {107.9, 300},
        {87.95, std::nullopt},
        {88.0, std::nullopt},
        {98.0, std::nullopt},
        {107.95, std::nullopt},
        {108.1, std::nullopt},
        // Below the FM band, channel 6 (82 to 88 MHz) still holds.
        {87.7, 6},
        {87.8, 6},
        {82.0, 6},
        // TV, 6 MHz a channel.
        {54.0, 2},
        {59.99, 2},
        {60.0, 3},
        {72.0, std::nullopt},
        {76.0, 5},
        {177.0, 7},
        {215.9, 13},
        {216.0, std::nullopt},
        {470.0, 14},
        {473.0, 14},
        {889.9, 83},
        {890.0, std::nullopt},
        {NaN, std::nullopt},
        {-98.1, std::nullopt},
        {INF, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(rarovar::channel_for_mhz(c.mhz), c.channel) << c.mhz;
}

// The round trips alone would pass with the same wrong factor in both directions, so fixed points
// follow: 1 mV/m, 30 dBk, and the engine's own grid, where 10 miles must narrow to exactly the
// float the grid starts with.
TEST(Library, UnitsAreInversesAndMeetTheGrids) {
    for (double x : {-30.0, 0.0, 1.0, 34.5, 60.0, 117.0}) {
        // The trip goes through a logarithm and a power, which round, so the result is compared
        // within 1e-12 and not exactly.
        EXPECT_NEAR(rarovar::dbu_from_mvm(rarovar::mvm_from_dbu(x)), x, 1e-12) << x;
        EXPECT_NEAR(rarovar::dbk_from_kw(rarovar::kw_from_dbk(x)), x, 1e-12) << x;
        EXPECT_NEAR(rarovar::mi_from_km(rarovar::km_from_mi(x)), x, 1e-12) << x;
    }
    // 1 mV/m is 1000 uV/m, 60 dB above 1 uV/m; 30 dBk is 1000 kW.
    EXPECT_DOUBLE_EQ(rarovar::dbu_from_mvm(1.0), 60.0);
    EXPECT_DOUBLE_EQ(rarovar::kw_from_dbk(30.0), 1000.0);
    // The curves' distances are statute miles: 1 to 5, then every 10.
    for (int i = 0; i < rarovar::NDIST10; ++i)
        EXPECT_EQ(float(rarovar::km_from_mi(10.0 * (i + 1))), rarovar::DGRID10[i]) << i;
}

// The channels valid_channel names are exactly those the engine reads.
TEST(Library, ValidChannelsAreTheEnginesChannels) {
    // The range runs past both ends and across the gap between the TV channels, 2 to 83, and the
    // FM channels, 200 to 300, so every edge is met from both sides.
    for (int channel = -2; channel <= 400; ++channel) {
        // Power, height and distance are fixed at values the engine takes, so only the channel can
        // lead to a refusal here. Any code other than BAD_CHANNEL counts as the channel being
        // read.
        const bool refused = rarovar::field_at({6.0, 100.0, channel}, Curve::F50_50, 28.0).code == Code::BAD_CHANNEL;
        EXPECT_EQ(rarovar::valid_channel(channel), !refused) << channel;
    }
}

}  // namespace
