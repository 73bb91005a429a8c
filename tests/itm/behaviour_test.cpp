// The model on small synthetic profiles whose answer is known: free space
// on a short flat path, against the engine's free-space field; a ridge that
// turns a line-of-sight path into a diffraction path; and every input the
// model refuses, each with its own fault.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/rarovar.h"
#include "itm/itm.h"
#include "itm/steps.h"

using namespace rarovar::itm;

namespace {

std::vector<double> flat(int intervals, double elevation = 0.0) {
    return std::vector<double>(static_cast<size_t>(intervals) + 1, elevation);
}

// A V-shaped valley 200 m deep across `length_m`, the terminals on its rims;
// with a ridge, a 300 m crest three points wide stands at its bottom.
std::vector<double> valley(int intervals, double length_m, bool ridge) {
    std::vector<double> z(static_cast<size_t>(intervals) + 1);
    for (int i = 0; i <= intervals; ++i) {
        const double x = i * length_m / intervals;
        z[static_cast<size_t>(i)] = 200.0 * std::abs(x - length_m / 2) / (length_m / 2);
    }
    if (ridge) {
        const auto mid = static_cast<size_t>(intervals / 2);
        z[mid] = 300.0;
        z[mid - 1] = z[mid + 1] = 150.0;
    }
    return z;
}

TEST(ItmBehaviour, ShortFlatPathIsFreeSpaceAndMatchesTheEnginesFreeSpaceField) {
    // 1.2 km over flat ground from 100 m: inside the first Fresnel lobe,
    // the model adds nothing to free space. The engine, inside 1.5 km,
    // answers with its own free-space field.
    Parameters p;
    p.frequency_mhz = 97.9;  // FM channel 250
    const Result r = point_to_point(flat(12), 100.0, 100.0, 9.1, p);
    EXPECT_EQ(r.mode, Mode::LineOfSight);
    EXPECT_EQ(r.warnings, 0u);
    EXPECT_NEAR(r.free_space_db, 32.45 + 20.0 * std::log10(97.9 * 1.2), 1e-9);
    EXPECT_NEAR(r.loss_db, r.free_space_db, 0.01);

    const rarovar::Answer engine = rarovar::field_at({6.0, 100.0, 250}, rarovar::Curve::F50_50, 1.2);
    ASSERT_TRUE(engine.answered);
    ASSERT_EQ(engine.code, rarovar::Code::FREE_SPACE);
    // The two free-space constants, 106.92 and 107.2 + 2.15 + 30 - 32.45,
    // differ by 0.02 dB.
    EXPECT_NEAR(field_dbu(6.0, r.loss_db, 97.9), engine.value, 0.05);
}

TEST(ItmBehaviour, LowerAntennaOnTheSameFlatPathLosesMoreThanFreeSpace) {
    // The ground reflection takes over as the antennas come down: at 5 km,
    // 30 m gives more loss than 100 m, which gives more than 300 m (free
    // space).
    Parameters p;
    double previous = std::numeric_limits<double>::infinity();
    for (double h : {30.0, 100.0, 300.0}) {
        const Result r = point_to_point(flat(50), 100.0, h, 9.1, p);
        EXPECT_GE(r.loss_db, r.free_space_db - 0.01) << h;
        EXPECT_LT(r.loss_db, previous) << h;
        previous = r.loss_db;
    }
    EXPECT_NEAR(previous, point_to_point(flat(50), 100.0, 300.0, 9.1, p).free_space_db, 0.01);
}

TEST(ItmBehaviour, RidgeMovesTheModeFromLineOfSightToDiffraction) {
    Parameters p;
    const Result open = point_to_point(valley(300, 30000.0, false), 100.0, 10.0, 10.0, p);
    const Result blocked = point_to_point(valley(300, 30000.0, true), 100.0, 10.0, 10.0, p);
    EXPECT_EQ(open.mode, Mode::LineOfSight);
    EXPECT_EQ(blocked.mode, Mode::Diffraction);
    // The ridge is both horizons, halfway.
    EXPECT_DOUBLE_EQ(blocked.intermediate.d_hzn_m[0], 15000.0);
    EXPECT_DOUBLE_EQ(blocked.intermediate.d_hzn_m[1], 15000.0);
    EXPECT_GT(blocked.intermediate.theta_hzn_rad[0], 0.0);
    // Over the open valley the terminals stand high above the path's
    // mean line; behind the ridge only their own foreground counts.
    EXPECT_GT(open.intermediate.h_e_m[0], 100.0);
    EXPECT_DOUBLE_EQ(blocked.intermediate.h_e_m[0], 10.0);
    EXPECT_GT(blocked.loss_db, open.loss_db + 20.0);
}

TEST(ItmBehaviour, WarningsArePassedOnWithTheirNames) {
    // A 0.8 km path from a 2000 m mast: below 1 km, the mast above 1000 m,
    // and shorter than the height difference allows.
    Parameters p;
    p.time = 99.95;
    const Result r = point_to_point(flat(8), 100.0, 2000.0, 10.0, p);
    EXPECT_EQ(r.warnings, WarnTxHeight | WarnPathShortForHeights | WarnPathUnder1Km | WarnExtremeVariability);
    const std::vector<std::string_view> names = warning_names(r.warnings);
    EXPECT_EQ(names, (std::vector<std::string_view>{"tx_height", "path_short_for_heights", "path_under_1_km",
                                                    "extreme_variability"}));
    EXPECT_TRUE(warning_names(0).empty());
}

TEST(ItmBehaviour, EveryRefusedInputHasItsFault) {
    const std::vector<double> z = flat(10);
    struct Case {
        const char* name;
        InputFault fault;
        std::function<void(Parameters&, double& h_tx, double& h_rx)> change;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"frequency below 20 MHz", InputFault::Frequency,
         [](Parameters& p, double&, double&) { p.frequency_mhz = 19.9; }},
        {"frequency above 20 GHz", InputFault::Frequency,
         [](Parameters& p, double&, double&) { p.frequency_mhz = 20001; }},
        {"frequency not a number", InputFault::Frequency,
         [nan](Parameters& p, double&, double&) { p.frequency_mhz = nan; }},
        {"transmitter below 0.5 m", InputFault::TxHeight, [](Parameters&, double& t, double&) { t = 0.4; }},
        {"receiver above 3000 m", InputFault::RxHeight, [](Parameters&, double&, double& r) { r = 3000.5; }},
        {"climate 0", InputFault::Climate,
         [](Parameters& p, double&, double&) { p.climate = static_cast<Climate>(0); }},
        {"climate 8", InputFault::Climate,
         [](Parameters& p, double&, double&) { p.climate = static_cast<Climate>(8); }},
        {"refractivity 249", InputFault::Refractivity, [](Parameters& p, double&, double&) { p.n0 = 249; }},
        {"refractivity 401", InputFault::Refractivity, [](Parameters& p, double&, double&) { p.n0 = 401; }},
        {"polarization 2", InputFault::Polarization,
         [](Parameters& p, double&, double&) { p.polarization = static_cast<Polarization>(2); }},
        {"permittivity below 1", InputFault::Permittivity, [](Parameters& p, double&, double&) { p.epsilon = 0.9; }},
        {"conductivity 0", InputFault::Conductivity, [](Parameters& p, double&, double&) { p.sigma = 0; }},
        {"mdvar 4", InputFault::Mdvar, [](Parameters& p, double&, double&) { p.mdvar = 4; }},
        {"mdvar -1", InputFault::Mdvar, [](Parameters& p, double&, double&) { p.mdvar = -1; }},
        {"mdvar 34", InputFault::Mdvar, [](Parameters& p, double&, double&) { p.mdvar = 34; }},
        {"time 0", InputFault::TimePercent, [](Parameters& p, double&, double&) { p.time = 0; }},
        {"time 100", InputFault::TimePercent, [](Parameters& p, double&, double&) { p.time = 100; }},
        {"location 0", InputFault::LocationPercent, [](Parameters& p, double&, double&) { p.location = 0; }},
        {"situation 100", InputFault::SituationPercent, [](Parameters& p, double&, double&) { p.situation = 100; }},
        {"situation not a number", InputFault::SituationPercent,
         [nan](Parameters& p, double&, double&) { p.situation = nan; }},
    };
    for (const Case& c : cases) {
        Parameters p;
        double h_tx = 30;
        double h_rx = 10;
        c.change(p, h_tx, h_rx);
        for (int mode = 0; mode < 2; ++mode) {
            try {
                if (mode == 0) {
                    point_to_point(z, 100.0, h_tx, h_rx, p);
                } else {
                    AreaPath a;
                    a.h_tx_m = h_tx;
                    a.h_rx_m = h_rx;
                    area(a, p);
                }
                ADD_FAILURE() << c.name << " was accepted";
            } catch (const InputError& e) {
                EXPECT_EQ(e.fault(), c.fault) << c.name << ": " << e.what();
            }
        }
    }
    // The edges themselves are accepted.
    Parameters edges;
    edges.frequency_mhz = 20.0;
    edges.n0 = 400.0;
    edges.mdvar = 33;
    edges.epsilon = 1.0;
    EXPECT_NO_THROW(point_to_point(z, 100.0, 0.5, 3000.0, edges));
}

