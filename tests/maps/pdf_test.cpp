// The printed exhibit as a reader of PDF sees it: the pages poppler counts
// and sizes, the text it extracts, and the first page rendered to an
// image showing the contour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

#include "../support/run_command.h"
#include "maps/outputs.h"
#include "maps/pdf.h"
#include "png_pixels.h"
#include "temp_dir.h"

// Under LeakSanitizer: fontconfig, pango and GLib keep their font
// caches and type system for the life of the process and free none of it
// at exit, which is theirs and not a leak of the PDF writer's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libharfbuzz.so\nleak:libcairo.so\nleak:librsvg-2.so\n";
}

namespace {

using rarovar::maps::MapDocument;
using rarovar::maps::Table;

// What a command printed on standard output.
std::string output_of(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The text of pages first to last, laid out as on the page.
std::string pdf_text(const std::string& pdf, int first, int last) {
    return output_of(std::string(PDFTOTEXT) + " -layout -f " + std::to_string(first) + " -l " + std::to_string(last) +
                     " " + quoted(pdf) + " -");
}

std::string pdf_info(const std::string& pdf) { return output_of(std::string(PDFINFO) + " " + quoted(pdf)); }

int page_count(const std::string& pdf) {
    std::smatch m;
    const std::string info = pdf_info(pdf);
    return std::regex_search(info, m, std::regex("Pages: +([0-9]+)")) ? std::stoi(m[1]) : -1;
}

// The RGBA pixels of page 1 at 100 dots an inch.
std::vector<uint8_t> first_page_pixels(const std::string& pdf, const std::string& stem, int& width, int& height) {
    if (std::system((std::string(PDFTOPPM) + " -png -r 100 -f 1 -l 1 -singlefile " + quoted(pdf) + " " +
                     quoted(stem))
                        .c_str()) != 0)
        return {};
    return png_pixels(stem + ".png", width, height);
}

class Pdf : public TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        ASSERT_STRNE(PDFTOTEXT, "") << "pdftotext (poppler-utils) is needed";
    }
    // 8 radials of HAAT and a pattern, 36 radials computed.
    Run contour(const std::vector<std::string>& more) {
        write("haat.csv", "azimuth_deg,haat_m\n0,150\n45,120\n90,90\n135,60\n180,80\n225,110\n270,140\n315,160\n");
        write("pattern.csv", "0,1\n60,1\n120,0.7\n180,0.4\n240,0.5\n300,0.8\n");
        std::vector<std::string> args = {"--lat",  "40.748444", "--lon",       "-73.985667",      "--channel",
                                         "250",    "--curve",   "50,50",       "--field",         "60",
                                         "--erp",  "6",         "--haat-file", path("haat.csv"),  "--pattern",
                                         path("pattern.csv"),   "--radials",   "36",              "--name",
                                         "KTST"};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }
};

