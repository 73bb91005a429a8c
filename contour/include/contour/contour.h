#pragma once
// A whole contour: the request, every radial's answer, the vertices on the
// ellipsoid and the map rings, computed in one go for the writers.
#include <string>
#include <vector>

#include "contour/geodesy.h"
#include "contour/radials.h"

namespace rarovar::contour {

struct Contour {
    ContourRequest request;
    std::vector<Radial> radials;
    std::vector<Vertex> vertices;
    std::vector<Ring> rings;
};

Contour build_contour(ContourRequest request);

// The request's model as titles name it: the curve family, "F(50,50)".
std::string model_name(const ContourRequest& request);
// "60 dBu F(50,50) contour".
std::string contour_title(const ContourRequest& request);
// "channel 265, 6 kW ERP with pattern.csv, HAAT 100 m", or the files named.
std::string inputs_text(const ContourRequest& request);

// A number with at most `decimals` decimals, trailing zeros dropped, in the
// C locale ("60", "0.092", "-73.985667").
std::string number_text(double v, int decimals);
// A number with exactly `decimals` decimals, as the tables align them
// ("6.000", "150.0"), in the C locale.
std::string fixed_text(double v, int decimals);
// The value of a single-precision result written with the fewest digits
// that give it back, read again as a double (28.29, not 28.290000915...).
double tidy(double engine_value);

}  // namespace rarovar::contour
