#pragma once
// Propagation: the field at a point and the distance to a field, for a
// station seen toward one azimuth, by one model. The contour and the study
// ask only this; each model stands behind the same two questions.
//
// Every answer says which model gave it (its label: the curve family and
// the band of the station's channel, or the terrain model) and what the
// model had to say about it (its code and warnings), so a table, a map or
// a message never has to know which model was asked.
//
// Thread safety: a Model is immutable once made; its two questions may be
// asked from many threads at once (the curves' own rule is that of
// engine/rarovar.h: not while the interactive engine runs).
#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/rarovar.h"
#include "itm/itm.h"

namespace rarovar::terrain {
class Terrain;
}

namespace rarovar::propagation {

// A station as a model sees it toward one azimuth.
struct Bearing {
    double lat_deg = 0.0;      // the site, WGS84, north positive
    double lon_deg = 0.0;      // east positive
    int channel = 0;           // a TV channel 2 to 83 or an FM channel 200 to 300
    double azimuth_deg = 0.0;  // degrees true
    double erp_kw = 0.0;       // the ERP toward the azimuth, the pattern applied
    // What the curves read: the antenna's height above average terrain
    // along the azimuth, m.
    double haat_m = 0.0;
    // What a terrain model reads instead: the ground under the path and the
    // radiation centre above mean sea level, m. Left unset for the curves.
    const terrain::Terrain* terrain = nullptr;
    double rcamsl_m = 0.0;
};

// Which model answered and how: "curves", "F(50,50)", "low VHF and FM"; a
// terrain model names itself and leaves what it does not have empty.
struct Label {
    std::string_view model;
    std::string_view family;
    std::string_view band;
};

// What a model says of one answer, in its own numbers and words.
struct Warning {
    int code = 0;
    std::string_view text;
};

// A few warnings, held in place (an answer is made on every radial of
// every contour of a study: it allocates nothing).
class Warnings {
public:
    static constexpr size_t CAPACITY = 4;
    // Adds one; past CAPACITY further ones are dropped.
    void add(Warning w) {
        if (size_ < CAPACITY) items_[size_++] = w;
    }
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    const Warning* begin() const { return items_.data(); }
    const Warning* end() const { return items_.data() + size_; }
    // The warnings' words joined by "; ", "" for none.
    std::string text() const;

private:
    std::array<Warning, CAPACITY> items_{};
    size_t size_ = 0;
};

struct Answer {
    // dBu for a field, km for a distance; 0 when answered is false.
    double value = 0.0;
    // Whether the value stands as an answer (a refusal, or a distance not
    // found, does not).
    bool answered = false;
    // The model's code for how the answer came about, 0 for plainly: for
    // the curves the engine's code number (engine/codes.h). It is what the
    // tables print in their code column.
    int code = 0;
    Label label;
    // The meaning of the code, and anything else the model warns of; for
    // an answer that does not stand, why not.
    Warnings warnings;
};

// One way to compute propagation. Made once, asked many times.
class Model {
public:
    virtual ~Model() = default;

    // The field in dBu at `distance_km` from the station along the bearing.
    virtual Answer field_at(const Bearing& bearing, double distance_km) const = 0;
    // The distance in km along the bearing at which the field first falls
    // through `field_dbu`.
    virtual Answer distance_to(const Bearing& bearing, double field_dbu) const = 0;
    // The label the model's answers for a station on `channel` carry, for
    // titles and legends written before (or without) an answer.
    virtual Label label(int channel) const = 0;
    // Whether the model reads Bearing::terrain and rcamsl_m rather than
    // haat_m.
    virtual bool reads_terrain() const = 0;
    // The field at step_km, 2 step_km, ... out.size() step_km along the
    // bearing, into `out`: what field_at gives at each, unless the model
    // can answer the whole radial at once more cheaply (a terrain model
    // reads the profile once and answers each point over its first part).
    virtual void fields_along(const Bearing& bearing, double step_km, std::span<Answer> out) const;
};

// The curves with the HAAT: the engine's F(50,50), F(50,10) or F(50,90)
// read through engine/rarovar.h, the answers exactly the library's. One
// model per family, made on first use and kept for the process.
std::shared_ptr<const Model> curves(rarovar::Curve curve);

// Longley-Rice point to point over the terrain of Bearing::terrain: for a
// point at distance d, the profile along the geodesic from the site to it,
// equally spaced at most `profile_step_m` apart (at least 2 intervals), the
// transmitter Bearing::rcamsl_m above sea level (its height above the
// ground under the site is what the model takes), the receiver
// `rx_height_m` above its ground, and the field from Bearing::erp_kw at
// parameters.frequency_mhz (itm::field_dbu). fields_along spaces every
// profile at step / ceil(step / profile_step_m), at least step / 2, so that
// each point's profile is the first part of one profile of the radial.
//
// An answer's code is the model's warning bits (itm::Warning), all of
// them; its warnings the meanings of the first few. A point whose profile
// meets a post with no terrain, or an input the model refuses (an antenna
// below 0.5 m above the ground), is not answered, with the reason as its
// warning. distance_to walks out every `search_step_km` to `max_km` and
// gives the first place the field falls through the level, interpolated
// between the two points either side.
struct LongleyRiceSettings {
    itm::Parameters parameters;
    double rx_height_m = 9.1;
    double profile_step_m = 30.0;
    double search_step_km = 0.5;
    double max_km = 300.0;
};
std::shared_ptr<const Model> longley_rice(const LongleyRiceSettings& settings);

// The warning of an answer not given because the path meets a post with no
// terrain.
inline constexpr std::string_view NO_TERRAIN_ON_PATH = "no terrain along the path";

// The name of a curve family: "F(50,50)", "F(50,10)", "F(50,90)"; "?" for a
// value that is none of them. The only place the names are written.
std::string_view curve_name(rarovar::Curve curve);
// Every curve family, in the order above.
std::span<const rarovar::Curve> curve_families();

// The name of a channel's band for the curves' label: "low VHF and FM",
// "high VHF", "UHF"; "" for a value that is no channel.
std::string_view band_name(int channel);

}  // namespace rarovar::propagation
