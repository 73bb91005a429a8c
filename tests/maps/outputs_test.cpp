// Where map files go: every target checked before anything is written,
// each file written whole, nothing left behind by a refusal.
#include <fcntl.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "../support/under_limit.h"
#include "maps/atomic_file.h"
#include "maps/chart.h"
#include "maps/map_files.h"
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
        std::ostringstream out;
        const auto refused = rarovar::maps::write_map_outputs(small_document(), o, inputs, out);
        return {refused ? 2 : 0, refused ? refused->message() + "\n" : "", out.str()};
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
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);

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
        {"standard error", "/dev/stderr", "", 2, "/dev/stderr: is standard error, where the messages go"},
        {"a pipe behind /dev/fd", "/dev/fd/" + std::to_string(pipe_fds[0]), "", 2, "is not a regular file"},
    };
    for (const Case& c : cases) {
        const auto before = names();
        MapOutputs o;
        o.svg = c.svg;
        o.kml = c.kml;
        const Result r = write_maps(o, {path("input.csv")});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "") << c.name;
            continue;
        }
        EXPECT_EQ(r.err.rfind("--", 0), 0u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(names(), before) << c.name << ": nothing written, nothing left";
    }
    EXPECT_EQ(read(path("old.svg")).rfind("<?xml", 0), 0u);
    EXPECT_EQ(read(path("input.csv")), "0,100\n");
    struct stat st;
    ASSERT_EQ(lstat(path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is kept";
    close(pipe_fds[0]);
    close(pipe_fds[1]);

    // Standard output sent by the shell into the file that is a target
    // (`--svg out.svg > out.svg`): renamed into place, the map would take
    // the place of what goes to standard output.
    // The same for standard error (`2> f`): later messages would be lost.
    for (const auto& [stream, what] :
         {std::pair{STDOUT_FILENO, "standard output"}, {STDERR_FILENO, "standard error"}}) {
        write("out.svg", "");
        std::fflush(stdout);
        std::fflush(stderr);
        const int saved = dup(stream);
        const int fd = open(path("out.svg").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        dup2(fd, stream);
        close(fd);
        MapOutputs o;
        o.svg = path("out.svg");
        const Result r = write_maps(o);
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(saved, stream);
        close(saved);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("--svg: " + path("out.svg") + " is also " + what, 0), 0u) << r.err;
        EXPECT_EQ(read(path("out.svg")), "");
    }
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
    o.svg = path("c.svg");
    Result r;
    // /dev/fd/1 is standard output by name, whatever it is (a pipe names
    // no file a rename could replace); the command is told so by every
    // name, and then prints nothing after the map.
    for (const char* name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        o.geojson = name;
        EXPECT_TRUE(rarovar::maps::writes_standard_output(o)) << name;
        r = write_maps(o);
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out.rfind("{\"type\":\"FeatureCollection\"", 0), 0u) << name;
        EXPECT_TRUE(is_regular(path("c.svg")));
    }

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

// A chart is one file of the command's own: the same checks as a map
// file's, the same whole write.
TEST_F(Outputs, AChartIsCheckedAndWrittenAsAMapFileIs) {
    rarovar::maps::ChartDocument chart;
    chart.distance_km = 1.0;
    chart.high = 100.0;
    chart.ground_runs = {{{0.0, 10.0}, {1.0, 20.0}}};
    const std::string svg = rarovar::maps::chart_svg_text(chart);
    fs::create_directory(path("sub"));
    write("terrain.asc", "ncols 1\n");
    const struct {
        std::string given;
        std::string message;  // "" when written
    } cases[] = {
        {path("chart.svg"), ""},
        {path("sub"), "--svg: " + path("sub") + ": is a directory"},
        {path("terrain.asc"), "is also an input file"},
        {path("missing/chart.svg"), "cannot be written"},
    };
    for (const auto& c : cases) {
        const auto before = names();
        std::ostringstream out;
        const auto refused = rarovar::maps::write_chart(chart, c.given, {path("terrain.asc")}, out);
        EXPECT_EQ(out.str(), "");
        if (c.message.empty()) {
            EXPECT_FALSE(refused) << refused->message();
            EXPECT_EQ(read(c.given), svg);
            continue;
        }
        ASSERT_TRUE(refused) << c.given;
        EXPECT_NE(refused->message().find(c.message), std::string::npos) << refused->message();
        EXPECT_EQ(names(), before) << c.given << ": nothing written, nothing left";
    }
    std::ostringstream out;
    EXPECT_FALSE(rarovar::maps::write_chart(chart, "-", {}, out));
    EXPECT_EQ(out.str(), svg);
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

// A child process for the tests of runs side by side: it runs `body`
// and exits with what it returns; `wait_child` gives that status, or 128
// plus the signal that ended it.
template <class Body>
pid_t start_child(Body body) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}
int wait_child(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
// One byte over a pipe, to step a child and its parent in turn.
void tell(int fd) { (void)!::write(fd, "x", 1); }
bool hear(int fd) {
    char c;
    return ::read(fd, &c, 1) == 1;
}

// Temporaries of a run that was killed are swept by the next run into the
// folder; those of a run still writing are left alone, and it commits.
TEST_F(Outputs, OnlyTemporariesNoLiveRunHoldsAreSwept) {
    write(".rarovar-tmp-a1B2c3", "left by a killed run");
    write(".c.svg.rarovar-tmp-d4E5f6", "left by a killed run of an older release");
    fs::create_directory(path(".rarovar-tmp-Zz9Yy8"));  // a GDAL staging directory
    write(".rarovar-tmp-Zz9Yy8/c.shp", "left");
    write(".rarovar-tmp-a1B2c3.keep", "not one of ours");

    // Another run has staged its file and is about to commit it.
    int go[2], staged[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(staged), 0);
    const std::string theirs = path("theirs.svg");
    const pid_t other = start_child([&] {
        rarovar::maps::FileSet files;
        std::string error;
        if (!files.stage(theirs, "their map\n", error)) return 3;
        tell(staged[1]);
        if (!hear(go[0])) return 4;
        return files.commit(error) ? 0 : 5;
    });
    ASSERT_TRUE(hear(staged[0]));
    std::vector<std::string> live;
    for (const std::string& n : names())
        if (rarovar::maps::is_temporary_name(n) && n.find("a1B2c3") == std::string::npos &&
            n.find("d4E5f6") == std::string::npos && n.find("Zz9Yy8") == std::string::npos)
            live.push_back(n);
    ASSERT_EQ(live.size(), 1u);

    MapOutputs o;
    o.svg = path("c.svg");
    ASSERT_EQ(write_maps(o).status, 0);
    std::vector<std::string> kept = {live[0], ".rarovar-tmp-a1B2c3.keep", "c.svg"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names(), kept);
    tell(go[1]);
    EXPECT_EQ(wait_child(other), 0);
    EXPECT_EQ(read(theirs), "their map\n");
    EXPECT_EQ(names(), (std::vector<std::string>{".rarovar-tmp-a1B2c3.keep", "c.svg", "theirs.svg"}));

    // A target named as a temporary would be swept by the next run.
    o.svg = path(".rarovar-tmp-q1W2e3");
    const Result r = write_maps(o);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("is named as this program's temporary files"), std::string::npos) << r.err;
}

// Runs writing the same maps at once all succeed, and the files are always
// one run's whole set, never a mix.
TEST_F(Outputs, RunsWritingTheSameFilesAtOnceEachLandAWholeSet) {
    constexpr int kRuns = 4, kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<pid_t> runs;
        for (int n = 0; n < kRuns; ++n)
            runs.push_back(start_child([&, n] {
                MapDocument d = small_document();
                d.title = "run" + std::to_string(n);
                MapOutputs o;
                o.geojson = path("m.geojson");
                o.kml = path("m.kml");
                o.svg = path("m.svg");
                std::ostringstream out;
                return rarovar::maps::write_map_outputs(d, o, {}, out) ? 2 : 0;
            }));
        for (pid_t pid : runs) EXPECT_EQ(wait_child(pid), 0) << "round " << round;
        ASSERT_EQ(names(), (std::vector<std::string>{"m.geojson", "m.kml", "m.svg"}));
        int last = -1;
        for (int n = 0; n < kRuns; ++n)
            if (read(path("m.geojson")).find("\"run" + std::to_string(n) + "\"") != std::string::npos) last = n;
        ASSERT_GE(last, 0);
        const std::string title = "run" + std::to_string(last);
        EXPECT_NE(read(path("m.kml")).find(title), std::string::npos) << "round " << round;
        EXPECT_NE(read(path("m.svg")).find(title), std::string::npos) << "round " << round;
    }
}

