#pragma once
// Synthetic FM station files for tests and benchmarks: positions spread
// evenly over the contiguous United States, channels 221 to 300 kept apart
// as an allocation keeps them (where it can), a mix of
// classes by zone (A, B1 and B in the crowded north-east and southern
// California; A and the C classes elsewhere), and each station's ERP and
// HAAT within its class's maxima. The same seed gives the same file on
// every machine: the numbers come from std::mt19937_64, whose sequence the
// C++ standard fixes, through arithmetic of our own.
#include <cstdint>
#include <string>
#include <vector>

namespace rarovar::stationgen {

struct GenOptions {
    long count = 1000;
    std::uint64_t seed = 1;
    double directional = 0.0;  // the share of stations with a directional pattern, 0 to 1
    // Channels as an allocation would give them: each station takes a
    // channel that keeps it apart from its co-channel and first-adjacent
    // neighbours where one of a few tries does. Without, channels are
    // drawn at random and neighbours overlap as often as chance has it.
    bool allocate = true;
};

struct GenStation {
    std::string id;
    double lat_deg = 0.0;
    double lon_deg = 0.0;
    int channel = 0;
    std::string cls;
    double erp_kw = 0.0;
    double haat_m = 0.0;
    int pattern = -1;  // which of the PATTERNS, or -1 for none
};

// Directional stations share these patterns: a cardioid turned toward
// 0, 30, ..., 330 degrees.
inline constexpr int PATTERNS = 12;

std::vector<GenStation> generate(const GenOptions& options);

// The stations file: id,lat,lon,channel,class,erp_kw,haat_m and, when any
// station is directional, pattern, naming `pattern_stem` + "-NN.csv".
std::string stations_csv(const std::vector<GenStation>& stations, const std::string& pattern_stem);
// Pattern number k as a file of azimuth_deg,relative_field at 10 degrees.
std::string pattern_csv(int k);
std::string pattern_file_name(const std::string& pattern_stem, int k);

}  // namespace rarovar::stationgen
