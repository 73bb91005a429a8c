// The web page in a real browser: Chromium, headless, loads the file with
// the network shut off, and a probe script put in front of the page writes
// what it finds into the DOM, which Chromium dumps. Skipped when Chromium
// is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "maps/map_document.h"
#include "maps/map_files.h"
#include "temp_dir.h"

namespace {

std::string chromium_on_path() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
            const std::string candidate = dirs.substr(start, end - start) + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return "";
}

// Records every error (uncaught, a resource that failed to load, a console
// error or warning) and, once the page has settled, the counts of drawn
// paths by class and the page's text.
const char* const PROBE = R"(<script>
window.__errors = [];
window.addEventListener('error', function (e) {
  __errors.push(String(e.message || (e.target && (e.target.src || e.target.href)) || 'an error'));
}, true);
['error', 'warn'].forEach(function (level) {
  var original = console[level];
  console[level] = function () { __errors.push(level + ': ' + Array.prototype.join.call(arguments, ' ')); original.apply(console, arguments); };
});
window.addEventListener('load', function () {
  setTimeout(function () {
    var count = function (s) { return document.querySelectorAll(s).length; };
    var r = document.createElement('pre');
    r.id = 'probe';
    r.textContent = JSON.stringify({errors: __errors, contour: count('path.contour'), state: count('path.state'),
      county: count('path.county'), station: count('path.station'), overlap: count('path.overlap'), place: count('path.place'),
      place_label: count('.leaflet-tooltip.place-label'), markup: count('.leaflet-tooltip b, #caption i'),
      layers: count('.leaflet-control-layers-overlays label'), text: document.body.innerText,
      caption: (function () {
        var c = document.getElementById('caption'), box = c.getBoundingClientRect();
        return {scroll: c.scrollHeight, client: c.clientHeight, top: box.top, bottom: box.bottom,
                map_bottom: document.getElementById('map').getBoundingClientRect().bottom, window: window.innerHeight};
      })()});
    document.body.appendChild(r);
  }, 1000);
});
</script>
)";

std::string output_of(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 65536> buf;
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    pclose(p);
    return out;
}

