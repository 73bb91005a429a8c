// The published figures through DELKOR and the F(50,90) function, and the
// reach of a station against its power and height in every band.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/delkor.h"
#include "engine/f5090.h"
#include "tools/curvegen/inputs.h"

using namespace rarovar;

namespace {

const curvegen::Inputs& inputs() {
    static const curvegen::Inputs in = curvegen::read_inputs(CURVE_INPUTS);
    return in;
}

// The engine's answer to a figure: the distance (or field) and the code.
struct Answer {
    float value;
    int16_t IERR;
};

Answer answer(const curvegen::Reference& r, int16_t CHANNEL) {
    const float ERP = static_cast<float>(r.erp), HAAT = static_cast<float>(r.haat);
    float FIELD = static_cast<float>(r.field);
    float DISTANCE = r.is_field ? static_cast<float>(r.distance) : 0.0f;
    const int16_t SWITCH = r.is_field ? 1 : 2;
    int16_t IERR = -1;
    if (r.curve == curvegen::CURVE_F90) {
        F5090(ERP, HAAT, CHANNEL, FIELD, DISTANCE, SWITCH, IERR);
    } else {
        DELKOR(ERP, HAAT, CHANNEL, FIELD, DISTANCE, SWITCH, static_cast<int16_t>(r.curve), IERR);
    }
    return {r.is_field ? FIELD : DISTANCE, IERR};
}

// Every published figure of the generator's inputs, through DELKOR or the
// F(50,90) function, lies within its tolerance; the FM figures give the
// same on TV channel 4, of the same band.
TEST(ReferencePoints, EveryPublishedFigureIsMetWithinItsTolerance) {
    int figures = 0;
    for (const curvegen::Reference& r : inputs().refs) {
        if (r.is_field) continue;
        ++figures;
        for (int16_t CHANNEL :
             {static_cast<int16_t>(r.channel), r.band() == 0 ? int16_t(4) : static_cast<int16_t>(r.channel)}) {
            const Answer a = answer(r, CHANNEL);
            // HAAT above 1600 m is limited (code 8) and still read from the curves.
            EXPECT_EQ(a.IERR, r.haat > 1600.0 ? 8 : 0) << r.note;
            EXPECT_NEAR(a.value, r.distance, r.tolerance())
                << r.note << ": " << r.erp << " kW " << r.haat << " m " << r.field << " dBu, channel " << CHANNEL;
        }
    }
    EXPECT_EQ(figures, 61);
}

TEST(ReferencePoints, FirstScreenShows60Point20Dbu) {
    const float ERP = 6.0f, HAAT = 100.0f;
    float FIELD = 0.0f, DISTANCE = 28.0f;
    int16_t IERR = -1;
    DELKOR(ERP, HAAT, 265, FIELD, DISTANCE, 1, 0, IERR);
    EXPECT_EQ(IERR, 0);
    EXPECT_GE(FIELD, 60.195f);
    EXPECT_LT(FIELD, 60.205f);
}

// The distance to a field as read from the curves, or a negative value when
// the engine answers from free space (code 1) or beyond the curves (code 2).
float reach(int16_t CHANNEL, int16_t CURVE, float ERP, float HAAT, float FIELD) {
    float DISTANCE = 0.0f;
    int16_t IERR = 0;
    DELKOR(ERP, HAAT, CHANNEL, FIELD, DISTANCE, 2, CURVE, IERR);
    return IERR == 1 || IERR == 2 ? -1.0f : DISTANCE;
}

const int16_t CHANNELS[] = {265, 10, 40};  // one per band
const float FIELDS[] = {80, 70, 60, 54, 48, 40, 34, 28, 20, 10};

float erp_step(int a) { return static_cast<float>(0.01 * std::pow(10.0, a / 10.0)); }  // 0.01 to 100 kW
float haat_step(int b, int n, double top = 1524.0) {
    return static_cast<float>(30.0 * std::pow(top / 30.0, double(b) / n));
}

// Follows the distances reached as one parameter steps on: each must not be
// shorter than the one before, and over three steps the second difference
// of log10(distance) stays small (a bend of the curves at one distance
// would show as a jump). A step with no answer from the curves starts over.
class SteadyGrowth {
public:
    void restart() { logd_.clear(); }
    void next(float d, const std::string& where) {
        logd_.push_back(std::log10(d));
        const size_t k = logd_.size() - 1;
        if (k >= 2) ++bends_checked_;
        if (k >= 1) {
            EXPECT_GE(logd_[k], logd_[k - 1]) << where;
        }
        if (k >= 2) {
            EXPECT_LT(std::fabs(logd_[k] - 2 * logd_[k - 1] + logd_[k - 2]), 0.05) << where;
        }
    }

