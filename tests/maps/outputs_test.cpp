// Where map files go: every target checked before anything is written,
// each file written whole, nothing left behind by a refusal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "maps/atomic_file.h"
#include "maps/outputs.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using rarovar::maps::MapDocument;
using rarovar::maps::MapOutputs;

// A square contour about a station, enough for every writer.
MapDocument small_document() {
    MapDocument d;
    d.title = "KTST 60 dBu F(50,50) contour";
    d.centre = {-100.0, 40.0};
    d.stations.push_back({"KTST", {-100.0, 40.0}, {{"channel", std::int64_t(250)}}});
    rarovar::maps::Area a;
    a.id = "KTST";
    a.label = d.title;
    a.polygons.push_back({{{{-100.2, 39.8}, {-99.8, 39.8}, {-99.8, 40.2}, {-100.2, 40.2}, {-100.2, 39.8}}}});
    d.contours.push_back(a);
    return d;
}

class Outputs : public TempDir {
protected:
    struct Result {
        int status;
        std::string err, out;
    };
    Result write_maps(const MapOutputs& o, const std::vector<std::string>& inputs = {}) {
        std::ostringstream err, out;
        const int status = rarovar::maps::write_map_outputs(small_document(), o, inputs, err, out);
        return {status, err.str(), out.str()};
    }
    bool is_regular(const std::string& p) const {
        struct stat st;
        return lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
};

TEST_F(Outputs, EachKindOfTargetIsWrittenOrRefusedBeforeAnythingIsWritten) {
    fs::create_directory(path("sub"));
    write("old.svg", "the old file\n");
    write("input.csv", "0,100\n");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_symlink(path("sub/real.svg"), path("link.svg"));  // dangling until written
    fs::create_hard_link(path("input.csv"), path("hard.csv"));

    struct Case {
        const char* name;
        std::string svg, kml;
        int status;
        const char* message;  // in the error, or "" for none
    };
    const Case cases[] = {
        {"a regular file is replaced", path("old.svg"), "", 0, ""},
        {"a new file in a missing directory", path("missing/c.svg"), path("c.kml"), 2, "cannot be written"},
        {"a directory", path("sub"), path("c.kml"), 2, "is a directory"},
        {"a FIFO", path("fifo"), path("c.kml"), 2, "is not a regular file"},
        {"the same file spelled twice", path("sub/r.svg"), dir_.string() + "/./sub//r.svg", 2,
         "is also the file of --kml"},
        {"an output that is an input", path("input.csv"), path("c.kml"), 2, "is also an input file"},
        {"an output hard-linked to an input", path("hard.csv"), path("c.kml"), 2, "is also an input file"},
        {"a symlink to another output", path("link.svg"), path("sub/real.svg"), 2, "is also the file of --kml"},
        {"not a file name", path("sub/.."), "", 2, "not a file name"},
    };
    for (const Case& c : cases) {
        const auto before = names();
        MapOutputs o;
        o.svg = c.svg;
        o.kml = c.kml;
        o.prefix = "rarovar test: ";
        const Result r = write_maps(o, {path("input.csv")});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "") << c.name;
            continue;
        }
        EXPECT_EQ(r.err.rfind("rarovar test: --", 0), 0u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(names(), before) << c.name << ": nothing written, nothing left";
    }
    EXPECT_EQ(read(path("old.svg")).rfind("<?xml", 0), 0u);
    EXPECT_EQ(read(path("input.csv")), "0,100\n");
    struct stat st;
    ASSERT_EQ(lstat(path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is kept";

    // Standard output sent by the shell into the file that is a target
    // (`--svg out.svg > out.svg`): renamed into place, the map would take
    // the place of what goes to standard output.
    write("out.svg", "");
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int fd = open(path("out.svg").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    MapOutputs o;
    o.svg = path("out.svg");
    o.prefix = "rarovar test: ";
    const Result r = write_maps(o);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "rarovar test: --svg: " + path("out.svg") + " is also standard output\n");
    EXPECT_EQ(read(path("out.svg")), "");
}

TEST_F(Outputs, ASymlinkIsFollowedAndItsTargetReplaced) {
    fs::create_directory(path("real"));
    write("real/map.geojson", "old\n");
    fs::create_symlink("real/map.geojson", path("link.geojson"));  // relative, as ln -s makes them
    fs::create_symlink(path("link.geojson"), path("link2.geojson"));
    MapOutputs o;
    o.geojson = path("link2.geojson");
    const Result r = write_maps(o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(path("link.geojson")));
    EXPECT_TRUE(fs::is_symlink(path("link2.geojson")));
    EXPECT_TRUE(is_regular(path("real/map.geojson")));
    EXPECT_EQ(read(path("real/map.geojson")).rfind("{\"type\":\"FeatureCollection\"", 0), 0u);
}

TEST_F(Outputs, StandardOutputTakesOneOutputAndNoGdalFile) {
    MapOutputs o;
    o.geojson = "-";
    o.svg = path("c.svg");
    Result r = write_maps(o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"type\":\"FeatureCollection\"", 0), 0u);
    EXPECT_TRUE(is_regular(path("c.svg")));

    o.kml = "/dev/stdout";
    r = write_maps(o);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--kml: standard output is already the file of --geojson"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    MapOutputs g;
    g.gpkg = "-";
    r = write_maps(g);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--gpkg: "), std::string::npos) << r.err;
}

TEST_F(Outputs, TilesAndFormatsAreCheckedFirst) {
    struct Case {
        std::string html, tiles, ogr_format;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"p.html", "https://tile.example.org/{z}/{x}/{y}.png", "", 0, ""},
        {"p.html", "https://{s}.tile.example.org/{z}/{x}/{y}{r}.png?key=a_b-1", "", 0, ""},
        {"", "https://tile.example.org/{z}/{x}/{y}.png", "", 2, "--tiles: a tile layer is drawn only on the web page"},
        {"p.html", "tile.example.org/{z}/{x}/{y}.png", "", 2, "is not a tile URL template"},
        {"p.html", "https://tile.example.org/{z}/{x}.png", "", 2, "is not a tile URL template"},
        {"p.html", "https://tile.example.org/{z}/{x}/{y}.png\"><script>", "", 2, "is not a tile URL template"},
        {"p.html", "javascript:alert(1)//{z}/{x}/{y}", "", 2, "is not a tile URL template"},
        {"p.html", "https://tile.example.org/{z}/{x}/{y}/{q}.png", "", 2, "is not a tile URL template"},
        {"p.html", "http://localhost:8080/{z}/{x}/{y}.png", "", 0, ""},
        {"p.html", "http://localhost:/{z}/{x}/{y}.png", "", 2, "is not a tile URL template"},
        {"p.html", std::string("https://tile.example.org/{z}/{x}/{y}\0.png", 41), "", 2, "is not a tile URL template"},
        {"p.html", "", "NoSuchFormat", 2, "--ogr: 'NoSuchFormat' is not a GDAL vector format"},
        {"p.html", "", "GTiff", 2, "is not a GDAL vector format"},
    };
    for (const Case& c : cases) {
        fs::remove(path("p.html"));
        MapOutputs o;
        o.html = c.html.empty() ? "" : path(c.html);
        o.tiles = c.tiles;
        if (!c.ogr_format.empty()) o.ogr_format = c.ogr_format, o.ogr_file = path("out.x");
        const Result r = write_maps(o);
        EXPECT_EQ(r.status, c.status) << c.tiles << c.ogr_format << ": " << r.err;
        if (c.status != 0) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_TRUE(names().empty());
        }
    }
}