// SIGINT, SIGTERM or SIGHUP while the files are being written: the run's
// temporaries (files and GDAL's folders) go, every target stays as it was,
// and the run ends by that signal.
TEST_F(Outputs, AnEndingSignalRemovesTheTemporariesAndLeavesEveryTarget) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        write("a.svg", "old a\n");
        write("b.kml", "old b\n");
        const auto before = names();
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = start_child([&] {
            rarovar::maps::FileSet files;
            std::string error;
            if (!files.stage(path("a.svg"), "new a\n", error)) return 3;
            const auto make = [&](const std::string& file, std::string&) {
                std::ofstream(file) << "GDAL's bytes";
                std::ofstream(file.substr(0, file.size() - 3) + "dbf") << "a side file";
                tell(ready[1]);
                pause();  // the signal comes here
                return true;
            };
            const auto check = [](const std::string& beside, std::string& to, std::string&) {
                to = beside;
                return true;
            };
            files.stage_by_name(path("c.shp"), make, check, error);
            return 4;
        });
        ASSERT_TRUE(hear(ready[0]));
        EXPECT_GT(names().size(), before.size()) << "the temporaries are there";
        kill(pid, sig);
        EXPECT_EQ(wait_child(pid), 128 + sig) << strsignal(sig);
        EXPECT_EQ(names(), before) << strsignal(sig);
        EXPECT_EQ(read(path("a.svg")), "old a\n");
        close(ready[0]);
        close(ready[1]);
    }
}

