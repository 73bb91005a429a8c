/*
 * Reduces the system to upper triangular form, then substitutes back from the last unknown,
 * working in its own copies of M and b.
 */
#include "tools/curvegen/linalg.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace curvegen {

std::vector<double> solve(std::vector<double> M, std::vector<double> b) {
    const size_t n = b.size();
    for (size_t c = 0; c < n; ++c) {
        // The largest entry left in the column becomes the pivot, which keeps each factor f within
        // 1 in size and limits rounding growth.
        size_t p = c;
        for (size_t r = c + 1; r < n; ++r) {
            if (std::fabs(M[r * n + c]) > std::fabs(M[p * n + c])) p = r;
        }
        if (std::fabs(M[p * n + c]) < 1e-300) throw std::runtime_error("singular system");
        if (p != c) {
            for (size_t k = 0; k < n; ++k) std::swap(M[c * n + k], M[p * n + k]);
            std::swap(b[c], b[p]);
        }
        for (size_t r = c + 1; r < n; ++r) {
            const double f = M[r * n + c] / M[c * n + c];
            if (f == 0.0) continue;
            for (size_t k = c; k < n; ++k) M[r * n + k] -= f * M[c * n + k];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x(n);
    // The test comes before the decrement, so the unsigned index stops after row 0.
    for (size_t c = n; c-- > 0;) {
        double s = b[c];
        for (size_t k = c + 1; k < n; ++k) s -= M[c * n + k] * x[k];
        x[c] = s / M[c * n + c];
    }
    return x;
}

}  // namespace curvegen