TEST_F(Outputs, TemporariesOfAKilledRunAreRemovedByTheNextRunToTheSameTarget) {
    const std::string prefix = rarovar::maps::temporary_prefix(path("c.svg"));
    EXPECT_EQ(prefix, ".c.svg.rarovar-tmp-");
    write(prefix + "a1B2c3", "left by a killed run");
    fs::create_directory(path(prefix + "Zz9Yy8"));  // a GDAL staging directory
    write(prefix + "Zz9Yy8/c.svg", "left");
    write(".other.svg.rarovar-tmp-a1B2c3", "another target's");
    write(prefix + "a1B2c3.keep", "not one of ours");
    MapOutputs o;
    o.svg = path("c.svg");
    ASSERT_EQ(write_maps(o).status, 0);
    EXPECT_EQ(names(),
              (std::vector<std::string>{".c.svg.rarovar-tmp-a1B2c3.keep", ".other.svg.rarovar-tmp-a1B2c3", "c.svg"}));
}

TEST_F(Outputs, GdalFilesAreStagedWithTheirSidecars) {
    write("c.shp", "old");
    MapOutputs o;
    o.ogr_format = "ESRI Shapefile";
    o.ogr_file = path("c.shp");
    o.gpkg = path("c.gpkg");
    const Result r = write_maps(o);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* f : {"c.shp", "c.shx", "c.dbf", "c.prj", "c_stations.shp", "c_stations.dbf", "c.gpkg"})
        EXPECT_TRUE(is_regular(path(f))) << f;
    for (const std::string& n : names()) EXPECT_EQ(n.find("rarovar-tmp"), std::string::npos) << n;
}

