// The prepared tables give exactly what DELKOR and F5090 give: a million
// random calls of both kinds on all bands, curves and heights, compared bit
// for bit, with the points that sit on the engine's thresholds mixed in.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "engine/curve_tables.h"
#include "engine/delkor.h"
#include "engine/f5090.h"
#include "engine/prepared.h"
#include "terminal/screen.h"

using namespace rarovar;
using namespace rarovar::detail;

using namespace rarovar;

namespace {

struct Args {
    float ERP;
    float HAAT;
    int16_t CHANNEL;
    float IN;  // the distance for SWITCH 1, the field for SWITCH 2
    int16_t SWITCH;
    int16_t CURVE;  // 0, 1, or 2 for F(50,90)
};

struct Out {
    float FIELD;
    float DISTANCE;
    int16_t IERR;
};

Out through_engine(const Args& a) {
    Out o{-7.0f, -7.0f, -1};
    (a.SWITCH == 1 ? o.DISTANCE : o.FIELD) = a.IN;
    if (a.CURVE == 2) F5090(a.ERP, a.HAAT, a.CHANNEL, o.FIELD, o.DISTANCE, a.SWITCH, o.IERR);
    else DELKOR(a.ERP, a.HAAT, a.CHANNEL, o.FIELD, o.DISTANCE, a.SWITCH, a.CURVE, o.IERR);
    return o;
}

Out through_prepared(const Args& a) {
    Out o{-7.0f, -7.0f, -1};
    (a.SWITCH == 1 ? o.DISTANCE : o.FIELD) = a.IN;
    if (a.CURVE == 2) prepared_f5090(a.ERP, a.HAAT, a.CHANNEL, o.FIELD, o.DISTANCE, a.SWITCH, o.IERR);
    else prepared_delkor(a.ERP, a.HAAT, a.CHANNEL, o.FIELD, o.DISTANCE, a.SWITCH, a.CURVE, o.IERR);
    return o;
}

bool same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// A random call. Fields are drawn around the station's own field at a
// random distance, so that most searches end inside the curves.
class Draw {
public:
    explicit Draw(uint32_t seed) : rng_(seed) {}

    Args next() {
        static const int16_t CHANNELS[] = {2, 4, 6, 7, 9, 13, 14, 15, 40, 83, 200, 201, 265, 300};
        Args a;
        a.ERP = float(std::pow(10.0, uniform(-4.0, 4.0)));
        a.HAAT = float(uniform(0.0, 1.0) < 0.1 ? uniform(-50.0, 2500.0) : uniform(25.0, 1650.0));
        a.CHANNEL = CHANNELS[pick(std::size(CHANNELS))];
        a.SWITCH = int16_t(1 + pick(2));
        a.CURVE = int16_t(pick(3));
        const double d = std::pow(10.0, uniform(-1.0, std::log10(600.0)));
        if (a.SWITCH == 1) {
            a.IN = float(d);
        } else {
            Args at = a;
            at.SWITCH = 1;
            at.IN = float(d);
            a.IN = through_engine(at).FIELD + float(uniform(-0.3, 0.3));
        }
        return a;
    }

private:
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
    std::mt19937 rng_;
};

// The calls of one comparison: how many there were, how many gave
// different results on the two paths, and the first of those in full.
class Comparison {
public:
    void check(const Args& a) {
        ++calls_;
        const Out e = through_engine(a);
        const Out p = through_prepared(a);
        if (same(e.FIELD, p.FIELD) && same(e.DISTANCE, p.DISTANCE) && e.IERR == p.IERR) return;
        if (differing_++ > 0) return;
        std::ostringstream s;
        s << "call " << calls_ << ": ERP " << a.ERP << " HAAT " << a.HAAT << " CHANNEL " << a.CHANNEL << " IN " << a.IN
          << " SWITCH " << a.SWITCH << " CURVE " << a.CURVE << "\n engine " << e.FIELD << " " << e.DISTANCE << " "
          << e.IERR << "\n prepared " << p.FIELD << " " << p.DISTANCE << " " << p.IERR;
        first_ = s.str();
    }