TEST(ItmBehaviour, RefusedProfilesAndAreaPaths) {
    const Parameters p;
    auto fault_of = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const InputError& e) {
            return static_cast<int>(e.fault());
        }
        return -1;
    };
    const std::vector<double> one_interval = flat(1);
    const std::vector<double> with_nan = {0.0, std::numeric_limits<double>::quiet_NaN(), 0.0};
    EXPECT_EQ(fault_of([&] { point_to_point(one_interval, 100, 10, 10, p); }),
              static_cast<int>(InputFault::ProfileIntervals));
    EXPECT_EQ(fault_of([&] { point_to_point({}, 100, 10, 10, p); }), static_cast<int>(InputFault::ProfileIntervals));
    EXPECT_EQ(fault_of([&] { point_to_point(flat(2), 0, 10, 10, p); }), static_cast<int>(InputFault::ProfileStep));
    EXPECT_EQ(fault_of([&] { point_to_point(flat(2), -1, 10, 10, p); }), static_cast<int>(InputFault::ProfileStep));
    EXPECT_EQ(fault_of([&] { point_to_point(with_nan, 100, 10, 10, p); }),
              static_cast<int>(InputFault::ProfileElevation));
    EXPECT_NO_THROW(point_to_point(flat(2), 600, 10, 10, p));

    auto area_fault = [&](const std::function<void(AreaPath&)>& change) {
        AreaPath a;
        change(a);
        return fault_of([&] { area(a, p); });
    };
    EXPECT_EQ(area_fault([](AreaPath& a) { a.d_km = 0; }), static_cast<int>(InputFault::Distance));
    EXPECT_EQ(area_fault([](AreaPath& a) { a.d_km = std::numeric_limits<double>::infinity(); }),
              static_cast<int>(InputFault::Distance));
    EXPECT_EQ(area_fault([](AreaPath& a) { a.delta_h_m = -1; }), static_cast<int>(InputFault::TerrainIrregularity));
    EXPECT_EQ(area_fault([](AreaPath& a) { a.tx_siting = static_cast<Siting>(3); }),
              static_cast<int>(InputFault::TxSiting));
    EXPECT_EQ(area_fault([](AreaPath& a) { a.rx_siting = static_cast<Siting>(-1); }),
              static_cast<int>(InputFault::RxSiting));
}

