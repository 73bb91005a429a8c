// The study on eight threads under ThreadSanitizer: the study, the contour
// and the engine libraries are built into this program with
// -fsanitize=thread, so that a data race between the threads that build
// contours and overlaps (or in the engine's tables they share) ends the
// run with a report. The answer must also be the one a single thread gives.
#include <cstdio>

#include "contour/inputs.h"
#include "study/rules.h"
#include "study/study.h"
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

}  // namespace

int main() {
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
