// The files a terrain reads, and the commands that refuse to write a map or
// a chart over any of them: a tile of a folder, a source of a VRT (through
// a VRT it names), the archive behind a /vsizip/ path, a station's pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "../support/run_command.h"
#include "terrain_files.h"

namespace {

using rarovar::terrain::Terrain;
using namespace terrain_files;

// Builds one of each kind of terrain source in a fresh directory, then looks at the files behind
// them from two sides. First the library's own list from Terrain::open is compared with the files
// known to lie behind each source. Then the commands are run with an output option aimed at one of
// their inputs, and must fail leaving its bytes as they were. The ground is level at 187 m because
// no test here looks at elevations.
double flat(double, double) { return 187.0; }

class TerrainInputs : public TileDir {
protected:
    // The base SetUp goes first because subdir() creates its folders under the base's directory.
    void SetUp() override {
        TileDir::SetUp();
        tiles_ = subdir("tiles");
        write_hgt(tiles_, 38, -79, flat);
        write_hgt(tiles_, 38, -78, flat, {}, ".hgt.zip");
        // 100 pixels of 0.01 degree make one degree each way, 79 to 78 W and 38 to 39 N, so the
        // site at 38.5 N 78.5 W lies in the middle.
        src_ = write_geotiff(path("src.tif"), -79.0, 39.0, 0.01, 100, 100, flat);
        inner_ = write_vrt(path("inner.vrt"), {src_});
        // Two levels of VRT: src_ can be found from outer_ only by following inner_.
        outer_ = write_vrt(path("outer.vrt"), {inner_});
        zip_ = write_hgt(subdir("zipped"), 38, -79, flat, {}, ".hgt.zip");
        in_zip_ = "/vsizip/" + zip_ + "/N38W079.hgt";
    }
    std::string tiles_, src_, inner_, outer_, zip_, in_zip_;
};

// Compares lists as sets of resolved paths, so order and spelling don't matter. A file listed
// twice also passes.
std::set<std::string> canonical(const std::vector<std::string>& files) {
    std::set<std::string> s;
    for (const std::string& f : files) s.insert(std::filesystem::weakly_canonical(f).string());
    return s;
}

TEST_F(TerrainInputs, EveryFileATerrainReads) {
    // A VRT whose source is inside an archive: the file expected is the archive on disk, not the
    // /vsizip/ name.
    const std::string zip_mosaic = write_vrt(path("zip_mosaic.vrt"), {in_zip_});
    const struct Case {
        std::string terrain;
        std::vector<std::string> files;
    } cases[] = {
        {tiles_, {tiles_ + "/N38W079.hgt", tiles_ + "/N38W078.hgt.zip"}},
        {src_, {src_}},
        {outer_, {outer_, inner_, src_}},
        {in_zip_, {zip_}},
        {"/vsizip/{" + zip_ + "}/N38W079.hgt", {zip_}},
        {zip_mosaic, {zip_mosaic, zip_}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canonical(Terrain::open(c.terrain)->files()), canonical(c.files)) << c.terrain;
}

TEST_F(TerrainInputs, NoOutputReplacesATerrainFile) {
    const std::vector<std::string> site = {"--lat", "38.5", "--lon", "-78.5"};
    const std::vector<std::string> contour = {"contour",   "--lat",     "38.5",    "--lon", "-78.5",
                                              "--channel", "250",       "--field", "60",    "--erp",
                                              "6",         "--radials", "8",       "--agl", "50"};
    // The station table names these by bare file name while the cases below pass full paths, so a
    // refusal has to match the two spellings.
    for (const char* pattern : {"p.csv", "off.csv"}) write(pattern, "azimuth_deg,relative_field\n0,1\n180,1\n");
    const std::string stations = write("s.csv",
                                       "id,lat,lon,channel,erp_kw,agl_m,pattern\n"
                                       "P,38.5,-78.5,250,6,100,p.csv\nQ,38.6,-78.5,251,6,100,\n"
                                       "OFF,30.5,-78.5,250,6,100,off.csv\n");  // no tile: left out
    // Takes args by value, so the shared contour list is copied and each case adds only its own
    // options.
    const auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const struct Case {
        std::vector<std::string> args;
        std::string victim;
    } cases[] = {
        {with({"profile", "--azimuth", "90", "--terrain", src_, "--svg", src_}, site), src_},
        {with({"profile", "--azimuth", "90", "--terrain", tiles_, "--svg", tiles_ + "/N38W079.hgt"}, site),
         tiles_ + "/N38W079.hgt"},
        {with({"path", "--to-lat", "38.6", "--to-lon", "-78.4", "--agl", "45", "--freq", "98.1", "--erp", "3",
               "--terrain", outer_, "--svg", inner_},
              site),
         inner_},
        {with(contour, {"--terrain", tiles_, "--svg", tiles_ + "/N38W078.hgt.zip"}), tiles_ + "/N38W078.hgt.zip"},
        {with(contour, {"--terrain", outer_, "--geojson", src_}), src_},
        {with(contour, {"--terrain", in_zip_, "--kml", zip_}), zip_},
        {{"study", stations, "--terrain", tiles_, "--geojson", tiles_ + "/N38W079.hgt"}, tiles_ + "/N38W079.hgt"},
        {{"study", stations, "--terrain", tiles_, "--kml", path("p.csv")}, path("p.csv")},
        {{"study", stations, "--terrain", tiles_, "--kml", path("off.csv")}, path("off.csv")},
    };
    for (const Case& c : cases) {
        // Read afresh for each case, since several cases aim at the same file.
        const std::string before = read(c.victim);
        const test_support::CommandRun r = test_support::run_rarovar(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.victim << "\n" << r.err;
        EXPECT_NE(r.err.find("is also an input file"), std::string::npos) << r.err;
        // EXPECT_TRUE on the comparison keeps a failure from printing both contents; a plain tile
        // is 1201 x 1201 x 2 = 2,884,802 bytes.
        EXPECT_TRUE(read(c.victim) == before) << c.victim << " was replaced";
    }
    // A chart beside them is written.
    const test_support::CommandRun ok = test_support::run_rarovar(
        with({"profile", "--azimuth", "90", "--terrain", outer_, "--svg", path("chart.svg")}, site));
    // chart.svg lies in the same directory as outer.vrt and src.tif, so the refusal must go by
    // file and not by folder.
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(std::filesystem::exists(path("chart.svg")));
}

}  // namespace
