// The engine allocates nothing while it runs: every operator new of this
// test binary is counted, and calls of both kinds must not add to the count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "delkor_call.h"

using namespace rarovar;

namespace {
long allocations = 0;
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc{};
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(EngineAllocation, NoHeapAllocationInCallsOfEitherKind) {
    // A first call fills the working matrices, which live in static storage.
    const float warm = field_at(28.0f);
    const long before = allocations;
    float sum = warm;
    for (int16_t CURVE : {int16_t(0), int16_t(1)}) {
        sum += field_at(0.5f, CURVE) + field_at(28.0f, CURVE, 6.0f) + field_at(480.0f, CURVE);
        sum += distance_to(60.0f, CURVE, 6.0f).DISTANCE;  // first sweep
        sum += distance_to(-60.0f, CURVE).DISTANCE;       // every sweep
        sum += distance_to(120.0f, CURVE).DISTANCE;       // free space
        sum += distance_to(1000.0f, CURVE).DISTANCE;      // free space, log form
    }
    const long during = allocations - before;
    EXPECT_EQ(during, 0);
    EXPECT_TRUE(sum == sum);
}

}  // namespace