class Browser : public TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        chromium_ = chromium_on_path();
    }

    // The page's own data: what it says it draws.
    static nlohmann::json page_data(const std::string& page) {
        const size_t data_at = page.find("id=\"map-data\">");
        EXPECT_NE(data_at, std::string::npos);
        const size_t begin = page.find('>', data_at) + 1;
        return nlohmann::json::parse(page.substr(begin, page.find("</script>", begin) - begin));
    }

    // Loads `page` in Chromium with the probe (`script`, which writes its
    // findings as JSON into <pre id="probe">) in front of it; the probe's
    // findings, or null when it did not run.
    nlohmann::json probe(const std::string& page, const char* script = PROBE) {
        for (const char* outside : {"<script src", "<link", "<img", "url(images/", "url(http"})
            EXPECT_EQ(page.find(outside), std::string::npos) << "the page refers to a file or server: " << outside;
        std::string probed = page;
        probed.insert(probed.find("<head>") + 6, std::string("\n") + script);
        write("probed.html", probed);
        const std::string profile = path("profile");
        std::filesystem::remove_all(profile);
        std::filesystem::create_directory(profile);
        std::string command = "timeout 120 '" + chromium_ +
                              "' --headless --disable-gpu --disable-quic --no-first-run "
                              "--disable-background-networking --disable-component-update --disable-sync "
                              "--disable-extensions --mute-audio --user-data-dir='" +
                              profile +
                              "' --proxy-server=127.0.0.1:9 --host-resolver-rules='MAP * ~NOTFOUND' "
                              "--window-size=1000,800 --virtual-time-budget=10000 --enable-logging=stderr --v=0 ";
        if (geteuid() == 0) command += "--no-sandbox ";
        command += "--dump-dom 'file://" + path("probed.html") + "' 2>'" + path("chromium.log") + "'";
        const std::string dom = output_of(command);
        log_ = read(path("chromium.log"));
        const size_t probe_at = dom.find("<pre id=\"probe\">");
        if (probe_at == std::string::npos) return nullptr;
        std::string found = dom.substr(probe_at + 16, dom.find("</pre>", probe_at) - probe_at - 16);
        // The DOM dump escapes the text as HTML.
        for (const auto& [entity, ch] : std::vector<std::pair<std::string, std::string>>{
                 {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&amp;", "&"}})
            for (size_t at = found.find(entity); at != std::string::npos; at = found.find(entity, at + ch.size()))
                found.replace(at, entity.size(), ch);
        return nlohmann::json::parse(found);
    }

    std::string chromium_, log_;
};

TEST_F(Browser, ThePageDrawsItsLayersOfflineWithNoErrors) {
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not on PATH";

    // A station in north central Kansas: its contour crosses into Nebraska.
    const std::string name = "KT<b>ST</b> & \"Q\" <i>x</i>";
    const Run r = run({"--lat", "39.95", "--lon", "-98.5", "--channel", "250", "--field", "60", "--erp", "50", "--haat",
                       "150", "--radials", "72", "--name", name, "--html", path("page.html")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = read(path("page.html"));
    const nlohmann::json data = page_data(page);
    const size_t states = data["states"].size(), counties = data["counties"].size();
    EXPECT_GT(states, 0u);
    EXPECT_GT(counties, 10u);

    const nlohmann::json p = probe(page);
    ASSERT_FALSE(p.is_null()) << "the probe did not run; chromium said:\n" << log_;
    EXPECT_EQ(p["errors"], nlohmann::json::array()) << p["errors"].dump();
    EXPECT_EQ(log_.find(":CONSOLE"), std::string::npos) << log_;
    EXPECT_EQ(p["contour"], 1);
    EXPECT_EQ(p["state"], states);
    EXPECT_EQ(p["county"], counties);
    EXPECT_EQ(p["station"], 1);
    EXPECT_EQ(p["layers"], 4) << "contours, stations, state lines, county lines";
    EXPECT_EQ(p["markup"], 0) << "the name's markup is shown, not obeyed";
    const std::string text = p["text"];
    EXPECT_NE(text.find(name), std::string::npos) << text;
    EXPECT_NE(text.find("60 dBu F(50,50) contour"), std::string::npos) << text;
}

// A contour of four levels: the caption's lines all shown, below the map
// and on the screen, however many the legend needs.
TEST_F(Browser, TheCaptionGrowsToShowEveryLineOfTheLegend) {
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not on PATH";
    const Run r =
        run({"--lat",  "41-35N",         "--lon", "93-37W",  "--channel", "250",     "--erp", "6",       "--haat",
             "150",    "--level",        "70",    "--level", "60",        "--level", "54",    "--level", "40/50,10",
             "--html", path("page.html")});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json p = probe(read(path("page.html")));
    ASSERT_FALSE(p.is_null()) << "the probe did not run; chromium said:\n" << log_;
    EXPECT_EQ(p["errors"], nlohmann::json::array()) << p["errors"].dump();
    const nlohmann::json& c = p["caption"];
    EXPECT_GT(c["client"].get<double>(), 56) << "the legend takes more than the two lines of the smallest caption";
    EXPECT_LE(c["scroll"].get<double>(), c["client"].get<double>()) << c.dump();
    EXPECT_EQ(c["bottom"].get<double>(), c["window"].get<double>()) << c.dump();
    EXPECT_LE(c["map_bottom"].get<double>(), c["top"].get<double>()) << c.dump();
    EXPECT_GT(c["map_bottom"].get<double>(), c["window"].get<double>() / 2) << c.dump();
}

// A square area of `half` degrees either side of its centre.
rarovar::maps::Polygon square(double lon, double lat, double half) {
    return rarovar::maps::Polygon{{{{lon - half, lat - half},
                                    {lon + half, lat - half},
                                    {lon + half, lat + half},
                                    {lon - half, lat + half},
                                    {lon - half, lat - half}}}};
}

// A study's page: every station, contour and overlap drawn in its class,
// and the overlaps' layer in the control.
TEST_F(Browser, AStudyPageDrawsEveryStationContourAndOverlap) {
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not on PATH";
    using namespace rarovar::maps;
    MapDocument doc;
    doc.title = "Study";
    doc.centre = {-98.0, 39.0};
    for (int i = 0; i < 3; ++i) {
        const double lon = -98.3 + 0.3 * i;
        doc.stations.push_back({"S" + std::to_string(i), {lon, 39.0}, {{"channel", std::int64_t(250 + i)}}});
        doc.contours.push_back({"S" + std::to_string(i), "contour", {square(lon, 39.0, 0.2)}, {}});
    }
    doc.overlaps.push_back({"S0/S1", "overlap", {square(-98.15, 39.0, 0.05)}, {}});
    doc.overlaps.push_back({"S1/S2", "overlap", {square(-97.85, 39.0, 0.05)}, {}});
    const nlohmann::json p = probe(html_text(doc, ""));
    ASSERT_FALSE(p.is_null()) << "the probe did not run; chromium said:\n" << log_;
    EXPECT_EQ(p["errors"], nlohmann::json::array()) << p["errors"].dump();
    EXPECT_EQ(p["contour"], 3);
    EXPECT_EQ(log_.find(":CONSOLE"), std::string::npos) << log_;
    EXPECT_EQ(p["overlap"], 2);
    EXPECT_EQ(p["station"], 3);
    EXPECT_EQ(p["layers"], 5) << "contours, stations, state lines, county lines, overlaps";
}

// Places: a dot each, the named ones with their names beside them, a
// layer of their own, and no markup obeyed in a name.
TEST_F(Browser, ThePlacesAreDrawnAndTheChosenOnesNamed) {
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not on PATH";
    using namespace rarovar::maps;
    MapDocument doc;
    doc.title = "Places";
    doc.centre = {-98.0, 39.0};
    doc.stations.push_back({"S", doc.centre, {}});
    doc.contours.push_back(
        {"S", "contour", {Polygon{{{{-98.3, 38.7}, {-97.7, 38.7}, {-97.7, 39.3}, {-98.3, 39.3}, {-98.3, 38.7}}}}}, {}});
    doc.places = {{"<b>Big</b>", "KS", 50000, {-98.2, 39.2}},
                  {"Small", "KS", 2000, {-98.2, 39.2001}},
                  {"Other", "KS", 3000, {-97.8, 38.8}}};
    const nlohmann::json p = probe(html_text(doc, ""));
    ASSERT_FALSE(p.is_null()) << "the probe did not run; chromium said:\n" << log_;
    EXPECT_EQ(p["errors"], nlohmann::json::array()) << p["errors"].dump();
    EXPECT_EQ(p["place"], 3);
    EXPECT_EQ(p["place_label"], 2) << "Small sits under Big's name";
    EXPECT_EQ(p["layers"], 5) << "contours, stations, state lines, county lines, places";
    EXPECT_EQ(p["markup"], 0);
    const std::string text = p["text"];
    EXPECT_NE(text.find("<b>Big</b>"), std::string::npos) << text;
    EXPECT_NE(text.find("Other"), std::string::npos) << text;
}

// Drives the page as a reader would, once it has settled: the colour at
// the map's centre, the mouse moved there and clicked (the popup's text),
// then a layer turned off in the control and the mouse clicked again.
// Only what needs no further frame is looked at: under load, headless
// Chromium's frames do not keep pace with its virtual clock.
const char* const CLICK_PROBE = R"(<script>
window.__errors = [];
window.addEventListener('error', function (e) { __errors.push(String(e.message || 'an error')); }, true);
['error', 'warn'].forEach(function (level) {
  var original = console[level];
  console[level] = function () { __errors.push(level + ': ' + Array.prototype.join.call(arguments, ' ')); original.apply(console, arguments); };
});
window.addEventListener('load', function () {
  var found = {errors: __errors};
  var r = document.getElementById('map').getBoundingClientRect(), x = r.left + r.width / 2, y = r.top + r.height / 2;
  var canvas = function () { return document.querySelector('.leaflet-overlay-pane canvas'); };
  function colour() {
    // Copied to a canvas of one pixel, read once (a canvas read back
    // again and again makes Chromium warn).
    var c = canvas(), b = c.getBoundingClientRect(), one = document.createElement('canvas');
    one.width = one.height = 1;
    var g = one.getContext('2d');
    g.drawImage(c, Math.round((x - b.left) * c.width / b.width), Math.round((y - b.top) * c.height / b.height), 1, 1,
                0, 0, 1, 1);
    var p = g.getImageData(0, 0, 1, 1).data;
    return [p[0], p[1], p[2], p[3]];
  }
  function mouse(type) {
    canvas().dispatchEvent(new MouseEvent(type, {bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0}));
  }
  function done() {
    var out = document.createElement('pre');
    out.id = 'probe';
    out.textContent = JSON.stringify(found);
    document.body.appendChild(out);
  }
  setTimeout(function () {
    found.canvases = document.querySelectorAll('canvas').length;
    found.paths = document.querySelectorAll('path.contour, path.overlap').length;
    found.before = colour();
    mouse('mousemove');
    found.pointer = canvas().classList.contains('leaflet-interactive');
    ['mousedown', 'mouseup', 'click'].forEach(mouse);
    var popup = document.querySelector('.leaflet-popup-content');
    found.popup = popup ? popup.innerText : null;
    // With the overlaps turned off in the control, a click there opens
    // nothing (and closes the popup open).
    document.querySelectorAll('.leaflet-control-layers-overlays label').forEach(function (l) {
      if (l.innerText.trim() === 'Overlaps') l.querySelector('input').click();
    });
    ['mousedown', 'mouseup', 'click'].forEach(mouse);
    // A closed popup fades out for 200 ms.
    setTimeout(function () {
      found.popup_after = !!document.querySelector('.leaflet-popup-content');
      done();
    }, 500);
  }, 1000);
});
</script>
)";

// A study of hundreds of areas is drawn in bulk onto one canvas, and still
// answers the mouse as one polygon a layer would: the pointer over an area,
// a click opening the popup of the topmost one, the layer turned off in the
// control taking its areas off the map.
TEST_F(Browser, ManyAreasAreDrawnOnOneCanvasAndAnswerTheMouse) {
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not on PATH";
    using namespace rarovar::maps;
    MapDocument doc;
    doc.title = "Study";
    doc.centre = {-97.0, 39.0};
    // 20 by 16 stations, each in a square contour of its own; the box they
    // open on has its centre between four of them, where one overlap is.
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 16; ++j) {
            const double lon = -100.0 + 0.3 * i, lat = 37.0 + 0.3 * j;
            std::string id(1, 'S');
            id += std::to_string(i * 16 + j);
            doc.stations.push_back({id, {lon, lat}, {}});
            doc.contours.push_back({id, "contour", {square(lon, lat, 0.1)}, {}});
        }
    doc.overlaps.push_back({"S9/S10",
                            "the overlap in the middle",
                            {square(-100.0 + 0.3 * 9.5, 37.0 + 0.3 * 7.5, 0.1)},
                            {{"overlap_km2", 123.25}}});
    const nlohmann::json p = probe(html_text(doc, ""), CLICK_PROBE);
    ASSERT_FALSE(p.is_null()) << "the probe did not run; chromium said:\n" << log_;
    EXPECT_EQ(p["errors"], nlohmann::json::array()) << p["errors"].dump();
    EXPECT_EQ(log_.find(":CONSOLE"), std::string::npos) << log_;
    EXPECT_EQ(p["canvases"], 1);
    EXPECT_EQ(p["paths"], 0) << "no SVG path for an area";
    // The canvas at the centre: the overlap's fill, #c01010 a quarter
    // opaque.
    const int overlap[] = {192, 16, 16, 64};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(int(p["before"][k]), overlap[k], 2) << p["before"].dump();
    EXPECT_TRUE(p["pointer"]) << "the pointer over an area";
    ASSERT_TRUE(p["popup"].is_string()) << "no popup opened";
    const std::string popup = p["popup"];
    EXPECT_NE(popup.find("the overlap in the middle"), std::string::npos) << popup;
    EXPECT_NE(popup.find("123.25"), std::string::npos) << popup;
    EXPECT_FALSE(p["popup_after"]) << "the overlaps turned off still answer the mouse";
}

}  // namespace
