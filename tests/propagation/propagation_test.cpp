// The seam: the curves behind it answer exactly as the library does, every
// answer carries its label and its warning, and the curve names written in
// one place are the ones the options read.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "cli/options.h"
#include "propagation/propagation.h"

namespace {

using rarovar::Curve;
namespace propagation = rarovar::propagation;

// The position and azimuth are arbitrary: the library's Station takes only power, height and
// channel, so the curves' answers cannot depend on them.
propagation::Bearing bearing(double erp_kw, double haat_m, int channel) {
    propagation::Bearing b;
    b.lat_deg = 40.0;
    b.lon_deg = -75.0;
    b.azimuth_deg = 123.0;
    b.erp_kw = erp_kw;
    b.haat_m = haat_m;
    b.channel = channel;
    return b;
}

// The values are compared bit by bit, which is stricter than == in telling 0.0 from -0.0, and lets
// a NaN match the same NaN, where == would fail. Code::CURVES is the one code that must come
// without a warning; any other must bring exactly one, whose text is the library's message.
void expect_same(const propagation::Answer& seam, const rarovar::Answer& engine, const std::string& what) {
    EXPECT_EQ(std::bit_cast<uint64_t>(seam.value), std::bit_cast<uint64_t>(engine.value)) << what;
    EXPECT_EQ(seam.answered, engine.answered) << what;
    EXPECT_EQ(seam.code, rarovar::code_number(engine.code)) << what;
    EXPECT_EQ(seam.warnings.text(), rarovar::message(engine.code)) << what;
    EXPECT_EQ(seam.warnings.size(), engine.code == rarovar::Code::CURVES ? 0u : 1u) << what;
}

// Stations and inputs that reach every code the curves give: plain answers,
// free space, beyond the curves, a raised and a lowered HAAT, refusals.
TEST(Propagation, CurvesAnswerAsTheLibraryDoes) {
    // The channels 265, 15, 9 and 3 cover FM, UHF, high VHF and low VHF. The last three stations
    // have zero power, a channel between the television and FM ranges, and a power that is not a
    // number.
    const struct {
        double erp_kw, haat_m;
        int channel;
    } stations[] = {{6.0, 100.0, 265},  {1000.0, 300.0, 15}, {25.0, 450.0, 9},  {6.0, 10.0, 3},
                    {6.0, 2000.0, 265}, {0.0, 100.0, 265},   {6.0, 100.0, 100}, {NAN, 100.0, 265}};
    // Zero and the very large values at the end go through the same comparison as the rest: a
    // refusal has to match the library's in value, code and warning too.
    const double distances_km[] = {0.5, 1.5, 28.0, 120.0, 350.0, 499.0, 0.0, 1000.0};
    const double fields_dbu[] = {120.0, 60.0, 41.5, 20.0, -60.0, 2000.0};
    // Each family is tried with 8 stations, each at 8 distances and 6 fields, which makes 112
    // answers per family.
    for (const Curve curve : propagation::curve_families()) {
        const std::shared_ptr<const propagation::Model> model = propagation::curves(curve);
        ASSERT_FALSE(model->reads_terrain());
        for (const auto& s : stations) {
            const propagation::Bearing b = bearing(s.erp_kw, s.haat_m, s.channel);
            // The same three numbers as in the bearing, in the order power, height, channel; the
            // two must be kept alike, or the comparison means nothing.
            const rarovar::Station station{s.erp_kw, s.haat_m, s.channel};
            const std::string what = std::string(propagation::curve_name(curve)) + " " + std::to_string(s.erp_kw) +
                                     " kW " + std::to_string(s.haat_m) + " m ch " + std::to_string(s.channel);
            for (double d : distances_km)
                expect_same(model->field_at(b, d), rarovar::field_at(station, curve, d),
                            what + " at " + std::to_string(d) + " km");
            for (double f : fields_dbu)
                expect_same(model->distance_to(b, f), rarovar::distance_to(station, curve, f),
                            what + " to " + std::to_string(f) + " dBu");
        }
    }
}

// The channels sit on both sides of each band's edge: 6 and 7, 13 and 14, 83 and 84. FM channels
// share the low VHF label. Channel 84 belongs to no band, yet its label still names the model and
// the family.
TEST(Propagation, AnswersCarryTheFamilyAndTheBand) {
    const struct {
        Curve curve;
        int channel;
        const char* family;
        const char* band;
    } cases[] = {
        {Curve::F50_50, 200, "F(50,50)", "low VHF and FM"},
        {Curve::F50_10, 300, "F(50,10)", "low VHF and FM"},
        {Curve::F50_90, 2, "F(50,90)", "low VHF and FM"},
        {Curve::F50_50, 6, "F(50,50)", "low VHF and FM"},
        {Curve::F50_50, 7, "F(50,50)", "high VHF"},
        {Curve::F50_10, 13, "F(50,10)", "high VHF"},
        {Curve::F50_50, 14, "F(50,50)", "UHF"},
        {Curve::F50_90, 83, "F(50,90)", "UHF"},
        {Curve::F50_50, 84, "F(50,50)", ""},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<const propagation::Model> model = propagation::curves(c.curve);
        const propagation::Answer a = model->distance_to(bearing(6.0, 100.0, c.channel), 60.0);
        // The label inside an answer and the one the model gives for the channel alone must agree,
        // so both go through the same checks.
        for (const propagation::Label& label : {a.label, model->label(c.channel)}) {
            EXPECT_EQ(label.model, "curves") << c.channel;
            EXPECT_EQ(label.family, c.family) << c.channel;
            EXPECT_EQ(label.band, c.band) << c.channel;
        }
    }
}

// The options read each family by the one name it has, in the forms users
// write it, and print it back the same.
TEST(Propagation, TheOptionsReadTheFamiliesByTheirOneName) {
    // The F and its parentheses may be left out, the letter may be small, a slash may stand for
    // the comma, and spaces around the text are ignored.
    const struct {
        const char* text;
        Curve curve;
    } cases[] = {
        {"50,50", Curve::F50_50}, {"50/10", Curve::F50_10}, {" f(50,90) ", Curve::F50_90}, {"F(50/10)", Curve::F50_10}};
    for (const auto& c : cases) EXPECT_EQ(rarovar::cli::curve_value("--curve", c.text), c.curve) << c.text;
    // The options' name is the bare pair, such as 50,50, and the propagation name is the same pair
    // inside F( ), so a family added to curve_families() needs both.
    for (const Curve curve : propagation::curve_families())
        EXPECT_EQ("F(" + std::string(rarovar::cli::curve_name(curve)) + ")", propagation::curve_name(curve));
    // The text has the right form but names no family, so it must be refused rather than matched
    // to a near one.
    EXPECT_THROW(rarovar::cli::curve_value("--curve", "50,20"), rarovar::cli::UsageError);
}

}  // namespace
