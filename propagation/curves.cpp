// The first model: the engine's curves, read with the HAAT along the
// azimuth. Each answer is the library's own, with its code as the warning.
#include "propagation/propagation.h"

namespace rarovar::propagation {

namespace {

class Curves final : public Model {
public:
    explicit Curves(rarovar::Curve curve) : curve_(curve) {}

    Answer field_at(const Bearing& b, double distance_km) const override {
        return answer(b.channel, rarovar::field_at(station(b), curve_, distance_km));
    }
    Answer distance_to(const Bearing& b, double field_dbu) const override {
        return answer(b.channel, rarovar::distance_to(station(b), curve_, field_dbu));
    }
    Label label(int channel) const override { return {"curves", curve_name(curve_), band_name(channel)}; }
    bool reads_terrain() const override { return false; }

private:
    static rarovar::Station station(const Bearing& b) { return {b.erp_kw, b.haat_m, b.channel}; }

    Answer answer(int channel, const rarovar::Answer& a) const {
        Answer out;
        out.value = a.value;
        out.answered = a.answered;
        out.code = rarovar::code_number(a.code);
        out.label = label(channel);
        const std::string_view m = rarovar::message(a.code);
        if (!m.empty()) out.warnings.add({out.code, m});
        return out;
    }

    rarovar::Curve curve_;
};

}  // namespace

std::shared_ptr<const Model> curves(rarovar::Curve curve) {
    static const std::shared_ptr<const Model> MODELS[] = {std::make_shared<Curves>(rarovar::Curve::F50_50),
                                                          std::make_shared<Curves>(rarovar::Curve::F50_10),
                                                          std::make_shared<Curves>(rarovar::Curve::F50_90)};
    switch (curve) {
    case rarovar::Curve::F50_50: return MODELS[0];
    case rarovar::Curve::F50_10: return MODELS[1];
    case rarovar::Curve::F50_90: return MODELS[2];
    }
    // A value that is none of the families: the engine refuses it in every
    // answer (its BAD_CURVE), as the library does.
    return std::make_shared<Curves>(curve);
}

}  // namespace rarovar::propagation
