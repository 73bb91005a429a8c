#pragma once
// What the study's tests share: a fresh directory for their files, the
// command run in-process with its output caught, and stations placed at
// known distances.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../support/run_command.h"
#include "../support/temp_dir.h"
#include "engine/rarovar.h"
#include "study/study.h"

class StudyTest : public test_support::TempDir {
protected:
    using Run = test_support::CommandRun;
    static Run run(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), "study");
        return test_support::run_rarovar(std::move(args), input);
    }
};

// The distance to a field, as the engine gives it.
inline double engine_km(double erp_kw, double haat_m, int channel, rarovar::Curve curve, double dbu) {
    const rarovar::Answer a = rarovar::distance_to({erp_kw, haat_m, channel}, curve, dbu);
    EXPECT_TRUE(a.answered);
    return a.value;
}

// A station `km` due north of (lat, lon): on a meridian the radials at 0
// and 180 degrees point straight at each other.
inline std::pair<double, double> north_of(double lat, double lon, double km) {
    double lat2 = 0.0, lon2 = 0.0;
    GeographicLib::Geodesic::WGS84().Direct(lat, lon, 0.0, km * 1000.0, lat2, lon2);
    return {lat2, lon2};
}

inline rarovar::study::StudyStation station(std::string id, double lat, double lon, int channel, double erp_kw,
                                            double haat_m, int cls = 0) {
    rarovar::study::StudyStation s;
    s.id = std::move(id);
    s.lat_deg = lat;
    s.lon_deg = lon;
    s.channel = channel;
    s.erp_kw = erp_kw;
    s.haat_m = haat_m;
    s.cls = cls;
    return s;
}