TEST_F(Pdf, TheContourExhibitIsTheMapThenTheRadialTable) {
    const Run csv = contour({"--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const Run r = contour({"--pdf", path("k.pdf")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("azimuth_deg"), std::string::npos) << "the table is still printed";

    const std::string info = pdf_info(path("k.pdf"));
    EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           KTST 60 dBu F(50,50) contour"), std::string::npos) << info;
    ASSERT_EQ(page_count(path("k.pdf")), 2);

    // Page 1: the title block, the station's facts and the key.
    const std::string map = pdf_text(path("k.pdf"), 1, 1);
    for (const char* words : {"KTST 60 dBu F(50,50) contour", "Map; Radials (pages 2 to 2)",
                              "Station KTST, 40.748444", "Channel 250; ERP 6 kW, directional; HAAT 62.2 to 158.9 m by radial",
                              "county line", "page 1 of 2"})
        EXPECT_NE(map.find(words), std::string::npos) << words << " not in\n" << map;

    // Page 2: one row per radial, its numbers those of the command's own
    // table rounded as the exhibit shows them.
    const std::string table = pdf_text(path("k.pdf"), 2, 2);
    // The headings in two lines, the unit under the name.
    EXPECT_TRUE(std::regex_search(table, std::regex("azimuth +ERP +HAAT +60 dBu *\n *\\(deg\\) +\\(kW\\) +\\(m\\) +"
                                                    "F\\(50,50\\) \\(km\\)\n")))
        << table;
    std::istringstream rows(csv.out);
    std::string line;
    std::getline(rows, line);  // the header
    int checked = 0;
    while (std::getline(rows, line)) {
        double az, erp, haat, km;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf", &az, &erp, &haat, &km), 4) << line;
        char expected[160];
        std::snprintf(expected, sizeof expected, "\n *%g +%.3f +%.1f +%.1f\n", az, erp, haat, km);
        EXPECT_TRUE(std::regex_search(table, std::regex(expected))) << expected << " not in\n" << table;
        ++checked;
    }
    EXPECT_EQ(checked, 36);
    EXPECT_NE(table.find("page 2 of 2"), std::string::npos);

    // The first page shows the contour: its outline's blue and its tint.
    int w = 0, h = 0;
    const std::vector<uint8_t> px = first_page_pixels(path("k.pdf"), path("page"), w, h);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(w, 850);  // 8.5 in at 100 dpi
    long outline = 0, tint = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const int R = px[i], G = px[i + 1], B = px[i + 2];
        outline += R < 60 && G < 110 && B > 140;
        tint += R > 170 && R < 235 && B > R + 20 && B > 220;
    }
    EXPECT_GT(outline, 800);
    EXPECT_GT(tint, 20000);

    const Run a4 = contour({"--pdf", path("a4.pdf"), "--paper", "A4"});
    ASSERT_EQ(a4.status, 0) << a4.err;
    EXPECT_NE(pdf_info(path("a4.pdf")).find("595.28 x 841.89 pts (A4)"), std::string::npos);
}

// A document of one square contour and the tables given.
MapDocument document(std::vector<Table> tables) {
    MapDocument d;
    d.title = "Exhibit of KTST";
    d.centre = {-100.0, 40.0};
    d.legend = {"a line of the legend"};
    d.stations.push_back({"KTST", {-100.0, 40.0}, {}});
    rarovar::maps::Area a;
    a.id = "KTST";
    a.polygons.push_back({{{{-100.5, 39.6}, {-99.5, 39.6}, {-99.5, 40.4}, {-100.5, 40.4}, {-100.5, 39.6}}}});
    d.contours.push_back(a);
    d.tables = std::move(tables);
    return d;
}

// The PDF is drawn while the other files are written: it comes out as
// the PDF written alone, whatever else is written beside it.
TEST_F(Pdf, WrittenBesideOtherFilesItIsThePdfWrittenAlone) {
    ASSERT_EQ(contour({"--pdf", path("alone.pdf")}).status, 0);
    const Run r = contour({"--geojson", path("m.geojson"), "--svg", path("m.svg"), "--pdf", path("beside.pdf"),
                           "--kmz", path("m.kmz"), "--html", path("m.html")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each file carries the time it was made.
    const auto undated = [](std::string pdf) {
        return std::regex_replace(pdf, std::regex("/CreationDate \\(D:[0-9Z+'-]*\\)"), "");
    };
    const std::string alone = undated(read(path("alone.pdf")));
    EXPECT_GT(alone.size(), 1000u);
    EXPECT_EQ(undated(read(path("beside.pdf"))), alone);
    EXPECT_EQ(read(path("m.svg")).substr(0, 5), "<?xml");
}

TEST_F(Pdf, ALongTableRunsOnWithItsHeadingsAndAShortOneFollowsOnTheSamePage) {
    Table places{"Places", {{"place", false}, {"population", true}}, {}, {"Places of 1,000 or more."}};
    for (int i = 0; i < 100; ++i) places.rows.push_back({"Place " + std::to_string(i), std::to_string(1000 + i)});
    // A name far too long for its column is cut, not run over the next.
    places.rows[5][0] = "Llanfair" + std::string(300, 'x') + "END";
    // Letters beyond ASCII come out as the same letters.
    places.rows[7][0] = "Cañon City, Española";
    const Table summary{"Summary", {{"what", false}, {"count", true}}, {{"places", "100"}}, {}};
    const std::string bytes = rarovar::maps::pdf_bytes(document({places, summary}), rarovar::maps::Paper::Letter);
    write("t.pdf", bytes);
    ASSERT_EQ(bytes.substr(0, 5), "%PDF-");

    const int pages = page_count(path("t.pdf"));
    ASSERT_EQ(pages, 4);  // the map, then 46 rows a page
    const std::string all = pdf_text(path("t.pdf"), 1, pages);
    EXPECT_NE(all.find("Map; Places; Summary (pages 2 to " + std::to_string(pages) + ")"), std::string::npos);
    for (int p = 2; p <= pages; ++p) {
        const std::string page = pdf_text(path("t.pdf"), p, p);
        EXPECT_NE(page.find("Exhibit of KTST"), std::string::npos) << "running head of page " << p;
        EXPECT_NE(page.find("page " + std::to_string(p) + " of " + std::to_string(pages)), std::string::npos);
        EXPECT_NE(page.find(p == 2 ? "Places\n" : "Places (continued)"), std::string::npos) << page;
        EXPECT_NE(page.find("population"), std::string::npos) << "headings on page " << p;
    }
    for (int i : {0, 64, 99})
        EXPECT_TRUE(std::regex_search(all, std::regex("Place " + std::to_string(i) + " +" + std::to_string(1000 + i))))
            << i;
    EXPECT_NE(all.find("Llanfairxxx"), std::string::npos);
    EXPECT_EQ(all.find("xEND"), std::string::npos);
    EXPECT_NE(all.find("Cañon City, Española"), std::string::npos);
    const std::string last = pdf_text(path("t.pdf"), pages, pages);
    for (const char* words : {"Place 99", "Places of 1,000 or more.", "Summary", "places"})
        EXPECT_NE(last.find(words), std::string::npos) << words << " not on the last page:\n" << last;
}

// A title far wider than the page: the title block wraps it, each word
// whole and inside the block, over the line of what the exhibit holds.
TEST_F(Pdf, ALongTitleIsWrappedWithinTheTitleBlock) {
    MapDocument d = document({});
    d.title = "KWMW-FM Womens World Music Network of the Northern Plains and the Red River Valley, Moorhead-Fargo "
              "60 dBu F(50,50) contour";
    std::vector<std::string> title;
    std::istringstream split(d.title);
    for (std::string w; split >> w;) title.push_back(w);
    for (const auto& [paper, width] :
         {std::pair{rarovar::maps::Paper::Letter, 612.0}, std::pair{rarovar::maps::Paper::A4, 595.28}}) {
        write("long.pdf", rarovar::maps::pdf_bytes(d, paper));
        // The words of page 1 in the order they are drawn, with their boxes.
        struct Word {
            std::string text;
            double right, top;
        };
        std::vector<Word> words;
        const std::string boxes = output_of(std::string(PDFTOTEXT) + " -bbox -f 1 -l 1 " + quoted(path("long.pdf")) + " -");
        const std::regex word("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
        for (std::sregex_iterator it(boxes.begin(), boxes.end(), word), end; it != end; ++it)
            words.push_back({(*it)[3], std::stod((*it)[2]), std::stod((*it)[1])});
        ASSERT_GT(words.size(), title.size()) << boxes;
        std::set<double> lines;
        for (size_t i = 0; i < title.size(); ++i) {
            EXPECT_EQ(words[i].text, title[i]) << width;
            EXPECT_LE(words[i].right, width - 40.0) << words[i].text << " runs out of the block";
            lines.insert(words[i].top);
        }
        EXPECT_GE(lines.size(), 2u) << width;
        EXPECT_EQ(words[title.size()].text, "Map");
        EXPECT_GT(words[title.size()].top, *lines.rbegin()) << "what the exhibit holds, under the title";
    }
}

// Text is kerned as a text layout kerns it: the same letters take less
// room where more of their pairs are kerned.
TEST_F(Pdf, TextIsKernedByPairs) {
    const Table t{"Pairs", {{"letters", false}}, {{"AVAVAVAV"}, {"AAAAVVVV"}}, {}};
    write("k.pdf", rarovar::maps::pdf_bytes(document({t}), rarovar::maps::Paper::Letter));
    const std::string boxes = output_of(std::string(PDFTOTEXT) + " -bbox -f 2 -l 2 " + quoted(path("k.pdf")) + " -");
    const auto width = [&](const std::string& word) {
        std::smatch m;
        if (!std::regex_search(boxes, m, std::regex("xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>" + word + "<")))
            return -1.0;
        return std::stod(m[2]) - std::stod(m[1]);
    };
    const double kerned = width("AVAVAVAV"), once = width("AAAAVVVV");
    ASSERT_GT(kerned, 0.0) << boxes;
    ASSERT_GT(once, 0.0) << boxes;
    EXPECT_LT(kerned, once - 1.0);
}

// A radio and two ideographs, none of them in the font: each is drawn as
// the replacement character with an advance of its own, not over the next
// character.
TEST_F(Pdf, ACharacterTheFontLacksTakesARoomOfItsOwn) {
    const Table t{"Lacking", {{"text", false}}, {{"A\U0001F4FBB"}, {"C\u6771\u4EACD"}, {"AB"}}, {}};
    write("l.pdf", rarovar::maps::pdf_bytes(document({t}), rarovar::maps::Paper::Letter));
    const std::string boxes = output_of(std::string(PDFTOTEXT) + " -bbox -f 2 -l 2 " + quoted(path("l.pdf")) + " -");
    const auto width = [&](const std::string& word) {
        std::smatch m;
        if (!std::regex_search(boxes, m, std::regex("xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>" + word + "<")))
            return -1.0;
        return std::stod(m[2]) - std::stod(m[1]);
    };
    const double one = width("A\uFFFDB"), two = width("C\uFFFD\uFFFDD"), none = width("AB");
    ASSERT_GT(none, 0.0) << boxes;
    ASSERT_GT(one, 0.0) << boxes;
    ASSERT_GT(two, 0.0) << boxes;
    EXPECT_GT(one, none + 3.0);
    EXPECT_GT(two, one + 3.0);
}

TEST_F(Pdf, ThePaperIsCheckedWithTheOtherTargets) {
    struct Case {
        std::string pdf, svg, paper;
        const char* message;
    };
    const Case cases[] = {
        {"", "m.svg", "a4", "--paper: the paper is that of the PDF: give --pdf too"},
        {"m.pdf", "", "b5", "--paper: 'b5' is not a paper size (letter or a4)"},
        {"m.pdf", "m.pdf", "", "m.pdf is also the file of --svg"},
    };
    for (const Case& c : cases) {
        rarovar::maps::MapOutputs o;
        o.pdf = c.pdf.empty() ? "" : path(c.pdf);
        o.svg = c.svg.empty() ? "" : path(c.svg);
        o.paper = c.paper;
        std::ostringstream out;
        const auto refused = rarovar::maps::write_map_outputs(document({}), o, {}, out);
        ASSERT_TRUE(refused) << c.message;
        EXPECT_NE(refused->message().find(c.message), std::string::npos) << refused->message();
        EXPECT_TRUE(names().empty());
    }
}

TEST_F(Pdf, TheStudyExhibitListsTheOverlapsAndTheStationsInThem) {
    // P and Q 100 km apart on one channel overlap each other; FAR overlaps
    // nobody and is left out of the stations' table.
    const std::string stations = write("stations.csv",
                                       "id,lat,lon,channel,erp_kw,haat_m,class\n"
                                       "P,40,-90,250,6,100,A\nQ,40.9,-90,250,6,100,A\nFAR,30,-100,251,6,100,A\n");
    const test_support::CommandRun csv = test_support::run_rarovar({"study", stations, "--format", "csv"});
    ASSERT_EQ(csv.status, 1) << csv.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(csv.out, m, std::regex("\nP,Q,250,250,A,A,0,60,40,([0-9.]+),[0-9.]+,([0-9.]+),([0-9.]+)\n"))) << csv.out;

    const test_support::CommandRun r =
        test_support::run_rarovar({"study", stations, "--pdf", path("s.pdf"), "--paper", "a4"});
    ASSERT_EQ(r.status, 1) << r.err;
    const int pages = page_count(path("s.pdf"));
    ASSERT_EQ(pages, 2);
    const std::string first = pdf_text(path("s.pdf"), 1, 1);
    EXPECT_NE(first.find("Study of 3 stations: 2 overlaps"), std::string::npos) << first;
    const std::string tables = pdf_text(path("s.pdf"), 2, 2);
    EXPECT_TRUE(std::regex_search(tables, std::regex("\n *P +Q +0 +60 +40 +" + std::string(m[1]) + " +" +
                                                     std::string(m[2]) + " +" + std::string(m[3]) + "\n")))
        << tables;
    EXPECT_TRUE(std::regex_search(tables, std::regex("\n *Q +P +0 +60 +40 ")));
    EXPECT_NE(tables.find("Stations in the overlaps"), std::string::npos);
    EXPECT_TRUE(std::regex_search(tables, std::regex("\n *P +250 +A +6.000 +100.0 +40.000000 +-90.000000 +1 +1\n")))
        << tables;
    EXPECT_EQ(tables.find("FAR"), std::string::npos);

    // A study with no overlap says so.
    const std::string alone = write("alone.csv", "id,lat,lon,channel,erp_kw,haat_m,class\nP,40,-90,250,6,100,A\n");
    ASSERT_EQ(test_support::run_rarovar({"study", alone, "--pdf", path("a.pdf")}).status, 0);
    EXPECT_NE(pdf_text(path("a.pdf"), 2, 2).find("No interfering contour overlaps a protected contour."),
              std::string::npos);
}

}  // namespace
