// A call allocates nothing: its working storage exists once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tests/interp/grids.h"

using namespace rarovar;

namespace {
bool counting = false;
long allocations = 0;
}  // namespace

// These replace the global allocation functions, so pairing malloc with
// free is right here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(ItplbvAllocation, NoHeapAllocationInACall) {
    const TestGrid g = small_grid();
    std::vector<float> U, V, W(201, 0.0f);
    for (int k = 0; k < 201; ++k) {
        U.push_back(-2.0f + 0.04f * static_cast<float>(k));  // from left of the grid to right of it
        V.push_back(-1.0f + 0.025f * static_cast<float>(k));
    }
    allocations = 0;
    counting = true;
    ITPLBV(1, g.LX(), g.LY(), g.X.data(), g.Y.data(), g.Z.data(), 201, U.data(), V.data(), W.data());
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_NEAR(W[62], interpolate_one(g, U[62], V[62]), 0.0f);  // the call did run
}

}  // namespace
