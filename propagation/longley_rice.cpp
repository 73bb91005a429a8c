// The second model: Longley-Rice point to point over the terrain under
// each path. Every point is its own path from the site, so a radial reads
// its profile once and each point takes the first part of it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "propagation/propagation.h"
#include "terrain/profile.h"

namespace rarovar::propagation {

namespace {

constexpr std::string_view MODEL_NAME = "Longley-Rice";
constexpr std::string_view REFUSED =
    "an input outside the terrain model's domain (an antenna below 0.5 m above the ground)";

// Trims the six decimals std::to_string writes, then a point left bare: 50 goes from "50.000000"
// to "50." to "50", and 99.5 stays "99.5". The point stops the trimming of zeros, so 50 cannot
// shrink to 5.
std::string percent(double p) {
    std::string s = std::to_string(p);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Both field methods turn a bearing into elevations with profile and the elevations into an answer
// with solve; distance_to searches the output of fields_along.
class LongleyRice final : public Model {
public:
    explicit LongleyRice(const LongleyRiceSettings& s)
        : s_(s),
          family_("time " + percent(s.parameters.time) + "%, locations " + percent(s.parameters.location) +
                  "%, situations " + percent(s.parameters.situation) + "%") {}

    Answer field_at(const Bearing& b, double distance_km) const override {
        Answer a;
        a.label = label(b.channel);
        // Written as a negation so that a NaN distance is refused along with zero and negative
        // ones.
        if (!(distance_km > 0.0) || !b.terrain) return refused(a, REFUSED);
        // Rounds up so that no spacing exceeds profile_step_m: 1 km at 30 m gives 33.3, so 34
        // intervals of 29.4 m. The 1e-9 keeps a quotient that rounding left just above a whole
        // number from gaining an interval.
        const double intervals = std::max(2.0, std::ceil(distance_km * 1000.0 / s_.profile_step_m - 1e-9));
        std::vector<double> z;
        const size_t missing = profile(b, distance_km, distance_km / intervals, z);
        if (missing < z.size()) return refused(a, NO_TERRAIN_ON_PATH);
        return solve(b, z, z.size(), distance_km * 1000.0 / intervals, a);
    }

    void fields_along(const Bearing& b, double step_km, std::span<Answer> out) const override {
        if (out.empty()) return;
        const double step_m = step_km * 1000.0;
        // Intervals per output step: 0.5 km at 30 m gives 17, so the first point uses posts 0 to
        // 17 and the second 0 to 34. A whole number per step puts each point exactly on a post.
        // Short steps make the spacing finer than field_at would choose for the same distance, so
        // the two can differ slightly.
        const size_t sub = size_t(std::max(2.0, std::ceil(step_m / s_.profile_step_m - 1e-9)));
        std::vector<double> z;
        size_t missing = 0;
        if (b.terrain && step_km > 0.0) missing = profile(b, step_km * double(out.size()), step_km / double(sub), z);
        for (size_t k = 0; k < out.size(); ++k) {
            Answer& a = out[k];
            a = Answer{};
            a.label = label(b.channel);
            const size_t last = (k + 1) * sub;
            if (!b.terrain || !(step_km > 0.0)) refused(a, REFUSED);
            else if (missing <= last || last >= z.size()) refused(a, NO_TERRAIN_ON_PATH);
            else solve(b, z, last + 1, step_m / double(sub), a);
        }
    }

    Answer distance_to(const Bearing& b, double field_dbu) const override {
        Answer a;
        a.label = label(b.channel);
        const size_t n = size_t(std::max(1.0, std::floor(s_.max_km / s_.search_step_km)));
        std::vector<Answer> along(n);
        fields_along(b, s_.search_step_km, along);
        double before = NAN;
        for (size_t k = 0; k < n; ++k) {
            // An unanswered point ends the search with its own refusal, since a crossing found
            // farther out could not be shown to be the first.
            if (!along[k].answered) return along[k];
            const double here = along[k].value;
            if (here < field_dbu) {
                const double d1 = s_.search_step_km * double(k + 1);
                // Before the first point, take the field as the first point's.
                const double f0 = k == 0 ? here : before;
                const double d0 = k == 0 ? d1 : d1 - s_.search_step_km;
                a = along[k];
                // Linear between the two points: for a level of 40, with 42 at 10 km and 38 at
                // 10.5 km, 10 + 0.5 * 2 / 4 = 10.25 km. When the first point is already below the
                // level, f0 equals here and the answer is that point's distance, with no division
                // by zero.
                a.value = f0 == here ? d0 : d0 + (d1 - d0) * (f0 - field_dbu) / (f0 - here);
                return a;
            }
            before = here;
        }
        // Never below the level within max_km.
        a.value = s_.max_km;
        a.answered = false;
        a.warnings.add({0, "the field stays above the level to the end of the search"});
        return a;
    }

    Label label(int) const override { return {MODEL_NAME, family_, ""}; }
    bool reads_terrain() const override { return true; }

private:
    static Answer& refused(Answer& a, std::string_view why) {
        a.answered = false;
        a.value = 0.0;
        a.warnings.add({-1, why});
        return a;
    }

    // The elevations every step_km to to_km into z; the index of the
    // first post with no terrain, z.size() when there is none.
    static size_t profile(const Bearing& b, double to_km, double step_km, std::vector<double>& z) {
        const std::vector<terrain::ProfilePoint> p = terrain::terrain_profile(
            *b.terrain, b.lat_deg, b.lon_deg, b.azimuth_deg, to_km, step_km, terrain::Missing::Skip);
        z.resize(p.size());
        size_t missing = p.size();
        for (size_t i = 0; i < p.size(); ++i) {
            if (!p[i].elevation_m && missing == p.size()) missing = i;
            // The 0.0 only keeps the indices aligned with the posts; callers compare their last
            // post with the returned index, so it does not reach the model.
            z[i] = p[i].elevation_m.value_or(0.0);
        }
        return missing;
    }

    // The model over the first `count` elevations of z.
    Answer& solve(const Bearing& b, const std::vector<double>& z, size_t count, double step_m, Answer& a) const {
        try {
            // z[0] is the ground under the site, so a radiation centre at 500 m over ground at 450
            // m goes in as an antenna height of 50 m.
            const itm::Result r = itm::point_to_point(std::span<const double>(z.data(), count), step_m,
                                                      b.rcamsl_m - z[0], s_.rx_height_m, s_.parameters);
            a.value = itm::field_dbu(b.erp_kw, r.loss_db, s_.parameters.frequency_mhz);
            a.answered = true;
            a.code = int(r.warnings);
            // The shift past bit 31 leaves 0, which ends the loop. Low bits are added first, so
            // they are the ones kept when Warnings is full; the code still holds every bit.
            for (uint32_t bit = 1; bit != 0; bit <<= 1)
                if (r.warnings & bit) a.warnings.add({int(bit), itm::warning_meaning(bit)});
        } catch (const itm::InputError&) {
            refused(a, REFUSED);
        }
        return a;
    }

    LongleyRiceSettings s_;
    // Labels view this string rather than copy it, so an answer's label is valid only while the
    // model lives.
    std::string family_;
};

}  // namespace

std::shared_ptr<const Model> longley_rice(const LongleyRiceSettings& settings) {
    return std::make_shared<LongleyRice>(settings);
}

}  // namespace rarovar::propagation
