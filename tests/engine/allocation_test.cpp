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
    field_at(28.0f);
    // Each call takes the path named beside it, as its code and value show
    // once the count is taken: kept in an array, which allocates nothing.
    struct Counted {
        const char* path;
        Call call;
        int16_t code;  // the IERR the path ends with
        Outcome out{};
    };
    auto field = [](float distance, int16_t curve, float erp) {
        Call c;
        c.DISTANCE = distance, c.CURVE = curve, c.ERP = erp;
        return c;
    };
    auto distance = [](float fld, int16_t curve, float erp) {
        Call c;
        c.SWITCH = 2, c.FIELD = fld, c.CURVE = curve, c.ERP = erp, c.DISTANCE = -1.0f;
        return c;
    };
    Counted calls[] = {
        {"free space near", field(0.5f, 0, 1.0f), 1},
        {"the curves", field(28.0f, 0, 6.0f), 0},
        {"beyond the curves", field(480.0f, 0, 1.0f), 2},
        {"F(50,10) free space", field(0.5f, 1, 1.0f), 1},
        {"F(50,10) curves", field(28.0f, 1, 6.0f), 0},
        {"first sweep", distance(60.0f, 0, 6.0f), 0},
        {"every sweep", distance(-60.0f, 0, 1.0f), 2},
        {"free-space distance", distance(120.0f, 0, 1.0f), 1},
        {"free space, log form", distance(1000.0f, 0, 1.0f), 1},
        {"F(50,10) every sweep", distance(-60.0f, 1, 1.0f), 2},
        {"F(50,10) free space", distance(120.0f, 1, 1.0f), 1},
    };
    const long before = allocations;
    for (Counted& c : calls) c.out = run(c.call);
    const long during = allocations - before;
    EXPECT_EQ(during, 0);
    for (const Counted& c : calls) EXPECT_EQ(c.out.IERR, c.code) << c.path;
    // 6 kW at 100 m on channel 265: 60.20 dBu at 28 km, 60 dBu at 28.29 km.
    EXPECT_NEAR(calls[1].out.FIELD, 60.20f, 0.005f);
    EXPECT_NEAR(calls[5].out.DISTANCE, 28.29f, 0.005f);
    EXPECT_EQ(calls[6].out.DISTANCE, 0.0f);  // not found on any sweep
}

}  // namespace
