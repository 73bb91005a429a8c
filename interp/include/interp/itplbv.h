#pragma once
// Akima's bivariate interpolation of gridded data: a smooth surface
// through Z on the grid X x Y, evaluated at the points (U(K), V(K)),
// inside or outside the grid. Z holds Z(i, j) at (j - 1) * LX + (i - 1).
// A rejected argument writes its reports on the console (unit IU) and
// leaves W untouched.
#include <cstdint>

namespace rarovar {

void ITPLBV(int16_t IU, int16_t LX, int16_t LY, const float* X, const float* Y, const float* Z, int16_t N,
            const float* U, const float* V, float* W);

}  // namespace rarovar
