// rarovar loss as the command line runs it, over profiles written by the
// test: the three formats, the field with --erp, the warnings on both
// streams, and each refusal naming its option or its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/run_command.h"
#include "../support/temp_dir.h"
#include "itm/itm.h"

namespace {

using test_support::run_rarovar;

// Each test starts from one ridge path held three ways: a CSV file, a file in the model's own
// form, and the elevations in memory. The tests run the command on a file through args(), and
// where they need an expected figure they call the library's point_to_point with the same inputs.
// The three copies must therefore agree exactly, and a change to the path or to the default
// options has to be made in the direct calls too.
class LossCommand : public test_support::TempDir {
protected:
    // 80 km over a 300 m ridge halfway, every 2 km; the same path in the
    // model's own form.
    void SetUp() override {
        // This override hides the base's set-up, which runs only because it is called here.
        TempDir::SetUp();
        std::string csv = "distance_km,elevation_m\n";
        // The header of the model's form is the number of intervals, then the step in metres: 40
        // steps of 2000 m are the CSV's 80 km, and 41 elevations follow.
        std::string model = "40,2000";
        for (int i = 0; i <= 40; ++i) {
            // A triangle four steps wide on each side: i = 20 gives 300 m, i = 19 gives 250 m, and
            // i = 16 or less gives the flat 100 m. Each height is a multiple of 50, so one decimal
            // in the CSV loses nothing against elevations_.
            const double z = 100.0 + 200.0 * std::max(0.0, 1.0 - std::abs(i - 20) / 4.0);
            elevations_.push_back(z);
            char row[64];
            std::snprintf(row, sizeof row, "%.1f,%.1f\n", i * 2.0, z);
            csv += row;
            model += ',';
            model += std::to_string(z);
        }
        csv_ = write("ridge.csv", csv);
        model_ = write("ridge.pfl", model + "\n");
    }
    // The command with `more` options; one of --freq, --tx-height and
    // --rx-height in `more` takes the place of the default.
    std::vector<std::string> args(const std::string& profile, std::vector<std::string> more = {}) const {
        std::vector<std::string> a = {"loss", "--profile", profile};
        // The search is for a whole element equal to the option's name, so an override has to be
        // passed as two strings; "--freq=10" would leave the default in as well.
        for (const auto& [option, value] : {std::pair{"--freq", "98.1"}, {"--tx-height", "150"}, {"--rx-height", "9.1"}})
            if (std::find(more.begin(), more.end(), option) == more.end()) a.insert(a.end(), {option, value});
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    // Filled afresh for each test, since GoogleTest builds a new fixture object every time.
    std::vector<double> elevations_;
    std::string csv_, model_;
};

TEST_F(LossCommand, JsonIsTheModelsAnswerWithTheFieldForAnErp) {
    const auto run = run_rarovar(args(csv_, {"--erp", "3", "--format", "json", "--climate", "6", "--time", "90"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // Only what the command line sets is set here; the rest stays at the defaults of Parameters,
    // so the comparison also holds the command to those defaults.
    rarovar::itm::Parameters p;
    p.frequency_mhz = 98.1;
    p.climate = rarovar::itm::Climate::MaritimeTemperateOverLand;
    p.time = 90;
    const auto r = rarovar::itm::point_to_point(elevations_, 2000.0, 150.0, 9.1, p);
    const auto j = nlohmann::json::parse(run.out);
    // Half a unit in the third decimal, which leaves room for figures rounded to three places.
    EXPECT_NEAR(j["loss_db"].get<double>(), r.loss_db, 0.0005);
    EXPECT_NEAR(j["free_space_db"].get<double>(), r.free_space_db, 0.0005);
    EXPECT_EQ(j["mode"], "diffraction");
    EXPECT_EQ(j["warnings"], nlohmann::json::array());
    // E = ERP(dBW) + 2.15 - L_b + 20 log10 f + 107.2
    EXPECT_NEAR(j["field_dbu"].get<double>(), 10 * std::log10(3000.0) + 2.15 - r.loss_db + 20 * std::log10(98.1) + 107.2,
                0.0005);
    EXPECT_NEAR(j["intermediate"]["d_km"].get<double>(), 80.0, 1e-9);
    // The model's own form of the same path gives the same answer.
    const auto model = run_rarovar(args(model_, {"--erp", "3", "--format", "json", "--climate", "6", "--time", "90"}));
    // The whole output is compared, so nothing in it may depend on the profile's name or format.
    EXPECT_EQ(model.out, run.out);
}

TEST_F(LossCommand, CsvAndTextWithTheWarningsOnBothStreams) {
    // 0.5 km: below the model's 1 km.
    const std::string short_path = write("short.csv", "distance_km,elevation_m\n0,100\n0.25,100\n0.5,100\n");
    const auto csv = run_rarovar(args(short_path, {"--format", "csv", "--polarization", "vertical"}));
    ASSERT_EQ(csv.status, 0) << csv.err;
    // Three points 0.25 km apart make the 250 m step.
    const auto r = rarovar::itm::point_to_point(std::vector<double>{100, 100, 100}, 250.0, 150.0, 9.1, [] {
        rarovar::itm::Parameters p;
        p.frequency_mhz = 98.1;
        p.polarization = rarovar::itm::Polarization::Vertical;
        return p;
    }());
    char row[128];
    // Both warnings share one cell, joined by a semicolon, in the order in which stderr lists
    // them.
    std::snprintf(row, sizeof row, "%.2f,%.2f,line_of_sight,path_short_for_heights;path_under_1_km\n", r.loss_db,
                  r.free_space_db);
    EXPECT_EQ(csv.out, std::string("loss_db,free_space_db,mode,warnings\n") + row);
    EXPECT_EQ(csv.err,
              "rarovar loss: warning: path_short_for_heights: the path is short for the difference of the antenna "
              "heights\n"
              "rarovar loss: warning: path_under_1_km: the path is shorter than 1 km, below the model's range\n");

    // The ridge path raises no warning, so stderr must be empty while the text still says "none".
    const auto text = run_rarovar(args(csv_, {"--erp", "3"}));
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    EXPECT_NE(text.out.find("mode                     diffraction\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("field at the receiver    "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("warnings                 none\n"), std::string::npos) << text.out;
}

TEST_F(LossCommand, RefusalsNameTheOptionOrTheLine) {
    struct Case {
        std::vector<std::string> more;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--freq", "10"}, "rarovar loss: --freq: frequency 10 MHz is outside 20 to 20000 MHz\n"},
        {{"--tx-height", "0.2"}, "rarovar loss: --tx-height: transmitter height 0.2 m is outside 0.5 to 3000 m\n"},
        {{"--climate", "8"}, "rarovar loss: --climate: 8 is not a whole number 1 to 7\n"},
        {{"--climate", "5.5"}, "rarovar loss: --climate: 5.5 is not a whole number 1 to 7\n"},
        {{"--climate", ""}, "rarovar loss: --climate: no value given\n"},
        {{"--mdvar", "34"}, "rarovar loss: --mdvar: 34 is not a whole number 0 to 33\n"},
        // Inside the declared range, a mode the model has no meaning for.
        {{"--mdvar", "4"}, "rarovar loss: --mdvar: mode of variability 4 is not 0 to 3, plus 10, 20 or 30\n"},
        {{"--n0", "200"}, "rarovar loss: --n0: surface refractivity 200 N-units is outside 250 to 400\n"},
        {{"--sigma", "0"}, "rarovar loss: --sigma: conductivity 0 S/m is not above 0\n"},
        {{"--epsilon", "0.5"}, "rarovar loss: --epsilon: relative permittivity 0.5 is below 1\n"},
        {{"--location", "100"}, "rarovar loss: --location: location 100 % is not strictly between 0 and 100\n"},
        {{"--time", "x"}, "rarovar loss: --time: not a finite number: 'x'\n"},
        {{"--erp", "0"}, "rarovar loss: --erp: the ERP must be greater than 0 kW\n"},
    };
    for (const Case& c : cases) {
        // The profile is good in every case, so the option under test is the only thing to refuse.
        const auto run = run_rarovar(args(csv_, c.more));
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message);
    }
    const std::string uneven = write("uneven.csv", "distance_km,elevation_m\n0,1\n0.1,1\n0.25,1\n0.3,1\n");
    auto run = run_rarovar(args(uneven));
    EXPECT_EQ(run.status, 2);
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(run.err.rfind("rarovar loss: " + uneven + ":4: distance 0.2500 km is out of step", 0), 0u) << run.err;
    // One interval of 100 m with its two elevations: consistent in itself, but too short for the
    // model.
    const std::string one = write("one.pfl", "1,100,5,6\n");
    run = run_rarovar(args(one));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "rarovar loss: --profile: profile has 1 intervals, fewer than the 2 the model needs\n");
    // Written out in full because args() would supply --freq.
    run = run_rarovar({"loss", "--profile", csv_, "--tx-height", "150", "--rx-height", "9.1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "rarovar loss: --freq: give the frequency, MHz\n");
    run = run_rarovar(args(path("missing.csv")));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("missing.csv"), std::string::npos) << run.err;
}

}  // namespace
