// Terrain profile files in both forms: what each reads to, and each
// refusal with the line it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inputs/profile_file.h"
#include "inputs/table.h"

namespace {

using rarovar::inputs::InputError;
using rarovar::inputs::read_profile;

TEST(ProfileFile, BothFormsReadToTheSameProfile) {
    const auto csv = read_profile("# the path east\ndistance_km,elevation_m\n0,100\n0.250,110.5\n0.5,90\n", "p.csv");
    EXPECT_DOUBLE_EQ(csv.step_m, 250.0);
    EXPECT_EQ(csv.elevation_m, (std::vector<double>{100, 110.5, 90}));
    // The model's own form, on one line or spread over several.
    for (const char* text : {"2,250,100,110.5,90\n", "2\n250\n100 110.5\n90", "\xEF\xBB\xBF 2, 250, 100, 110.5, 90"}) {
        const auto model = read_profile(text, "p.txt");
        EXPECT_DOUBLE_EQ(model.step_m, 250.0) << text;
        EXPECT_EQ(model.elevation_m, csv.elevation_m) << text;
    }
    // Columns in either order; distances written to the metre over a
    // step that is not a whole number of metres are in step.
    // The columns `rarovar profile` adds are left aside.
    const auto swapped =
        read_profile("elevation_m,lat,distance_km,lon\n1,38,0,-78\n2,38,0.033,-78\n3,38,0.067,-78\n4,38,0.100,-78\n", "s.csv");
    EXPECT_NEAR(swapped.step_m, 100.0 / 3.0, 1e-9);
    EXPECT_EQ(swapped.elevation_m, (std::vector<double>{1, 2, 3, 4}));
}

TEST(ProfileFile, RefusalsNameTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"distance_km,elevation_m\n0,1\n0.1,1\n0.25,1\n0.3,1\n", "p:4: distance 0.2500 km is out of step"},
        {"distance_km,elevation_m\n0.1,1\n0.2,1\n", "p:2: the first row is at 0.1000 km, not 0"},
        {"distance_km,elevation_m\n0,1\n", "p:2: a profile needs at least two rows"},
        {"distance_km,elevation_m\n0,1\n0,1\n", "p:3: the last row is at 0.0000 km, not beyond 0"},
        {"distance_km,height\n0,1\n", "p:1: unknown column"},
        {"3,100,1,2,3\n", "p:1: 3 intervals need 4 elevations, the file gives 3"},
        {"2,100,1,x,3\n", "p:1: not a finite number"},
        {"2.5,100,1,2,3\n", "p:1: the number of intervals is not a whole number above 0"},
        {"2\n0\n1\n2\n3\n", "p:1: the interval is not above 0 m"},
        {"", "p: no profile"},
    };
    for (const Case& c : cases) {
        try {
            read_profile(c.text, "p");
            ADD_FAILURE() << c.text << " was read";
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

}  // namespace
