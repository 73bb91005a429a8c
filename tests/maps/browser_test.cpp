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
      county: count('path.county'), station: count('path.station'), markup: count('.leaflet-tooltip b, #caption i'),
      layers: count('.leaflet-control-layers-overlays label'), text: document.body.innerText});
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

class Browser : public TempDir {};

TEST_F(Browser, ThePageDrawsItsLayersOfflineWithNoErrors) {
    const std::string chromium = chromium_on_path();
    if (chromium.empty()) GTEST_SKIP() << "chromium is not on PATH";

    // A station in north central Kansas: its contour crosses into Nebraska.
    const std::string name = "KT<b>ST</b> & \"Q\" <i>x</i>";
    const Run r = run({"--lat", "39.95", "--lon", "-98.5", "--channel", "250", "--field", "60", "--erp", "50",
                       "--haat", "150", "--radials", "72", "--name", name, "--html", path("page.html")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = read(path("page.html"));
    for (const char* outside : {"<script src", "<link", "<img", "url(images/", "url(http"})
        EXPECT_EQ(page.find(outside), std::string::npos) << "the page refers to a file or server: " << outside;

    // What the page itself says it draws.
    const size_t data_at = page.find("id=\"map-data\">");
    ASSERT_NE(data_at, std::string::npos);
    const size_t begin = page.find('>', data_at) + 1;
    const nlohmann::json data = nlohmann::json::parse(page.substr(begin, page.find("</script>", begin) - begin));
    const size_t states = data["states"].size(), counties = data["counties"].size();
    EXPECT_GT(states, 0u);
    EXPECT_GT(counties, 10u);

    std::string probed = page;
    probed.insert(probed.find("<head>") + 6, std::string("\n") + PROBE);
    write("probed.html", probed);

    const std::string profile = path("profile");
    std::filesystem::create_directory(profile);
    std::string command = "timeout 120 '" + chromium +
                          "' --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking "
                          "--disable-component-update --disable-sync --disable-extensions --mute-audio "
                          "--user-data-dir='" + profile +
                          "' --proxy-server=127.0.0.1:9 --host-resolver-rules='MAP * ~NOTFOUND' "
                          "--window-size=1000,800 --virtual-time-budget=10000 --enable-logging=stderr --v=0 ";
    if (geteuid() == 0) command += "--no-sandbox ";
    command += "--dump-dom 'file://" + path("probed.html") + "' 2>'" + path("chromium.log") + "'";
    const std::string dom = output_of(command);
    const size_t probe_at = dom.find("<pre id=\"probe\">");
    ASSERT_NE(probe_at, std::string::npos) << "the probe did not run; chromium said:\n" << read(path("chromium.log"));
    std::string found = dom.substr(probe_at + 16, dom.find("</pre>", probe_at) - probe_at - 16);
    // The DOM dump escapes the text as HTML.
    for (const auto& [entity, ch] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&amp;", "&"}})
        for (size_t at = found.find(entity); at != std::string::npos; at = found.find(entity, at + ch.size()))
            found.replace(at, entity.size(), ch);
    const nlohmann::json p = nlohmann::json::parse(found);

    EXPECT_EQ(p["errors"], nlohmann::json::array()) << p["errors"].dump();
    EXPECT_EQ(read(path("chromium.log")).find(":CONSOLE"), std::string::npos) << read(path("chromium.log"));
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

}  // namespace