// A write that fails part-way (here the file-size limit, as a full disk
// would) is reported, and neither the old file nor a temporary is lost or
// left: the old file stays as it was.
TEST_F(Outputs, AWriteThatFailsPartWayLeavesTheOldFiles) {
    write("c.svg", "the old picture\n");
    write("c.kml", "the old kml\n");
    MapOutputs o;
    o.kml = path("c.kml");
    o.svg = path("c.svg");
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);   // the write fails with EFBIG instead
        const rlimit small{2048, 2048};  // the KML fits, the SVG does not
        setrlimit(RLIMIT_FSIZE, &small);
        std::ostringstream err, out;
        const int status = rarovar::maps::write_map_outputs(small_document(), o, {}, err, out);
        const std::string e = err.str();
        (void)!::write(pipe_fds[1], e.data(), e.size());
        _exit(status);
    }
    close(pipe_fds[1]);
    std::string err;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) err.append(buf, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(err.find("--svg: " + path("c.svg") + ": cannot be written (File too large)"), std::string::npos) << err;
    EXPECT_EQ(names(), (std::vector<std::string>{"c.kml", "c.svg"}));
    EXPECT_EQ(read(path("c.kml")), "the old kml\n") << "the KML, staged before, is not renamed into place";
    EXPECT_EQ(read(path("c.svg")), "the old picture\n");
}

// The command as a user runs it: a map on standard output replaces the
// table there; a refused target leaves the table unprinted.
TEST_F(Outputs, TheContourCommandHandsItsFilesHere) {
    const std::vector<std::string> station = {"--lat", "40", "--lon",  "-100", "--channel", "250", "--field", "60",
                                              "--erp", "6",  "--haat", "100",  "--radials", "12",  "--name",  "KTST"};
    std::vector<std::string> args = station;
    args.insert(args.end(), {"--geojson", "-"});
    Run r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"type\":\"FeatureCollection\",\"name\":\"KTST 60 dBu F(50,50) contour\"", 0), 0u)
        << r.out.substr(0, 200);

    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    args = station;
    args.insert(args.end(), {"--svg", path("fifo")});
    r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "rarovar contour: --svg: " + path("fifo") +
                         ": is not a regular file (a device, a FIFO or a socket), and is not replaced\n");

    args = station;
    args.insert(args.end(), {"--kml", ""});
    r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("an empty file name"), std::string::npos) << r.err;
}

}  // namespace
