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
};

// The curves with the HAAT: the engine's F(50,50), F(50,10) or F(50,90)
// read through engine/rarovar.h, the answers exactly the library's. One
// model per family, made on first use and kept for the process.
std::shared_ptr<const Model> curves(rarovar::Curve curve);

// The name of a curve family: "F(50,50)", "F(50,10)", "F(50,90)"; "?" for a
// value that is none of them. The only place the names are written.
std::string_view curve_name(rarovar::Curve curve);
// Every curve family, in the order above.
std::span<const rarovar::Curve> curve_families();

// The name of a channel's band for the curves' label: "low VHF and FM",
// "high VHF", "UHF"; "" for a value that is no channel.
std::string_view band_name(int channel);

}  // namespace rarovar::propagation
