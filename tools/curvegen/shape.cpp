/*
 * Supplies the curve mathematics of the generator: the distance and height grids, the free-space
 * field, a shape-preserving cubic and the loss curve near the station. Both curve types do their
 * solving in the constructor and are only evaluated afterwards. MonotoneCubic settles its knot
 * slopes and hands the pieces to the Hermite functions, while NearLoss finds the one break
 * distance that gives the rise between two known losses.
 */
#include "tools/curvegen/shape.h"

#include <cmath>
#include <stdexcept>

namespace curvegen {

// The field drops 20 dB per decade: 106.92 at 1 km, 86.92 at 10 km. The distance must be above
// zero.
double free_space(double d_km) { return 106.92 - 20.0 * std::log10(d_km); }

std::vector<double> distance_grid50() {
    std::vector<double> d;
    // Five single miles, then steps of ten, give 25 rows with ten miles at index 5; rows.h relies
    // on that index.
    for (int miles = 1; miles <= 5; ++miles) d.push_back(miles * 1.609344);
    for (int miles = 10; miles <= 200; miles += 10) d.push_back(miles * 1.609344);
    return d;
}

std::vector<double> distance_grid10() {
    std::vector<double> d;
    for (int miles = 10; miles <= 300; miles += 10) d.push_back(miles * 1.609344);
    return d;
}

std::vector<double> height_grid() {
    const int feet[] = {100, 200, 400, 600, 800, 1000, 1250, 1500, 1750, 2000, 3000, 4000, 5000};
    std::vector<double> h;
    for (int f : feet) h.push_back(f * 0.3048);
    return h;
}

double hermite(double x0, double x1, double y0, double y1, double g0, double g1, double x) {
    // The basis works on s from 0 to 1, so slopes per unit of x must be scaled by the width w.
    const double w = x1 - x0;
    const double s = (x - x0) / w;
    const double h00 = (2 * s - 3) * s * s + 1;
    const double h10 = ((s - 2) * s + 1) * s;
    const double h01 = (3 - 2 * s) * s * s;
    const double h11 = (s - 1) * s * s;
    return h00 * y0 + h10 * w * g0 + h01 * y1 + h11 * w * g1;
}

double hermite_slope(double x0, double x1, double y0, double y1, double g0, double g1, double x) {
    const double w = x1 - x0;
    const double s = (x - x0) / w;
    const double d00 = 6 * s * s - 6 * s;
    const double d10 = 3 * s * s - 4 * s + 1;
    const double d01 = -d00;
    const double d11 = 3 * s * s - 2 * s;
    return (d00 * y0 + d01 * y1) / w + d10 * g0 + d11 * g1;
}

MonotoneCubic::MonotoneCubic(std::vector<double> x, std::vector<double> y)
    : x_(std::move(x)), y_(std::move(y)), g_(x_.size(), 0.0) {
    const size_t n = x_.size();
    if (n < 2 || y_.size() != n) throw std::invalid_argument("MonotoneCubic needs two or more knots");
    std::vector<double> h(n - 1), m(n - 1);
    for (size_t k = 0; k + 1 < n; ++k) {
        h[k] = x_[k + 1] - x_[k];
        m[k] = (y_[k + 1] - y_[k]) / h[k];
    }
    // Two knots give a straight line; the end slopes below need a second interval.
    if (n == 2) {
        g_[0] = g_[1] = m[0];
        return;
    }
    for (size_t k = 1; k + 1 < n; ++k) {
        if (m[k - 1] * m[k] <= 0) {
            g_[k] = 0;  // a local extremum of the data stays flat
        } else {
            // A weighted harmonic mean leans to the flatter side: equal intervals with slopes 1
            // and 3 give 1.5, not 2. The test above also keeps zero slopes out of these divisions.
            const double w1 = 2 * h[k] + h[k - 1];
            const double w2 = h[k] + 2 * h[k - 1];
            g_[k] = (w1 + w2) / (w1 / m[k - 1] + w2 / m[k]);
        }
    }
    // End slopes: the three-point estimate, kept from overshooting.
    auto end_slope = [](double h0, double h1, double m0, double m1) {
        double g = ((2 * h0 + h1) * m0 - h0 * m1) / (h0 + h1);
        // An end slope against the direction of its own interval would make the curve turn back,
        // so it becomes flat.
        if (g * m0 <= 0) return 0.0;
        if (m0 * m1 <= 0 && std::fabs(g) > std::fabs(3 * m0)) return 3 * m0;
        return g;
    };
    g_[0] = end_slope(h[0], h[1], m[0], m[1]);
    g_[n - 1] = end_slope(h[n - 2], h[n - 3], m[n - 2], m[n - 3]);
}

double MonotoneCubic::operator()(double x) const {
    const size_t n = x_.size();
    if (x <= x_[0]) return y_[0] + g_[0] * (x - x_[0]);
    if (x >= x_[n - 1]) return y_[n - 1] + g_[n - 1] * (x - x_[n - 1]);
    // The end tests above guarantee that x lies below the last knot, so the search stops within
    // the array.
    size_t k = 0;
    while (x >= x_[k + 1]) ++k;
    return hermite(x_[k], x_[k + 1], y_[k], y_[k + 1], g_[k], g_[k + 1], x);
}

double MonotoneCubic::slope(double x) const {
    const size_t n = x_.size();
    if (x <= x_[0]) return g_[0];
    if (x >= x_[n - 1]) return g_[n - 1];
    size_t k = 0;
    while (x >= x_[k + 1]) ++k;
    return hermite_slope(x_[k], x_[k + 1], y_[k], y_[k + 1], g_[k], g_[k + 1], x);
}

namespace {
double transition_rise(double d1, double d6, double db) {
    const double x1 = d1 / db, x6 = d6 / db;
    return 10.0 * std::log10((1 + x6 * x6) / (1 + x1 * x1));
}
}  // namespace

NearLoss::NearLoss(double d1, double a1_, double d6, double a6)
    : straight(false), c0(0), db(0), u1(std::log10(d1)), a1(a1_), m(0) {
    const double rise = a6 - a1_;
    const double full = 20.0 * std::log10(d6 / d1);
    // The transition form reaches the full rise only as db goes to 0; close
    // to it the straight line is the same curve.
    const double db_min = 1e-3 * d1;
    // For d6 / d1 = 10 the full rise is 20 dB; no positive db reaches it, so the bisection would
    // have no root to find.
    if (rise >= transition_rise(d1, d6, db_min) || rise >= full) {
        straight = true;
        m = rise / (std::log10(d6) - u1);
        return;
    }
    // Bisecting on the logarithm covers the many decades of db evenly. With d6 / d1 = 10, db = d1
    // gives a rise of 17.0 dB and db = d6 only 3.0 dB.
    double lo = std::log(db_min), hi = std::log(1e4 * d6);  // rise falls as db grows
    for (int it = 0; it < 200; ++it) {
        const double mid = 0.5 * (lo + hi);
        if (transition_rise(d1, d6, std::exp(mid)) > rise) lo = mid;
        else hi = mid;
    }
    db = std::exp(0.5 * (lo + hi));
    const double x1 = d1 / db;
    // Fixes the offset so that the curve passes through a1 at d1.
    c0 = a1_ - 10.0 * std::log10(1 + x1 * x1);
}

double NearLoss::operator()(double d) const {
    if (straight) return a1 + m * (std::log10(d) - u1);
    const double x = d / db;
    return c0 + 10.0 * std::log10(1 + x * x);
}

double NearLoss::slope_per_decade(double d) const {
    if (straight) return m;
    // The slope is 10 dB per decade at the break distance and tends to 20 far beyond it.
    const double x = d / db;
    return 20.0 * x * x / (1 + x * x);
}

double NearLoss::curvature_per_decade2(double d) const {
    if (straight) return 0.0;
    const double x2 = (d / db) * (d / db);
    return 40.0 * std::log(10.0) * x2 / ((1 + x2) * (1 + x2));
}

}  // namespace curvegen