    // How many steps had both checks (two steps before them in the run).
    int bends_checked() const { return bends_checked_; }

private:
    std::vector<double> logd_;
    int bends_checked_ = 0;
};

std::string where(int16_t CHANNEL, int16_t CURVE, float FIELD, float HAAT, float ERP) {
    std::ostringstream s;
    s << "channel " << CHANNEL << " curve " << CURVE << " " << FIELD << " dBu " << HAAT << " m " << ERP << " kW";
    return s.str();
}

// More power reaches farther, and the distance grows smoothly over steps of
// a tenth of a decade of ERP.
TEST(Reach, GrowsSteadilyWithPower) {
    for (int16_t CHANNEL : CHANNELS) {
        for (int16_t CURVE : {0, 1}) {
            for (float FIELD : FIELDS) {
                for (int b = 0; b <= 12; ++b) {
                    const float HAAT = haat_step(b, 12);
                    SteadyGrowth growth;
                    for (int a = 0; a <= 40; ++a) {
                        const float d = reach(CHANNEL, CURVE, erp_step(a), HAAT, FIELD);
                        if (d < 0) {
                            growth.restart();
                            continue;
                        }
                        growth.next(d, where(CHANNEL, CURVE, FIELD, HAAT, erp_step(a)));
                    }
                    // Every height and field is reached over some span of powers.
                    EXPECT_GT(growth.bends_checked(), 0) << "never reached: " << where(CHANNEL, CURVE, FIELD, HAAT, 0);
                }
            }
        }
    }
}

// More height reaches farther. Close to the station the printed rows of the
// tallest antennas are level or nearly so (the first row, and the high-VHF
// ten-mile row above 1219 m), and the engine's interpolation of such rows
// dips by a few metres of distance; so this holds from 10 km out up to
// 1219 m, and from 20 km out up to 1600 m.
TEST(Reach, GrowsSteadilyWithHeight) {
    for (int16_t CHANNEL : CHANNELS) {
        for (int16_t CURVE : {0, 1}) {
            for (float FIELD : FIELDS) {
                for (int a = 0; a <= 40; a += 4) {
                    SteadyGrowth growth;
                    for (int b = 0; b <= 48; ++b) {
                        const float HAAT = haat_step(b, 48, 1600.0);
                        const float d = reach(CHANNEL, CURVE, erp_step(a), HAAT, FIELD);
                        if (d < 10.0f || (HAAT > 1219.2f && d < 20.0f)) {
                            growth.restart();
                            continue;
                        }
                        growth.next(d, where(CHANNEL, CURVE, FIELD, HAAT, erp_step(a)));
                    }
                    // Only a strong field from a small station is never found
                    // 10 km out at any height; every other sweep is checked.
                    if (growth.bends_checked() == 0) {
                        EXPECT_TRUE(FIELD >= 70.0f && erp_step(a) < 1.0f)
                            << "never reached: " << where(CHANNEL, CURVE, FIELD, 0, erp_step(a));
                    }
                }
            }
        }
    }
}

// A field the curves reach close to their far end is found there: the
// distance search only looks past the last grid distance (to 301.5 and
// 515 km), so a continuation of the tables that turned upward there would
// turn such a field into "beyond the curves" with a distance of 0.
TEST(Reach, FoundOutToTheEndOfTheCurves) {
    for (int16_t CHANNEL : CHANNELS) {
        for (int16_t CURVE : {0, 1}) {
            const float last = CURVE == 0 ? 300.0f : 500.0f;
            for (int b = 0; b <= 12; b += 3) {
                const float HAAT = haat_step(b, 12, 1600.0);
                for (float d = last - 60.0f; d <= last; d += 7.5f) {
                    float FIELD = 0.0f, DISTANCE = d;
                    int16_t IERR = -1;
                    DELKOR(100.0f, HAAT, CHANNEL, FIELD, DISTANCE, 1, CURVE, IERR);
                    ASSERT_EQ(IERR, 0);
                    const float found = reach(CHANNEL, CURVE, 100.0f, HAAT, FIELD);
                    EXPECT_NEAR(found, d, 0.05f) << CHANNEL << " curve " << CURVE << " " << HAAT << " m " << d << " km";
                }
            }
        }
    }
}

}  // namespace