TEST(ItmSteps, TerrainStepsOnClosedForms) {
    using namespace rarovar::itm::detail;
    // The least-squares line through a line is that line.
    std::vector<double> ramp(21);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 5.0 + 2.0 * static_cast<double>(i);
    double z0 = 0;
    double zn = 0;
    zlsq1(ramp, 10.0, 0.0, 200.0, z0, zn);
    EXPECT_NEAR(z0, 5.0, 1e-12);
    EXPECT_NEAR(zn, 45.0, 1e-12);
    // Fitted on the middle only, the line still reaches both ends.
    zlsq1(ramp, 10.0, 50.0, 150.0, z0, zn);
    EXPECT_NEAR(z0, 5.0, 1e-12);
    EXPECT_NEAR(zn, 45.0, 1e-12);
    // A sloping plane has no irregularity; a profile shorter than two
    // intervals between the limits has none either.
    EXPECT_NEAR(dlthx(ramp, 10.0, 0.0, 200.0), 0.0, 1e-9);
    EXPECT_EQ(dlthx(ramp, 10.0, 0.0, 15.0), 0.0);
    // The order statistic from the top.
    std::vector<double> a = {3, 9, 1, 7, 5};
    EXPECT_EQ(qtile(a, 0), 9);
    EXPECT_EQ(qtile(a, 1), 7);
    EXPECT_EQ(qtile(a, 4), 1);
    // The normal's inverse, within its approximation's 4.5e-4.
    EXPECT_NEAR(qerfi(0.5), 0.0, 1e-8);
    EXPECT_NEAR(qerfi(0.1), 1.281552, 4.5e-4);
    EXPECT_NEAR(qerfi(0.9), -1.281552, 4.5e-4);
    EXPECT_NEAR(qerfi(0.01), 2.326348, 4.5e-4);
}

}  // namespace
