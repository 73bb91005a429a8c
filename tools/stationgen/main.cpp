// stationgen: writes a synthetic file of FM stations.
//
//   stationgen COUNT [--seed N] [--directional SHARE] [--random-channels] [--out FILE]
//
// The stations go to FILE (standard output without --out). With
// --directional, that share of the stations has a directional pattern; the
// pattern files are written beside FILE, which --out must then name. With
// --random-channels the channels are drawn at random, not kept apart.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/stationgen/generate.h"

namespace {

int usage(const std::string& why) {
    std::cerr << "stationgen: " << why << "\n"
              << "usage: stationgen COUNT [--seed N] [--directional SHARE] [--random-channels] [--out FILE]\n";
    return 2;
}

bool write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
    out.close();
    if (!out) std::cerr << "stationgen: " << p.string() << ": cannot be written\n";
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    rarovar::stationgen::GenOptions o;
    std::string out_file;
    bool have_count = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        char* end = nullptr;
        if (a == "--seed" && has_value) {
            o.seed = std::strtoull(argv[++i], &end, 10);
            if (*end) return usage("--seed: not a whole number");
        } else if (a == "--directional" && has_value) {
            o.directional = std::strtod(argv[++i], &end);
            if (*end || !(o.directional >= 0.0 && o.directional <= 1.0)) return usage("--directional: not 0 to 1");
        } else if (a == "--random-channels") {
            o.allocate = false;
        } else if (a == "--out" && has_value) {
            out_file = argv[++i];
        } else if (!have_count && !a.empty() && a[0] != '-') {
            o.count = std::strtol(a.c_str(), &end, 10);
            if (*end || o.count < 0) return usage("COUNT: not a whole number");
            have_count = true;
        } else {
            return usage("unexpected argument '" + a + "'");
        }
    }
    if (!have_count) return usage("give the number of stations");
    if (o.directional > 0.0 && out_file.empty())
        return usage("--directional needs --out, to write the patterns beside");

    const auto stations = rarovar::stationgen::generate(o);
    const std::filesystem::path out(out_file);
    const std::string stem = out.stem().string() + "-pattern";
    const std::string text = rarovar::stationgen::stations_csv(stations, stem);
    if (out_file.empty()) {
        std::cout << text;
        return std::cout.flush() ? 0 : 2;
    }
    if (o.directional > 0.0)
        for (int k = 0; k < rarovar::stationgen::PATTERNS; ++k)
            if (!write(out.parent_path() / rarovar::stationgen::pattern_file_name(stem, k),
                       rarovar::stationgen::pattern_csv(k)))
                return 2;
    return write(out, text) ? 0 : 2;
}
