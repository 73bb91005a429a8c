// The library's field at a distance beside GSL's bicubic spline on the same
// 25 x 13 grid (the F(50,50) table of the low VHF and FM band), at the same
// points inside the grid (the library's answer adds the station's power to
// the table's value). The spline's coefficients are prepared once,
// before the timing, as the library prepares its patches once; each side
// then answers one point a call. Each is repeated nine times and reported
// by its median (with mean and spread).
#include <benchmark/benchmark.h>
#include <gsl/gsl_interp2d.h>
#include <gsl/gsl_spline2d.h>

#include <random>
#include <vector>

#include "engine/curve_tables.h"
#include "engine/rarovar.h"

namespace {

using namespace rarovar;

struct Point {
    double distance_km;
    double haat_m;
    double erp_kw;  // for the calls that change the power every time
};

// Points spread evenly over the grid, the same for both sides.
const std::vector<Point>& points() {
    static const std::vector<Point> p = [] {
        std::mt19937 rng(20261231u);
        std::uniform_real_distribution<double> d(DGRID50[0], DGRID50[NDIST50 - 1]);
        std::uniform_real_distribution<double> h(HGRID[0], HGRID[NHGT - 1]);
        std::uniform_real_distribution<double> erp(0.01, 100.0);
        std::vector<Point> v(4096);
        for (Point& q : v) q = {d(rng), h(rng), erp(rng)};
        return v;
    }();
    return p;
}

// One station (6 kW, channel 265) at points of every height and distance.
void BM_FieldAt(benchmark::State& state) {
    const std::vector<Point>& p = points();
    size_t k = 0;
    for (auto _ : state) {
        const Point& q = p[k++ & (p.size() - 1)];
        const Answer a = field_at({6.0, q.haat_m, 265}, Curve::F50_50, q.distance_km);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations());
}

// A new power at every call, so that its logarithm is computed each time.
void BM_FieldAtEachPower(benchmark::State& state) {
    const std::vector<Point>& p = points();
    size_t k = 0;
    for (auto _ : state) {
        const Point& q = p[k++ & (p.size() - 1)];
        const Answer a = field_at({q.erp_kw, q.haat_m, 265}, Curve::F50_50, q.distance_km);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same table as GSL takes it, z[j * nx + i] for distance i and height j.
class GslSurface {
public:
    GslSurface() : spline_(gsl_spline2d_alloc(gsl_interp2d_bicubic, NDIST50, NHGT)) {
        std::vector<double> x(DGRID50, DGRID50 + NDIST50);
        std::vector<double> y(HGRID, HGRID + NHGT);
        std::vector<double> z(NDIST50 * NHGT);
        for (int i = 0; i < NDIST50; ++i)
            for (int j = 0; j < NHGT; ++j) z[j * NDIST50 + i] = LOVHF50[i * NHGT + j];
        gsl_spline2d_init(spline_, x.data(), y.data(), z.data(), NDIST50, NHGT);
    }
    ~GslSurface() {
        gsl_interp_accel_free(ya_);
        gsl_interp_accel_free(xa_);
        gsl_spline2d_free(spline_);
    }
    GslSurface(const GslSurface&) = delete;
    GslSurface& operator=(const GslSurface&) = delete;

    double at(double x, double y) const { return gsl_spline2d_eval(spline_, x, y, xa_, ya_); }

private:
    gsl_spline2d* spline_;
    gsl_interp_accel* xa_ = gsl_interp_accel_alloc();
    gsl_interp_accel* ya_ = gsl_interp_accel_alloc();
};

void BM_GslSpline2dBicubic(benchmark::State& state) {
    const std::vector<Point>& p = points();
    const GslSurface surface;
    size_t k = 0;
    for (auto _ : state) {
        const Point& q = p[k++ & (p.size() - 1)];
        benchmark::DoNotOptimize(surface.at(q.distance_km, q.haat_m));
    }
    state.SetItemsProcessed(state.iterations());
}

#define REPEATED(b) BENCHMARK(b)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond)
REPEATED(BM_FieldAt);
REPEATED(BM_FieldAtEachPower);
REPEATED(BM_GslSpline2dBicubic);

}  // namespace
