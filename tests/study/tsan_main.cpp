// The study on eight threads under ThreadSanitizer: the study, the contour
// and the engine libraries are built into this program with
// -fsanitize=thread, so that a data race between the threads that build
// contours and overlaps (or in the engine's tables they share) ends the
// run with a report. The answer must also be the one a single thread gives.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "contour/inputs.h"
#include "contour/radials.h"
#include "study/pool.h"
#include "study/rules.h"
#include "study/study.h"
#include "terrain/haat.h"
#include "tools/stationgen/generate.h"

namespace {

std::vector<rarovar::study::StudyStation> stations() {
    rarovar::stationgen::GenOptions g;
    g.count = 1500;
    g.seed = 5;
    g.allocate = false;  // channels at random: many overlaps
    g.directional = 0.3;
    std::vector<std::shared_ptr<const rarovar::contour::AzimuthTable>> patterns;
    for (int k = 0; k < rarovar::stationgen::PATTERNS; ++k)
        patterns.push_back(std::make_shared<const rarovar::contour::AzimuthTable>(
            rarovar::contour::parse_pattern_file(rarovar::stationgen::pattern_csv(k), "pattern")));
    std::vector<rarovar::study::StudyStation> out;
    for (const auto& s : rarovar::stationgen::generate(g)) {
        rarovar::study::StudyStation t;
        t.id = s.id;
        t.lat_deg = s.lat_deg;
        t.lon_deg = s.lon_deg;
        t.channel = s.channel;
        t.erp_kw = s.erp_kw;
        t.haat_m = s.haat_m;
        t.cls = *rarovar::study::class_index(s.cls);
        if (s.pattern >= 0) t.pattern = patterns[size_t(s.pattern)];
        out.push_back(std::move(t));
    }
    return out;
}

bool same(const rarovar::study::StudyResult& a, const rarovar::study::StudyResult& b) {
    if (a.rows.size() != b.rows.size() || a.pairs_considered != b.pairs_considered) return false;
    for (size_t i = 0; i < a.rows.size(); ++i) {
        const auto &x = a.rows[i], &y = b.rows[i];
        if (x.protected_station != y.protected_station || x.interfering_station != y.interfering_station ||
            x.overlap_km2 != y.overlap_km2 || x.deepest_km != y.deepest_km)
            return false;
    }
    return true;
}

// Each radial's HAAT from one terrain shared by eight threads, as
// rarovar study --terrain reads it: a tile rising to the east, first read
// by whichever thread needs it first.
bool terrain_on_threads() {
    std::string dir = (std::filesystem::temp_directory_path() / "study-tsan-XXXXXX").string();
    if (!mkdtemp(dir.data())) return false;
    std::string bytes;
    for (int row = 0; row < 1201; ++row)
        for (int col = 0; col < 1201; ++col) {
            const auto v = uint16_t(100 + col / 4);
            bytes.push_back(char(v >> 8));
            bytes.push_back(char(v & 0xff));
        }
    std::ofstream(dir + "/N40W091.hgt", std::ios::binary) << bytes;
    const auto model = rarovar::terrain::Terrain::open(dir);
    const auto azimuths = rarovar::terrain::radial_azimuths(72);
    const auto rule = rarovar::terrain::HaatRule::for_service(rarovar::terrain::Service::FM);
    std::vector<double> haat(64);
    rarovar::study::parallel_for(
        haat.size(), 8,
        [&](unsigned, size_t k) {
            const double lat = 40.3 + 0.4 * double(k % 8) / 8, lon = -90.7 + 0.4 * double(k / 8) / 8;
            haat[k] = rarovar::terrain::station_haat(*model, lat, lon, 500.0, rule, rarovar::terrain::Missing::Error,
                                                     azimuths)
                          .haat_m;
        },
        1);
    std::filesystem::remove_all(dir);
    // Farther east, higher ground: less height above it.
    return haat[0] > haat[63] && haat[63] > 0.0;
}

}  // namespace

int main() {
    if (!terrain_on_threads()) {
        std::printf("the HAAT from terrain on eight threads is wrong\n");
        return 1;
    }
    const auto s = stations();
    rarovar::study::StudyOptions options;
    options.all = true;
    options.keep_geometry = true;
    options.threads = 8;
    const auto many = rarovar::study::run_study(s, options);
    options.threads = 1;
    const auto one = rarovar::study::run_study(s, options);
    std::printf("%zu stations, %zu pairs considered, %zu overlaps\n", many.studied, many.pairs_considered,
                many.overlaps);
    if (many.overlaps == 0 || !same(many, one)) {
        std::printf("eight threads and one do not agree\n");
        return 1;
    }
    return 0;
}
