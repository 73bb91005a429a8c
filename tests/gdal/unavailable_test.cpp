// What the commands do on a machine where GDAL cannot be loaded: the ones
// that need it stop with a message naming the library, and the others work
// as ever. The library asked for is one that does not exist; this is set
// before the first use of GDAL in this process, so the whole executable
// runs without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../contour/temp_dir.h"
#include "../support/run_command.h"
#include "gdal/gdal_api.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* ABSENT = "librarovar-absent-gdal.so.0";

using Outcome = test_support::CommandRun;

Outcome command(std::vector<std::string> args) { return test_support::run_rarovar(std::move(args)); }

class WithoutGdal : public TempDir {
protected:
    static void SetUpTestSuite() { rarovar::gdal::detail::load_instead_for_testing(ABSENT); }

    void SetUp() override {
        TempDir::SetUp();
        std::filesystem::create_directory(path("tiles"));
        // A tile by name: the command must stop before reading it.
        write("tiles/N38W079.hgt", "posts");
        write("haat.csv", "azimuth_deg,haat_m\n0,150\n90,90\n180,80\n270,140\n");
    }
};

const std::vector<std::string> SITE = {"--lat", "38.5", "--lon", "-78.5"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(WithoutGdal, TheTableSaysWhichLibraryWasMissing) {
    try {
        rarovar::gdal::api();
        FAIL() << "GDAL loaded from " << ABSENT;
    } catch (const rarovar::gdal::Unavailable& e) {
        EXPECT_EQ(std::string(e.what()).rfind(std::string("cannot load GDAL (") + ABSENT + "): ", 0), 0u) << e.what();
    }
    // Every later use fails the same way, not with a half-filled table.
    EXPECT_THROW(rarovar::gdal::api(), rarovar::gdal::Unavailable);
    EXPECT_STREQ(rarovar::gdal::library_name(), ABSENT);
}

TEST_F(WithoutGdal, CommandsThatReadTerrainStopNamingTheLibrary) {
    const std::string tiles = path("tiles");
    const std::vector<std::vector<std::string>> commands = {
        with(with({"haat"}, SITE), {"--rcamsl", "500", "--terrain", tiles}),
        with(with({"profile"}, SITE), {"--azimuth", "90", "--terrain", tiles}),
        with(with({"contour"}, SITE), {"--channel", "250", "--field", "60", "--erp", "6", "--rcamsl", "500",
                                       "--terrain", tiles, "--geojson", path("c.geojson")}),
        // A raster file fails the same way as a directory of tiles.
        with(with({"haat"}, SITE), {"--rcamsl", "500", "--terrain", path("tiles/N38W079.hgt")}),
    };
    for (const auto& args : commands) {
        const Outcome r = command(args);
        EXPECT_EQ(r.status, 2) << args[0] << ": " << r.err;
        EXPECT_NE(r.err.find(std::string("cannot load GDAL (") + ABSENT + "): "), std::string::npos)
            << args[0] << ": " << r.err;
        EXPECT_EQ(r.out, "") << args[0];
    }
    EXPECT_FALSE(fs::exists(path("c.geojson")));
}

TEST_F(WithoutGdal, GisFilesAreRefusedAndNothingIsWritten) {
    const std::vector<std::string> contour =
        with(with({"contour"}, SITE), {"--channel", "250", "--field", "60", "--erp", "6", "--haat-file",
                                       path("haat.csv"), "--radials", "36", "--geojson", path("c.geojson")});
    for (const auto& extra :
         std::vector<std::vector<std::string>>{{"--gpkg", path("c.gpkg")}, {"--ogr", "GPKG", path("c.gpkg")}}) {
        const Outcome r = command(with(contour, extra));
        EXPECT_EQ(r.status, 2) << extra[0] << ": " << r.err;
        EXPECT_NE(r.err.find(std::string("cannot load GDAL (") + ABSENT + "): "), std::string::npos)
            << extra[0] << ": " << r.err;
        // Not the GeoJSON asked for beside it, nor a temporary file.
        EXPECT_EQ(names(), (std::vector<std::string>{"haat.csv", "tiles"})) << extra[0];
    }
}

TEST_F(WithoutGdal, CommandsThatDoNotNeedItWork) {
    Outcome r = command({"field", "--erp", "6", "--haat", "100", "--channel", "265", "--distance", "28"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "60.20\n");

    r = command(with(with({"contour"}, SITE), {"--channel", "250", "--field", "60", "--erp", "6", "--haat-file",
                                               path("haat.csv"), "--radials", "36", "--geojson", path("c.geojson")}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(path("c.geojson")));
}

}  // namespace