// A map file gets the mode a file the user makes gets: 0666 less the
// umask, GDAL's files too.
TEST_F(Outputs, AMapFileGetsTheModeTheUmaskLeaves) {
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(0), mode_t(077)}) {
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const mode_t saved = umask(mask);
        MapOutputs o;
        o.svg = path("c.svg");
        o.ogr_format = "ESRI Shapefile";
        o.ogr_file = path("c.shp");
        const Result r = write_maps(o);
        umask(saved);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* f : {"c.svg", "c.shp", "c.dbf"}) {
            struct stat st;
            ASSERT_EQ(stat(path(f).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << f << " under umask 0" << std::oct << mask;
        }
    }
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

// The files a GDAL format writes beside the one named are outputs like
// the others: each checked before any is renamed into place.
TEST_F(Outputs, EveryFileAGdalFormatWritesIsCheckedAsATarget) {
    fs::create_directory(path("sub"));
    write("c.dbf", "an input that happens to share the stem");
    fs::create_directory(path("d_stations.shp"));
    fs::create_symlink("sub/real.dbf", path("e.dbf"));  // relative, dangling until written
    struct Case {
        const char* name;
        std::string shp, geojson;
        std::vector<std::string> inputs;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"a side file over an input",
         path("c.shp"),
         "",
         {path("c.dbf")},
         2,
         "c.dbf (written with " + path("c.shp") + ") is also an input file"},
        {"a side file that is a directory", path("d.shp"), "", {}, 2, "d_stations.shp: is a directory"},
        {"a side file that is another output", path("f.shp"), path("f.prj"), {}, 2, "is also the file of --geojson"},
        {"a side file that is a symlink", path("e.shp"), "", {}, 0, ""},
    };
    for (const Case& c : cases) {
        const auto before = names();
        MapOutputs o;
        o.ogr_format = "ESRI Shapefile";
        o.ogr_file = c.shp;
        o.geojson = c.geojson;
        const Result r = write_maps(o, c.inputs);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        if (c.status == 0) continue;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(names(), before) << c.name << ": nothing written, nothing left";
    }
    EXPECT_EQ(read(path("c.dbf")), "an input that happens to share the stem");
    EXPECT_TRUE(fs::is_symlink(path("e.dbf")));
    EXPECT_TRUE(is_regular(path("sub/real.dbf")));
    EXPECT_TRUE(is_regular(path("e.cpg")));
}

