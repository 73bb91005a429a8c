#pragma once
// Heights (HAAT, RCAMSL, above ground, elevations) in metres or in feet:
// every height is computed in metres, and read and written in the unit the
// user chose.
#include <string_view>

namespace rarovar::inputs {

enum class HeightUnit { M, FT };

// The international foot, exactly.
inline constexpr double M_PER_FT = 0.3048;

// A height given in `unit`, in metres.
constexpr double metres_from(double value, HeightUnit unit) {
    return unit == HeightUnit::FT ? value * M_PER_FT : value;
}
// A height in metres, in `unit`.
constexpr double height_in(double m, HeightUnit unit) { return unit == HeightUnit::FT ? m / M_PER_FT : m; }
// "m" or "ft", as units and column names write it (haat_m, haat_ft).
constexpr std::string_view height_unit_name(HeightUnit unit) { return unit == HeightUnit::FT ? "ft" : "m"; }

}  // namespace rarovar::inputs
