// The model against the answers of its authors' own implementation: their
// point-to-point and area cases, and 60 point-to-point cases at broadcast
// frequencies that carry the values on the way, so that a difference in the
// loss can be traced to the step that makes it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "itm/itm.h"

using namespace rarovar::itm;

namespace {

std::string reference(const std::string& name) { return std::string(ITM_REFERENCE_DIR) + "/" + name; }

std::vector<double> numbers(const std::string& line) {
    std::vector<double> out;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) out.push_back(std::stod(cell));
    return out;
}

// The rows of a CSV file with a header, as numbers.
std::vector<std::vector<double>> csv_rows(const std::string& name) {
    std::ifstream in(reference(name));
    EXPECT_TRUE(in) << name;
    std::string line;
    std::getline(in, line);
    std::vector<std::vector<double>> rows;
    while (std::getline(in, line))
        if (!line.empty()) rows.push_back(numbers(line));
    return rows;
}

Parameters parameters(double f_mhz, int pol, double epsilon, double sigma, double n0, int climate, int mdvar,
                      double time, double location, double situation) {
    Parameters p;
    p.frequency_mhz = f_mhz;
    p.polarization = static_cast<Polarization>(pol);
    p.epsilon = epsilon;
    p.sigma = sigma;
    p.n0 = n0;
    p.climate = static_cast<Climate>(climate);
    p.mdvar = mdvar;
    p.time = time;
    p.location = location;
    p.situation = situation;
    return p;
}

TEST(ItmReference, AuthorsPointToPointCasesTo001Db) {
    const auto cases = csv_rows("p2p.csv");
    std::ifstream profiles(reference("pfls.csv"));
    ASSERT_EQ(cases.size(), 5u);
    for (size_t k = 0; k < cases.size(); ++k) {
        std::string line;
        ASSERT_TRUE(std::getline(profiles, line)) << "profile " << k + 1;
        const auto pfl = numbers(line);
        ASSERT_EQ(pfl.size(), static_cast<size_t>(pfl[0]) + 3) << "profile " << k + 1;
        const std::vector<double> z(pfl.begin() + 2, pfl.end());
        const auto& c = cases[k];
        // h_tx, h_rx, epsilon, sigma, N_0, f, pol, climate, time, location, situation, mdvar, A
        const Result r = point_to_point(z, pfl[1], c[0], c[1],
                                        parameters(c[5], static_cast<int>(c[6]), c[2], c[3], c[4],
                                                   static_cast<int>(c[7]), static_cast<int>(c[11]), c[8], c[9], c[10]));
        EXPECT_NEAR(r.loss_db, c[12], 0.01) << "case " << k + 1;
    }
}

TEST(ItmReference, AuthorsAreaCasesTo01Db) {
    const auto cases = csv_rows("area.csv");
    ASSERT_EQ(cases.size(), 5u);
    for (size_t k = 0; k < cases.size(); ++k) {
        const auto& c = cases[k];
        // h_tx, h_rx, delta_h, mdvar, d, tx siting, rx siting, epsilon, sigma, N_0, f, pol, climate,
        // time, location, situation, A
        AreaPath path;
        path.h_tx_m = c[0];
        path.h_rx_m = c[1];
        path.delta_h_m = c[2];
        path.d_km = c[4];
        path.tx_siting = static_cast<Siting>(static_cast<int>(c[5]));
        path.rx_siting = static_cast<Siting>(static_cast<int>(c[6]));
        const Result r = area(path, parameters(c[10], static_cast<int>(c[11]), c[7], c[8], c[9],
                                               static_cast<int>(c[12]), static_cast<int>(c[3]), c[13], c[14], c[15]));
        EXPECT_NEAR(r.loss_db, c[16], 0.1) << "case " << k + 1;
    }
}

// Relative for lengths and heights, absolute for angles and decibels.
void expect_close(double got, double want, double tolerance, const char* what, int id) {
    EXPECT_NEAR(got, want, tolerance * std::max(1.0, std::abs(want))) << what << " in case " << id;
}

