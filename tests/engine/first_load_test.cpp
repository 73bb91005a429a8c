// A table loaded before the engine's first call is the one that call reads:
// the first filling of the working matrices must not overwrite it. Its own
// binary, so that no other test has called the engine before.
#include <gtest/gtest.h>

#include <vector>

#include "delkor_call.h"
#include "engine/curve_tables.h"

using namespace rarovar;

TEST(WorkingTables, TableLoadedBeforeTheFirstCallIsRead) {
    const float* real = stored_table(BAND_UHF, 0);
    std::vector<float> raised(real, real + NDIST50 * NHGT);
    for (float& v : raised) v += 1000.0f;
    load_working_table(BAND_UHF, 0, raised.data());
    EXPECT_FLOAT_EQ(field_at(DGRID50[0], 0, 1.0f, HGRID[0], 14), real[0] + 1000.0f);
    // The other tables were filled from their stored lists all the same
    // (F(50,10) is read on another band: it is never below its band's
    // F(50,50), which is raised here).
    EXPECT_FLOAT_EQ(field_at(DGRID50[0], 0, 1.0f, HGRID[0], 2), LOVHF50[0]);
    EXPECT_FLOAT_EQ(field_at(DGRID10[0], 1, 1.0f, HGRID[0], 2), LOVHF10[0]);
}
