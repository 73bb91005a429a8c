#pragma once
// Curve shapes for the table generator, in double precision: the free-space
// field, monotone cubic interpolation in log-distance, the near-station
// transition from free space to the plane-earth fall, and the grids as
// exact decimal products.
#include <vector>

namespace curvegen {

// Free-space field at d km for 1 kW ERP, dBu.
double free_space(double d_km);

// The exact grids (statute miles and feet converted to km and m).
std::vector<double> distance_grid50();
std::vector<double> distance_grid10();
std::vector<double> height_grid();

// A cubic Hermite piece on [x0, x1] with values y0, y1 and slopes g0, g1.
double hermite(double x0, double x1, double y0, double y1, double g0, double g1, double x);
double hermite_slope(double x0, double x1, double y0, double y1, double g0, double g1, double x);

// Monotone piecewise cubic through (x[k], y[k]), x strictly increasing
// (Fritsch-Carlson slopes with Brodlie's weights): never overshoots the
// data, so a curve that rises between two knots keeps rising.
class MonotoneCubic {
public:
    MonotoneCubic(std::vector<double> x, std::vector<double> y);
    double operator()(double x) const;  // beyond the ends: linear continuation
    double slope(double x) const;

private:
    std::vector<double> x_, y_, g_;
};

// The loss below free space near the station, between the first row (d1)
// and the ten-mile row (d6), for one height: A(d) = c0 + 10 log10(1 + (d/db)^2),
// which passes from free space close in to the plane-earth fall of 40 dB per
// decade of distance (20 dB per decade of loss) beyond the break distance db.
// When the two rows already differ by the full 20 dB per decade the curve
// is the straight line in log-distance.
struct NearLoss {
    NearLoss(double d1, double a1, double d6, double a6);
    double operator()(double d) const;
    double slope_per_decade(double d) const;       // dA / dlog10(d)
    double curvature_per_decade2(double d) const;  // d2A / dlog10(d)^2

    bool straight;
    double c0, db;     // the transition form
    double u1, a1, m;  // the straight form
};

}  // namespace curvegen
