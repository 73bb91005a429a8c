// The engine as a library: answers and codes, the refusals of inputs the
// engine must not see, the units, and that no input reaches the console or
// ends the process.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "runtime/report.h"
#include "terminal/screen.h"
#include "engine/delkor.h"
#include "engine/rarovar.h"

using namespace rarovar;

namespace {

using rarovar::Answer;
using rarovar::Curve;
using rarovar::Station;

const Station CLASS_A{6.0, 100.0, 265};
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(Library, FirstScreenAndPublishedDistance) {
    const Answer f = rarovar::field_at(CLASS_A, Curve::F50_50, 28.0);
    EXPECT_NEAR(f.value, 60.20, 0.005);
    EXPECT_EQ(f.code, 0);
    EXPECT_TRUE(f.answered);
    const Answer d = rarovar::distance_to(CLASS_A, Curve::F50_50, 60.0);
    EXPECT_NEAR(d.value, 28.3, 0.05);
    EXPECT_TRUE(d.answered);
}

TEST(Library, ValuesAreTheEnginesFloats) {
    for (int16_t CURVE : {int16_t(0), int16_t(1)}) {
        const Curve curve = CURVE == 0 ? Curve::F50_50 : Curve::F50_10;
        float FIELD = 0.0f;
        float DISTANCE = 123.4f;
        int16_t IERR = 0;
        DELKOR(25.0f, 450.0f, 9, FIELD, DISTANCE, 1, CURVE, IERR);
        EXPECT_EQ(rarovar::field_at({25.0, 450.0, 9}, curve, 123.4).value, double(FIELD));
        FIELD = 41.5f;
        DELKOR(25.0f, 450.0f, 9, FIELD, DISTANCE, 2, CURVE, IERR);
        EXPECT_EQ(rarovar::distance_to({25.0, 450.0, 9}, curve, 41.5).value, double(DISTANCE));
    }
}

struct CodeCase {
    const char* what;
    Station station;
    Curve curve;
    bool find_field;
    double in;
    int code;
    bool answered;
};

TEST(Library, CodesAndWhetherTheValueStands) {
    const CodeCase cases[] = {
        {"curves", CLASS_A, Curve::F50_50, true, 28.0, 0, true},
        {"free space near", CLASS_A, Curve::F50_50, true, 1.0, 1, true},
        {"field beyond the curves", CLASS_A, Curve::F50_50, true, 350.0, 2, true},
        {"distance not found", CLASS_A, Curve::F50_50, false, -60.0, 2, false},
        {"F(50,90) not found", CLASS_A, Curve::F50_90, false, -60.0, 2, false},
        {"free-space distance", CLASS_A, Curve::F50_10, false, 120.0, 1, true},
        {"bad channel", {6.0, 100.0, 100}, Curve::F50_50, true, 28.0, 3, false},
        {"channel beyond 16 bits", {6.0, 100.0, 65801}, Curve::F50_50, true, 28.0, 3, false},
        {"ERP 0", {0.0, 100.0, 265}, Curve::F50_90, false, 60.0, 6, false},
        {"ERP negative", {-5.0, 100.0, 265}, Curve::F50_50, true, 28.0, 6, false},
        {"HAAT raised", {6.0, 10.0, 265}, Curve::F50_50, true, 28.0, 7, true},
        {"HAAT lowered", {6.0, 1e300, 265}, Curve::F50_50, true, 28.0, 8, true},
        {"HAAT very low", {6.0, -1e300, 265}, Curve::F50_90, false, 60.0, 7, true},
        {"distance 0", CLASS_A, Curve::F50_50, true, 0.0, 9, false},
        {"distance negative", CLASS_A, Curve::F50_90, true, -3.0, 9, false},
        {"ERP not a number", {NaN, 100.0, 265}, Curve::F50_50, true, 28.0, 10, false},
        {"ERP infinite", {INF, 100.0, 265}, Curve::F50_50, false, 60.0, 10, false},
        {"HAAT not a number", {6.0, NaN, 265}, Curve::F50_50, true, 28.0, 10, false},
        {"distance infinite", CLASS_A, Curve::F50_50, true, INF, 10, false},
        {"field not a number", CLASS_A, Curve::F50_10, false, NaN, 10, false},
        {"ERP below the limit", {1e-10, 100.0, 265}, Curve::F50_50, true, 28.0, 10, false},
        {"ERP above the limit", {2e9, 100.0, 265}, Curve::F50_50, true, 28.0, 10, false},
        {"distance too small", CLASS_A, Curve::F50_50, true, 1e-7, 10, false},
        {"distance too far", CLASS_A, Curve::F50_50, true, 1000.5, 10, false},
        {"field too strong", CLASS_A, Curve::F50_50, false, 1000.5, 10, false},
        {"field too weak", CLASS_A, Curve::F50_50, false, -1000.5, 10, false},
    };
    for (const CodeCase& c : cases) {
        const Answer a = c.find_field ? rarovar::field_at(c.station, c.curve, c.in)
                                      : rarovar::distance_to(c.station, c.curve, c.in);
        EXPECT_EQ(a.code, c.code) << c.what;
        EXPECT_EQ(a.answered, c.answered) << c.what;
        if (!a.answered) {
            EXPECT_EQ(a.value, 0.0) << c.what;
        }
        EXPECT_FALSE(rarovar::message(a.code).empty() && a.code != 0) << c.what;
    }
}

// The screen model as text, with the cursor.
std::string screen_snapshot() {
    std::string s;
    for (int16_t r = 0; r < SCREEN_ROWS; ++r)
        for (int16_t c = 0; c < SCREEN_COLS; ++c) s += char(screen_cell(c, r).ch);
    return s + std::to_string(cursor_column()) + "," + std::to_string(cursor_row());
}

[[noreturn]] void exit_attempted() { throw ProgramExit{}; }

TEST(Library, NoInputWritesToTheConsoleOrEndsTheProgram) {
    set_exit_hook(&exit_attempted);
    // The interactive engine, at the far corner of what it takes, writes an
    // arithmetic report (a distance too small for a normal float): the test
    // sees what the console receives.
    const std::string blank = screen_snapshot();
    float FIELD = 770.0f, DISTANCE = 0.0f;
    int16_t IERR = 0;
    DELKOR(1e-40f, 100.0f, 265, FIELD, DISTANCE, 2, 0, IERR);
    ASSERT_NE(screen_snapshot(), blank);

    const std::string before = screen_snapshot();
    const double erps[] = {-INF, -1.0, 0.0, 1e-300, 1e-9, 1e-3, 6.0, 1e9, 1e12, INF, NaN};
    const double haats[] = {-INF, -1e300, 0.0, 30.0, 1600.0, 1e300, INF, NaN};
    const double ins[] = {-INF, -1e300, -1000.0, -60.0, 0.0, 1e-300, 1e-6, 1.0, 1.5, 60.0,
                          300.7, 770.59, 770.6, 999.0, 1000.0, 1e300, INF, NaN};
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
    EXPECT_EQ(screen_snapshot(), before) << "after " << calls << " calls";
}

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
    std::vector<std::vector<double>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results) threads.emplace_back(work, std::ref(r));
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, serial);
}