// A format that keeps its data elsewhere is refused; a temporary's name
// means nothing to a format (a spreadsheet is a zip, read and written
// through /vsizip/, which would take ".ods/" in a folder's name for an
// archive); a zipped Shapefile's other layers are zipped Shapefiles.
TEST_F(Outputs, GdalFormatsWriteTheFilesTheyAreAskedFor) {
    struct Case {
        const char* format;
        const char* file;
        int status;
        std::vector<std::string> files;  // all there is after
        const char* message;
    };
    const Case cases[] = {
        {"Memory", "out", 2, {}, "the format Memory wrote no file"},
        {"ODS", "x.ods", 0, {"x.ods"}, ""},
        {"ESRI Shapefile", "z.shp.zip", 0, {"z.shp.zip", "z_stations.shp.zip"}, ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        MapOutputs o;
        o.ogr_format = c.format;
        o.ogr_file = path(c.file);
        const Result r = write_maps(o);
        EXPECT_EQ(r.status, c.status) << c.format << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(names(), c.files) << c.format;
    }
    // A format that cannot hold a text says so, and nothing is written: a
    // Shapefile's text field holds 254 bytes.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    MapDocument long_name = small_document();
    long_name.stations[0].id = std::string(300, 'N');
    MapOutputs shp;
    shp.ogr_format = "ESRI Shapefile";
    shp.ogr_file = path("n.shp");
    std::ostringstream out;
    const auto refused = rarovar::maps::write_map_outputs(long_name, shp, {}, out);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->message().find("the format ESRI Shapefile cannot hold the text 'NNNN"), std::string::npos)
        << refused->message();
    EXPECT_NE(refused->message().find("(it reads back cut to 254 bytes)"), std::string::npos) << refused->message();
    EXPECT_TRUE(names().empty());

    fs::remove_all(dir_);
    fs::create_directory(dir_);
    MapOutputs zipped;
    zipped.ogr_format = "ESRI Shapefile";
    zipped.ogr_file = path("z.shp.zip");
    ASSERT_EQ(write_maps(zipped).status, 0);
    GDALAllRegister();
    GDALDatasetH ds =
        GDALOpenEx(path("z.shp.zip").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(OGR_L_GetFeatureCount(GDALDatasetGetLayer(ds, 0), TRUE), 1);
    GDALClose(ds);
}

// A writer by name is held to the files it leaves: the one named must be
// there and none may be empty (a Shapefile's .prj on a full disk).
TEST_F(Outputs, AWriterByNameThatLeavesNoFileOrAnEmptyOneFails) {
    using Make = std::function<bool(const std::string&, std::string&)>;
    const std::pair<Make, const char*> cases[] = {
        {[](const std::string&, std::string&) { return true; }, "wrote no file of that name"},
        {[](const std::string& f, std::string&) {
             std::ofstream(f + ".other") << "x";
             return true;
         },
         "wrote no file of that name"},
        {[](const std::string& f, std::string&) {
             std::ofstream(f) << "x";
             std::ofstream(f.substr(0, f.size() - 3) + "prj");
             return true;
         },
         "c.prj was left empty"},
    };
    for (const auto& [make, message] : cases) {
        rarovar::maps::FileSet files;
        std::string error;
        const auto check = [](const std::string& beside, std::string& to, std::string&) {
            to = beside;
            return true;
        };
        EXPECT_FALSE(files.stage_by_name(path("c.shp"), make, check, error));
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
    EXPECT_TRUE(names().empty());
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
    // The KML fits under the limit, the SVG does not.
    const test_support::ChildRun r = test_support::under_limit(RLIMIT_FSIZE, 2048, [&] {
        std::ostringstream out;
        const auto refused = rarovar::maps::write_map_outputs(small_document(), o, {}, out);
        return std::pair(refused ? 2 : 0, refused ? refused->message() : std::string());
    });
    const std::string& err = r.err;
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(err.find("--svg: " + path("c.svg") + ": cannot be written (File too large)"), std::string::npos) << err;
    EXPECT_EQ(names(), (std::vector<std::string>{"c.kml", "c.svg"}));
    EXPECT_EQ(read(path("c.kml")), "the old kml\n") << "the KML, staged before, is not renamed into place";
    EXPECT_EQ(read(path("c.svg")), "the old picture\n");
}

// The writers run at once; when more than one fails, the one named is the
// first in the options' order, whichever finished first, and nothing is
// left behind.
TEST_F(Outputs, OfWritersThatFailTogetherTheFirstInOrderIsNamed) {
    MapOutputs o;
    o.svg = path("c.svg");
    o.kmz = path("c.kmz");
    o.geojson = path("c.geojson");
    o.html = path("c.html");
    const test_support::ChildRun r = test_support::under_limit(RLIMIT_FSIZE, 200, [&] {
        std::ostringstream out;
        const auto refused = rarovar::maps::write_map_outputs(small_document(), o, {}, out);
        return std::pair(refused ? 2 : 0, refused ? refused->message() : std::string());
    });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.find("--geojson: " + path("c.geojson") + ": cannot be written (File too large)"), 0u) << r.err;
    EXPECT_TRUE(names().empty());
}

// Forty contours of 3600 vertices each, every vertex a pixel or more off
// its neighbours' line (so that the picture and the page keep most of
// them): every file is many of the writers' 64 KiB pieces.
MapDocument large_document() {
    MapDocument d = small_document();
    d.contours.clear();
    std::uint32_t seed = 12345;
    const auto jitter = [&] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24) - 0.5;
    };
    for (int c = 0; c < 40; ++c) {
        const double lon0 = -101.5 + 0.4 * (c % 8), lat0 = 39.0 + 0.4 * (c / 8);
        rarovar::maps::Ring ring;
        for (int i = 0; i <= 3600; ++i) {
            const double t = 2 * M_PI * (i % 3600) / 3600, r = 0.15 * (1 + 0.1 * jitter());
            ring.push_back(i == 3600 ? ring.front()
                                     : rarovar::maps::LonLat{lon0 + r * std::cos(t), lat0 + r * std::sin(t)});
        }
        rarovar::maps::Area a;
        a.id = "K";
        a.id += std::to_string(c);
        a.polygons.push_back({{ring}});
        d.contours.push_back(a);
    }
    return d;
}

