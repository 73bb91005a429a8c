/*
 * Holds what the models share: the joining of warnings into one text, a default radial that asks
 * field_at point by point, and the names of curve families and bands.
 */
#include "propagation/propagation.h"

#include "engine/limits.h"

namespace rarovar::propagation {

std::string Warnings::text() const {
    std::string s;
    for (const Warning& w : *this) {
        if (!s.empty()) s += "; ";
        s += w.text;
    }
    return s;
}

void Model::fields_along(const Bearing& bearing, double step_km, std::span<Answer> out) const {
    // The first element is one step out, not at the site: a step of 0.5 km asks at 0.5, 1.0, 1.5
    // km.
    for (size_t k = 0; k < out.size(); ++k) out[k] = field_at(bearing, step_km * double(k + 1));
}

std::string_view curve_name(rarovar::Curve curve) {
    switch (curve) {
    case rarovar::Curve::F50_50: return "F(50,50)";
    case rarovar::Curve::F50_10: return "F(50,10)";
    case rarovar::Curve::F50_90: return "F(50,90)";
    }
    return "?";
}

std::span<const rarovar::Curve> curve_families() {
    static constexpr rarovar::Curve ALL[] = {rarovar::Curve::F50_50, rarovar::Curve::F50_10, rarovar::Curve::F50_90};
    return ALL;
}

std::string_view band_name(int channel) {
    // Checked first so that band_of_channel is asked only about real channels.
    if (!rarovar::valid_channel(channel)) return "";
    switch (rarovar::band_of_channel(channel)) {
    case rarovar::Band::LOW_VHF_FM: return "low VHF and FM";
    case rarovar::Band::HIGH_VHF: return "high VHF";
    case rarovar::Band::UHF: return "UHF";
    }
    return "";
}

}  // namespace rarovar::propagation