TEST(Library, ChannelOfAFrequency) {
    const struct {
        double mhz;
        std::optional<int> channel;
    } cases[] = {
        // FM, 87.9 to 107.9 MHz on the 0.2 MHz raster; nothing between.
        {87.9, 200}, {88.1, 201}, {98.1, 251}, {107.7, 299}, {107.9, 300},
        {87.95, std::nullopt}, {88.0, std::nullopt}, {98.0, std::nullopt}, {107.95, std::nullopt},
        {108.1, std::nullopt},
        // Below the FM band, channel 6 (82 to 88 MHz) still holds.
        {87.7, 6}, {87.8, 6}, {82.0, 6},
        // TV, 6 MHz a channel.
        {54.0, 2}, {59.99, 2}, {60.0, 3}, {72.0, std::nullopt}, {76.0, 5}, {177.0, 7}, {215.9, 13},
        {216.0, std::nullopt}, {470.0, 14}, {473.0, 14}, {889.9, 83}, {890.0, std::nullopt},
        {NaN, std::nullopt}, {-98.1, std::nullopt}, {INF, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(rarovar::channel_for_mhz(c.mhz), c.channel) << c.mhz;
}

TEST(Library, Units) {
    EXPECT_DOUBLE_EQ(rarovar::dbu_from_mvm(1.0), 60.0);
    EXPECT_DOUBLE_EQ(rarovar::mvm_from_dbu(60.0), 1.0);
    EXPECT_DOUBLE_EQ(rarovar::mvm_from_dbu(rarovar::dbu_from_mvm(0.0031)), 0.0031);
    EXPECT_DOUBLE_EQ(rarovar::km_from_mi(1.0), 1.609344);
    EXPECT_DOUBLE_EQ(rarovar::mi_from_km(1.609344), 1.0);
    EXPECT_DOUBLE_EQ(rarovar::kw_from_dbk(30.0), 1000.0);
    EXPECT_DOUBLE_EQ(rarovar::dbk_from_kw(100.0), 20.0);
    EXPECT_TRUE(rarovar::valid_channel(200) && rarovar::valid_channel(83) && rarovar::valid_channel(2));
    EXPECT_FALSE(rarovar::valid_channel(1) || rarovar::valid_channel(84) || rarovar::valid_channel(301));
}

}  // namespace