// A streaming writer stopped part-way by the limit on a file's size (as a
// full disk stops it), after several of its pieces reached the disk: the
// run fails naming the file and the reason, the old file is as it was,
// and no temporary is left. The KMZ's archive is copied out the same way.
TEST_F(Outputs, AStreamingWriterThatFailsMidFileLeavesTheTargetAsItWas) {
    const MapDocument doc = large_document();
    struct Case {
        const char* option;
        std::string MapOutputs::*target;
        const char* file;
        size_t size;  // of the whole file
    };
    const Case cases[] = {
        {"--geojson", &MapOutputs::geojson, "c.geojson", rarovar::maps::geojson_text(doc).size()},
        {"--kml", &MapOutputs::kml, "c.kml", rarovar::maps::kml_text(doc).size()},
        {"--svg", &MapOutputs::svg, "c.svg", rarovar::maps::svg_text(doc).size()},
        {"--html", &MapOutputs::html, "c.html", rarovar::maps::html_text(doc, "").size()},
        {"--kmz", &MapOutputs::kmz, "c.kmz", rarovar::maps::kmz_bytes(doc).size()},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        write(c.file, "the old file\n");
        MapOutputs o;
        o.*c.target = path(c.file);
        const rlim_t limit = c.size / 2;
        ASSERT_GE(limit, rlim_t(2) << 16) << c.option << ": two pieces or more reach the disk first";
        const test_support::ChildRun r = test_support::under_limit(RLIMIT_FSIZE, limit, [&] {
            std::ostringstream out;
            const auto refused = rarovar::maps::write_map_outputs(doc, o, {}, out);
            return std::pair(refused ? 2 : 0, refused ? refused->message() : std::string());
        });
        EXPECT_EQ(r.status, 2) << c.option;
        EXPECT_NE(r.err.find(std::string(c.option) + ": " + path(c.file) + ": cannot be written (File too large)"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(names(), std::vector<std::string>{c.file}) << c.option;
        EXPECT_EQ(read(path(c.file)), "the old file\n") << c.option;
    }
}

// A KML of many large areas, written a run of placemarks a thread: every
// placemark once, in the document's order, each with all its vertices,
// alone and in the folders of two styles (every other area styled).
TEST_F(Outputs, AKmlOfManyLargeAreasHasEachPlacemarkWholeAndInOrder) {
    MapDocument plain = large_document();
    plain.contours.resize(30);  // and one area a thread on its own: a run boundary mid-list
    MapDocument styled = plain;
    styled.styles.push_back({"protected", "Protected", "#102030", "#405060"});
    for (size_t i = 0; i < styled.contours.size(); i += 2) styled.contours[i].style = "protected";
    for (const MapDocument* doc : {&plain, &styled}) {
        const std::string kml = rarovar::maps::kml_text(*doc);
        std::vector<std::string> names;
        std::vector<size_t> vertices;
        for (size_t at = kml.find("<Placemark>"); at != std::string::npos; at = kml.find("<Placemark>", at + 1)) {
            const size_t name = kml.find("<name>", at) + 6;
            names.push_back(kml.substr(name, kml.find('<', name) - name));
            const size_t from = kml.find("<coordinates>", at), to = kml.find("</coordinates>", at);
            vertices.push_back(
                size_t(std::count(kml.begin() + std::ptrdiff_t(from), kml.begin() + std::ptrdiff_t(to), '\n')) - 1);
        }
        std::vector<std::string> expected = {"KTST"};  // the station
        for (const bool with_style : {true, false})
            for (size_t i = 0; i < doc->contours.size(); ++i)
                if (doc == &plain ? with_style : (i % 2 == 0) == with_style) expected.push_back(doc->contours[i].id);
        EXPECT_EQ(names, expected) << (doc == &plain ? "plain" : "styled");
        EXPECT_EQ(std::count(vertices.begin() + 1, vertices.end(), size_t(3601)), std::ptrdiff_t(doc->contours.size()));
    }
}

// A KMZ whose KML is several of the chunks deflated apart: the archive is
// the same whether it goes into a file (sought back into for the entry's
// header), a string, or a stream that cannot seek (held, then copied out),
// and it unzips, checked whole and by its CRC, to the KML.
TEST_F(Outputs, AKmzOfManyChunksUnzipsToTheKmlWhereverItIsWritten) {
    const MapDocument doc = large_document();
    const std::string kml = rarovar::maps::kml_text(doc);
    ASSERT_GT(kml.size(), size_t(3) << 20) << "several chunks";
    const std::string in_string = rarovar::maps::kmz_bytes(doc);
    // A stream that only appends, as a pipe does.
    struct Appending : std::streambuf {
        std::string bytes;
        int_type overflow(int_type ch) override {
            if (!traits_type::eq_int_type(ch, traits_type::eof())) bytes += traits_type::to_char_type(ch);
            return traits_type::not_eof(ch);
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            bytes.append(s, size_t(n));
            return n;
        }
    } appending;
    std::ostream piped(&appending);
    rarovar::maps::write_kmz(doc, piped, true);  // told it seeks: it finds it cannot
    EXPECT_EQ(appending.bytes, in_string);
    MapOutputs o;
    o.kmz = path("c.kmz");
    std::ostringstream out;
    ASSERT_FALSE(rarovar::maps::write_map_outputs(doc, o, {}, out));
    ASSERT_EQ(read(path("c.kmz")), in_string);

    int error = 0;
    zip_t* z = zip_open(path("c.kmz").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(z, nullptr) << "libzip error " << error;
    ASSERT_EQ(zip_get_num_entries(z, 0), 1);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    EXPECT_EQ(st.size, kml.size());
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    EXPECT_LT(st.comp_size, kml.size() / 2);
    std::string unzipped(kml.size(), '\0');
    zip_file_t* f = zip_fopen_index(z, 0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zip_fread(f, unzipped.data(), unzipped.size()), zip_int64_t(kml.size()));
    char after;
    EXPECT_EQ(zip_fread(f, &after, 1), 0) << "the end, where the CRC is checked";
    zip_fclose(f);
    zip_close(z);
    EXPECT_TRUE(unzipped == kml);
}

// The first failed write ends the writer there: the rest of a large map
// is not walked into a file that cannot take it.
TEST_F(Outputs, AFailedWriteStopsTheWriter) {
    const test_support::ChildRun r = test_support::under_limit(RLIMIT_FSIZE, 1 << 18, [&] {
        rarovar::maps::FileSet files;
        std::string error;
        size_t pieces = 0;
        const std::string piece(1 << 16, 'x');
        const bool ok = files.stage_stream(
            path("big.txt"),
            [&](std::ostream& out) {
                for (; pieces < 10000; ++pieces) out << piece;  // 655 MB unless stopped
            },
            error);
        return std::pair(ok ? 0 : pieces < 16 ? 2 : 1, error + " after " + std::to_string(pieces) + " pieces");
    });
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("big.txt: cannot be written (File too large)"), std::string::npos) << r.err;
    EXPECT_TRUE(names().empty());
}

// GDAL reports a GeoPackage cut short by the limit on a file's size (or by
// a full disk) as a table it cannot find: the message names what ran out.
TEST_F(Outputs, AGeoPackageCutShortSaysWhatRanOut) {
    MapOutputs o;
    o.gpkg = path("c.gpkg");
    const test_support::ChildRun r = test_support::under_limit(RLIMIT_FSIZE, 40960, [&] {
        std::ostringstream out;
        const auto refused = rarovar::maps::write_map_outputs(small_document(), o, {}, out);
        return std::pair(refused ? 2 : 0, refused ? refused->message() : std::string());
    });
    const std::string& err = r.err;
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(
        err.find("--gpkg: " + path("c.gpkg") +
                 ": cannot be written (the file reached the limit on a file's size, 40960 bytes (ulimit -f); GDAL: "),
        std::string::npos)
        << err;
    EXPECT_TRUE(names().empty());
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