    testing::AssertionResult all_same() const {
        if (differing_ == 0) return testing::AssertionSuccess() << calls_ << " calls";
        return testing::AssertionFailure() << differing_ << " of " << calls_ << " calls differ; the first, " << first_;
    }

private:
    long calls_ = 0;
    long differing_ = 0;
    std::string first_;
};

TEST(PreparedTables, MillionRandomCallsMatchTheEngineBitForBit) {
    Draw draw(20240611u);
    Comparison c;
    for (long i = 0; i < 1000000; ++i) c.check(draw.next());
    EXPECT_TRUE(c.all_same());
}

TEST(PreparedTables, ThresholdsAndEdgesMatchTheEngine) {
    // Distances on the engine's and the grids' lines and just beside them,
    // heights on the limits, fields at the sweep ends and at free space.
    std::vector<float> distances = {1.4999f,   1.5f,    1.609344f, 14.999f, 15.0f,     16.09344f, 300.0f, 300.7f,
                                    321.8688f, 321.87f, 401.5f,    482.8f,  482.8032f, 482.81f,   500.0f, 501.0f,
                                    515.0f,    1000.0f, 0.001f,    1e-6f,   0.0f,      -1.0f};
    std::vector<float> heights = {-10.0f, 29.99f, 30.0f, 30.48f, 1524.0f, 1600.0f, 1600.01f, 1e6f};
    std::vector<float> fields = {-1000.0f, -60.0f, 34.0f, 60.0f, 100.0f, 106.92f, 120.0f, 770.0f, 771.0f, 1000.0f};
    for (float D = 1.5f; D <= 515.0f; D += 0.5f) distances.push_back(D);
    Comparison c;
    for (int16_t CHANNEL : {int16_t(1), int16_t(4), int16_t(9), int16_t(20), int16_t(100)}) {
        for (int16_t CURVE = 0; CURVE <= 2; ++CURVE) {
            for (float HAAT : heights) {
                for (float ERP : {0.0f, 1e-9f, 1.0f, 1e9f}) {
                    for (float D : distances) c.check({ERP, HAAT, CHANNEL, D, 1, CURVE});
                    for (float F : fields) c.check({ERP, HAAT, CHANNEL, F, 2, CURVE});
                    // The field at every sweep point, which the search
                    // meets exactly at the start of a pair, and at the
                    // edges above, such as the ends of the tables, where it
                    // splits a pair.
                    for (float D : distances) {
                        const Out at = through_engine({ERP, HAAT, CHANNEL, D, 1, CURVE});
                        c.check({ERP, HAAT, CHANNEL, at.FIELD, 2, CURVE});
                    }
                }
            }
        }
    }
    EXPECT_TRUE(c.all_same());
}

TEST(PreparedTables, FieldsAtAndBesideSweepPointsMatchTheEngine) {
    // The search passes whole runs of sweep points on bounds of the
    // curves: a field equal to a sweep point's, or a unit in the last place
    // or a few thousandths of a dB from it, is where a bound too tight
    // would skip the pair the engine's walk takes. Random heights, so that
    // the rows are read between the grid's lines.
    std::mt19937 rng(4242u);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    static const int16_t CHANNELS[] = {4, 9, 40, 265};
    Comparison c;
    for (int i = 0; i < 20000; ++i) {
        const float ERP = float(std::pow(10.0, uniform(-3.0, 3.0)));
        const float HAAT = float(uniform(30.0, 1600.0));
        const int16_t CHANNEL = CHANNELS[i % 4];
        const int16_t CURVE = int16_t(i % 2);
        const float start = (CURVE == 0 ? 1.5f : 15.0f) + 100.0f * float(i % 3 == 2 ? 1 : 0);
        const float D = start + float(int(uniform(0.0, 201.0))) * 0.5f;
        const float at = through_engine({ERP, HAAT, CHANNEL, D, 1, CURVE}).FIELD;
        for (float F : {at, std::nextafter(at, 1e9f), std::nextafter(at, -1e9f), at + 0.002f, at - 0.002f})
            c.check({ERP, HAAT, CHANNEL, F, 2, CURVE});
    }
    EXPECT_TRUE(c.all_same());
}

}  // namespace
