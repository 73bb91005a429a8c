// rarovar study --terrain: each radial's HAAT from a terrain model, for the
// rows that give the antenna's height above sea level or above ground.
#include <cstdint>

#include "study_fixture.h"

namespace {

// A 3-arc-second tile (1201 x 1201 big-endian posts) at one elevation.
void flat_tile(const std::string& path, int16_t elevation_m) {
    std::string bytes;
    for (size_t k = 0; k < size_t(1201) * 1201; ++k) {
        bytes.push_back(char(uint16_t(elevation_m) >> 8));
        bytes.push_back(char(uint16_t(elevation_m) & 0xff));
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(StudyTest, FlatTerrainGivesTheStudyOfTheTypedHaat) {
    // Ground at 200 m from 40 to 41 N, 91 to 90 W: an antenna 300 m above
    // sea level, or 100 m above ground, is 100 m above average terrain on
    // every radial.
    std::filesystem::create_directories(path("dem"));
    flat_tile(path("dem/N40W091.hgt"), 200);
    const std::string typed = write("typed.csv",
                                    "id,lat,lon,channel,erp_kw,haat_m\nP,40.3,-90.5,250,6,100\n"
                                    "Q,40.7,-90.5,251,6,100\nR,40.5,-90.3,250,6,100\n");
    const std::string terrain = write("terrain.csv",
                                      "id,lat,lon,channel,erp_kw,rcamsl_m,agl_m,haat_m\n"
                                      "P,40.3,-90.5,250,6,300,,\nQ,40.7,-90.5,251,6,,100,\n"
                                      "R,40.5,-90.3,250,6,,,100\n");
    const Run a = run({typed, "--format", "csv"});
    const Run b = run({terrain, "--format", "csv", "--terrain", path("dem")});
    EXPECT_EQ(b.err, "");
    EXPECT_EQ(b.status, 1);
    EXPECT_GT(std::count(a.out.begin(), a.out.end(), '\n'), 2);
    EXPECT_EQ(b.out, a.out);
}

TEST_F(StudyTest, RowsTheTerrainCannotServeAreLeftOut) {
    std::filesystem::create_directories(path("dem"));
    flat_tile(path("dem/N40W091.hgt"), 200);
    const std::string f = write("s.csv",
                                "id,lat,lon,channel,erp_kw,rcamsl_m,agl_m\n"
                                "P,40.5,-90.5,250,6,300,\n"      // studied
                                "OFF,38.5,-90.5,250,6,300,\n"    // no tile
                                "LOW,40.5,-90.4,250,6,150,\n"    // below the ground
                                "EDGE,40.95,-90.5,250,6,,100\n"  // radials leave the tile
                                "TWO,40.5,-90.6,250,6,300,100\n");
    const Run r = run({f, "--terrain", path("dem")});
    EXPECT_EQ(r.status, 2);
    for (const char* line : {"line 3: rcamsl_m: no terrain at 38.50 N 90.50 W",
                             "line 4: rcamsl_m: 150 m is below the ground at the site (200 m)",
                             "line 5: agl_m: no terrain at", "line 6: haat_m: give one of haat_m, rcamsl_m and agl_m"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    EXPECT_TRUE(r.out.ends_with("1 station studied, 0 pairs considered, 0 overlaps\n")) << r.out;
    // A height given in feet is refused under its own column, in metres.
    const Run feet = run({write("ft.csv",
                                "id,lat,lon,channel,erp_kw,rcamsl_ft,agl_ft\n"
                                "LOW,40.5,-90.4,250,6,400,\n"
                                "EDGE,40.95,-90.5,250,6,,100\n"),
                          "--terrain", path("dem")});
    for (const char* line :
         {"line 2: rcamsl_ft: 121.9 m is below the ground at the site (200 m)", "line 3: agl_ft: no terrain at"})
        EXPECT_NE(feet.err.find(line), std::string::npos) << line << "\n" << feet.err;

    // Without --terrain a height above sea level has no HAAT.
    const Run none = run({f});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "rarovar study: " + f + ": header: no haat_m column (rcamsl_m and agl_m need --terrain)\n");
    const Run mixed = run({write("m.csv", "id,lat,lon,channel,erp_kw,haat_m,agl_m\nP,40.5,-90.5,250,6,,100\n")});
    EXPECT_NE(mixed.err.find("line 2: agl_m: a height above sea level or ground needs --terrain"), std::string::npos)
        << mixed.err;
    EXPECT_EQ(run({f, "--terrain", path("nowhere")}).status, 2);
}

}  // namespace
