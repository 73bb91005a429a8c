// How the tables do on figures they did not see: each figure (a TV exhibit
// as a whole) is left out, the tables are built again without it, and the
// engine's distance for it is compared with the published one. The bounds
// are what the reconstruction reaches today, so a change that makes it
// generalise worse fails here even when every figure it sees is met.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "tools/curvegen/checks.h"
#include "tools/curvegen/crosscheck.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

TEST(CrossCheck, FiguresLeftOutArePredicted) {
    const curvegen::Inputs in = curvegen::read_inputs(CURVE_INPUTS);
    const int jobs = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    const std::vector<curvegen::Prediction> rows = curvegen::cross_check(in, jobs);
    std::vector<double> fm, tv;
    for (const curvegen::Prediction& p : rows) {
        const double e = std::fabs(100.0 * p.error_share());
        (p.ref.band() == 0 ? fm : tv).push_back(e);
        EXPECT_LT(e, p.ref.band() == 0 ? 3.5 : 7.0) << curvegen::figure_line(p.ref, p.predicted);
    }
    ASSERT_EQ(fm.size(), 45u);
    ASSERT_EQ(tv.size(), 16u);
    EXPECT_LT(median(fm), 0.8);
    EXPECT_LT(median(tv), 1.0);
}

}  // namespace
