// The curves as the engine reads them, swept finely over every band, curve
// family and height, from where free space gives way to the curves out to
// the 500 km limit: no curve rises with distance, and F(50,10) >= F(50,50)
// >= F(50,90) at every point. The sweep meets every grid line of both
// distance grids, and the 15 km switch, from just before and just after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/curve_tables.h"
#include "engine/rarovar.h"

using namespace rarovar;

namespace {

// A rise or an inversion smaller than this is the rounding of single
// precision, not a fault of the curves.
constexpr double SLACK_DB = 0.005;

const int CHANNEL_OF_BAND[3] = {265, 10, 40};

std::vector<double> sweep_distances() {
    std::vector<double> d;
    for (int k = 0; FREE_SPACE_END_KM + 0.05 * k <= DISTANCE_KM_MAX; ++k) d.push_back(FREE_SPACE_END_KM + 0.05 * k);
    std::vector<double> lines(DGRID50, DGRID50 + NDIST50);
    lines.insert(lines.end(), DGRID10, DGRID10 + NDIST10);
    lines.push_back(F50_10_START_KM);
    lines.push_back(F50_50_END_KM);
    for (double x : lines) {
        for (double side : {-1e-3, 0.0, 1e-3}) d.push_back(x + side);
    }
    d.push_back(DISTANCE_KM_MAX);
    std::sort(d.begin(), d.end());
    d.erase(std::remove_if(d.begin(), d.end(), [](double x) { return x < FREE_SPACE_END_KM || x > DISTANCE_KM_MAX; }),
            d.end());
    return d;
}

std::vector<double> sweep_heights() {
    std::vector<double> h = {HAAT_M_MIN, HAAT_M_MAX};
    for (int b = 1; b < 64; ++b) h.push_back(HAAT_M_MIN * std::pow(HAAT_M_MAX / HAAT_M_MIN, b / 64.0));
    for (float g : HGRID) {
        for (double side : {-0.05, 0.0, 0.05}) h.push_back(g + side);
    }
    return h;
}

// The faults of a sweep: how many of each kind, and the worst with where it is.
class Faults {
public:
    // `where` is called only for a fault.
    template <class Where>
    void rise(double by, Where where) {
        rises_.note(by, where);
    }
    template <class Where>
    void inversion(double by, Where where) {
        inversions_.note(by, where);
    }

    testing::AssertionResult none() const {
        if (rises_.count == 0 && inversions_.count == 0) return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << rises_.count << " rises, worst " << rises_.worst << " dB at " << rises_.where << "; "
               << inversions_.count << " inversions, worst " << inversions_.worst << " dB at " << inversions_.where;
    }

private:
    struct Kind {
        long count = 0;
        double worst = 0;
        std::string where;

        template <class Where>
        void note(double by, Where at) {
            if (!(by > SLACK_DB)) return;
            ++count;
            if (by > worst) worst = by, where = at();
        }
    };
    Kind rises_, inversions_;
};

TEST(CurveSweep, NoCurveRisesAndTheFamiliesKeepTheirOrder) {
    const std::vector<double> distances = sweep_distances();
    const std::vector<double> heights = sweep_heights();
    const Curve curves[3] = {Curve::F50_10, Curve::F50_50, Curve::F50_90};
    const char* names[3] = {"F(50,10)", "F(50,50)", "F(50,90)"};
    Faults faults;
    for (int band = 0; band < 3; ++band) {
        for (double h : heights) {
            const Station s{1.0, h, CHANNEL_OF_BAND[band]};
            double lowest[3] = {INFINITY, INFINITY, INFINITY};
            for (double d : distances) {
                double f[3];
                for (int c = 0; c < 3; ++c) {
                    const Answer a = field_at(s, curves[c], d);
                    ASSERT_TRUE(a.answered) << names[c] << " at " << d << " km";
                    f[c] = a.value;
                    auto where = [&] {
                        std::ostringstream w;
                        w << names[c] << " channel " << s.channel << " " << h << " m " << d << " km";
                        return w.str();
                    };
                    faults.rise(f[c] - lowest[c], where);
                    lowest[c] = std::min(lowest[c], f[c]);
                }
                auto where = [&](const char* what) {
                    return [&, what] {
                        std::ostringstream w;
                        w << what << " channel " << s.channel << " " << h << " m " << d << " km";
                        return w.str();
                    };
                };
                faults.inversion(f[1] - f[0], where("F(50,50) above F(50,10)"));
                faults.inversion(f[2] - f[1], where("F(50,90) above F(50,50)"));
            }
        }
    }
    EXPECT_TRUE(faults.none());
}

}  // namespace