TEST(ItmReference, BroadcastCasesTo01DbWithTheirIntermediates) {
    std::ifstream in(reference("cases.jsonl"));
    ASSERT_TRUE(in);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        const auto c = nlohmann::json::parse(line);
        const int id = c["case"];
        const auto z = c["profile"].get<std::vector<double>>();
        ASSERT_EQ(z.size(), c["points"].get<size_t>()) << "case " << id;
        const Result r = point_to_point(z, c["step_m"], c["h_tx_m"], c["h_rx_m"],
                                        parameters(c["f_mhz"], c["pol"], c["epsilon"], c["sigma"], c["n0"],
                                                   c["climate"], c["mdvar"], c["time"], c["location"], c["situation"]));
        const auto& m = c["intermediate"];
        const Intermediate& i = r.intermediate;
        // The steps first, in the order they run, so that the first
        // failure names the step that differs.
        expect_close(i.d_m / 1000.0, m["d_km"], 1e-6, "path length", id);
        expect_close(i.n_s, m["n_s"], 1e-6, "N_s", id);
        expect_close(i.theta_hzn_rad[0], m["theta_hzn_tx_rad"], 1e-6, "tx horizon angle", id);
        expect_close(i.theta_hzn_rad[1], m["theta_hzn_rx_rad"], 1e-6, "rx horizon angle", id);
        expect_close(i.d_hzn_m[0], m["d_hzn_tx_m"], 1e-6, "tx horizon distance", id);
        expect_close(i.d_hzn_m[1], m["d_hzn_rx_m"], 1e-6, "rx horizon distance", id);
        expect_close(i.delta_h_m, m["delta_h_m"], 1e-5, "delta h", id);
        expect_close(i.h_e_m[0], m["h_e_tx_m"], 1e-5, "tx effective height", id);
        expect_close(i.h_e_m[1], m["h_e_rx_m"], 1e-5, "rx effective height", id);
        EXPECT_NEAR(i.a_ref_db, m["a_ref_db"].get<double>(), 0.05) << "reference attenuation in case " << id;
        EXPECT_NEAR(r.free_space_db, c["free_space_db"].get<double>(), 0.001) << "free space in case " << id;
        EXPECT_NEAR(r.loss_db, c["loss_db"].get<double>(), 0.1) << "loss in case " << id;
        EXPECT_EQ(static_cast<int>(r.mode), c["mode"].get<int>()) << "mode in case " << id;
        EXPECT_EQ(r.warnings, c["warnings"].get<uint32_t>()) << "warnings in case " << id;
        ++count;
    }
    EXPECT_EQ(count, 60);
}

// The model keeps nothing between calls: eight threads, each running the
// 60 cases from a different starting case, give what one thread gives, to
// the bit.
TEST(ItmReference, EightThreadsGiveWhatOneGives) {
    struct Case {
        std::vector<double> z;
        double step_m, h_tx_m, h_rx_m;
        Parameters p;
    };
    std::vector<Case> cases;
    std::ifstream in(reference("cases.jsonl"));
    for (std::string line; std::getline(in, line);) {
        const auto c = nlohmann::json::parse(line);
        cases.push_back({c["profile"].get<std::vector<double>>(), c["step_m"], c["h_tx_m"], c["h_rx_m"],
                         parameters(c["f_mhz"], c["pol"], c["epsilon"], c["sigma"], c["n0"], c["climate"], c["mdvar"],
                                    c["time"], c["location"], c["situation"])});
    }
    ASSERT_EQ(cases.size(), 60u);
    auto run = [&](const Case& c) { return point_to_point(c.z, c.step_m, c.h_tx_m, c.h_rx_m, c.p); };
    std::vector<Result> alone;
    for (const Case& c : cases) alone.push_back(run(c));
    constexpr size_t THREADS = 8;
    std::vector<std::vector<Result>> together(THREADS, std::vector<Result>(cases.size()));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < cases.size(); ++k) {
                const size_t i = (k + t * 7) % cases.size();
                together[t][i] = run(cases[i]);
            }
        });
    for (std::thread& t : threads) t.join();
    for (size_t t = 0; t < THREADS; ++t)
        for (size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(together[t][i].loss_db, alone[i].loss_db) << "thread " << t << ", case " << i + 1;
            EXPECT_EQ(together[t][i].warnings, alone[i].warnings) << "thread " << t << ", case " << i + 1;
        }
}

}  // namespace
