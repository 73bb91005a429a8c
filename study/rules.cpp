#include "study/rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/rarovar.h"

#include "contour/contour.h"
#include "propagation/propagation.h"

namespace rarovar::study {

namespace {

// Class B1 and B stations are protected to a weaker field than the others:
// they serve the crowded zones, where the stronger field would leave no
// room for neighbours.
constexpr StationClass CLASSES[] = {
    {"A", 60.0, 6.0, 100.0},   {"B1", 57.0, 25.0, 100.0},  {"B", 54.0, 50.0, 150.0},   {"C3", 60.0, 25.0, 100.0},
    {"C2", 60.0, 50.0, 150.0}, {"C1", 60.0, 100.0, 299.0}, {"C0", 60.0, 100.0, 450.0}, {"C", 60.0, 100.0, 600.0},
};

// The distance to the reference field of `erp_kw` at `haat_m`.
double reference_km(double erp_kw, double haat_m, int channel) {
    return rarovar::distance_to({erp_kw, haat_m, channel}, rarovar::Curve::F50_50, REFERENCE_DBU).value;
}

// Within this the two distances are one (they are shown to 10 m).
constexpr double SAME_KM = 0.005;

// A co-channel signal must be 20 dB below the wanted one; one channel away
// (200 kHz) the receiver's selectivity leaves 6 dB to find; two or three
// channels away the unwanted signal may be 40 dB stronger.
constexpr OffsetRule OFFSETS[] = {
    {0, 20.0},
    {1, 6.0},
    {2, -40.0},
    {3, -40.0},
};

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string dbu_text(double v) { return rarovar::contour::number_text(v, 2); }

using rarovar::contour::number_text;

}  // namespace

std::span<const StationClass> station_classes() { return CLASSES; }
std::span<const OffsetRule> offset_rules() { return OFFSETS; }

std::optional<int> class_index(std::string_view name) {
    for (size_t i = 0; i < std::size(CLASSES); ++i) {
        const std::string_view c = CLASSES[i].name;
        if (c.size() != name.size()) continue;
        bool same = true;
        for (size_t k = 0; k < c.size() && same; ++k) same = upper(name[k]) == c[k];
        if (same) return int(i);
    }
    return std::nullopt;
}

std::string class_names() {
    std::string s;
    for (const StationClass& c : CLASSES) s += (s.empty() ? "" : ", ") + std::string(c.name);
    return s;
}

double protected_dbu(int cls) { return CLASSES[cls].protected_dbu; }

double interfering_dbu(int cls, int offset) { return CLASSES[cls].protected_dbu - OFFSETS[std::abs(offset)].du_db; }

std::optional<std::string> facility_warning(int cls, double erp_kw, double haat_m, int channel) {
    const StationClass& own = CLASSES[cls];
    const double own_km = reference_km(own.max_erp_kw, own.reference_haat_m, channel);
    const double km = reference_km(erp_kw, haat_m, channel);
    // Below the reference HAAT the class keeps its maximum ERP; above it,
    // the ERP that puts the contour where the reference facility's is.
    double max_kw = own.max_erp_kw;
    if (haat_m > own.reference_haat_m) {
        const rarovar::Answer f = rarovar::field_at({1.0, haat_m, channel}, rarovar::Curve::F50_50, own_km);
        max_kw = std::min(max_kw, std::pow(10.0, (REFERENCE_DBU - f.value) / 10.0));
    }
    const bool too_far = km > own_km + SAME_KM;
    if (!too_far && !(erp_kw > own.max_erp_kw * (1.0 + 1e-9))) return std::nullopt;

    std::string s = "class " + std::string(own.name) + ": " + number_text(erp_kw, 3) + " kW at " +
                    number_text(haat_m, 1) + " m HAAT is above the class's maximum ERP at that HAAT, " +
                    number_text(max_kw, 3) + " kW; its " + number_text(REFERENCE_DBU, 0) + " dBu F(50,50) contour (" +
                    number_text(km, 2) + " km) ";
    if (!too_far) return s + "stays within class " + std::string(own.name) + "'s (" + number_text(own_km, 2) + " km)";
    // The classes whose reference contour is the shortest that reaches as
    // far as the station's.
    double best = 0.0;
    std::string names;
    for (const StationClass& c : CLASSES) {
        const double c_km = reference_km(c.max_erp_kw, c.reference_haat_m, channel);
        if (c_km + SAME_KM < km) continue;
        if (names.empty() || c_km < best - SAME_KM) {
            best = c_km;
            names = std::string(c.name);
        } else if (c_km <= best + SAME_KM) {
            names += " or " + std::string(c.name);
        }
    }
    if (names.empty()) {
        const StationClass& top = CLASSES[std::size(CLASSES) - 1];
        return s + "reaches beyond the reference facility of every class (class " + std::string(top.name) + ", " +
               number_text(reference_km(top.max_erp_kw, top.reference_haat_m, channel), 2) + " km)";
    }
    return s + "matches the reference facility of class " + names + " (" + number_text(best, 2) +
           " km), not that of class " + std::string(own.name) + " (" + number_text(own_km, 2) + " km)";
}

std::string rules_markdown() {
    // The interfering contours are all on one curve; the header names each
    // offset with its ratio.
    std::string s = "| class | protected, " + std::string(propagation::curve_name(PROTECTED_CURVE)) + " |";
    std::string rule = "|---|---|";
    for (const OffsetRule& o : OFFSETS) {
        const std::string apart = o.offset == 0   ? "co-channel"
                                  : o.offset == 1 ? "±1 channel"
                                                  : "±" + std::to_string(o.offset) + " channels";
        s += " " + apart + ", D/U " + dbu_text(o.du_db) + " dB |";
        rule += "---|";
    }
    s += "\n" + rule + "\n";
    for (size_t c = 0; c < std::size(CLASSES); ++c) {
        s += "| " + std::string(CLASSES[c].name) + " | " + dbu_text(CLASSES[c].protected_dbu) + " dBu |";
        for (const OffsetRule& o : OFFSETS) {
            s += ' ';
            s += dbu_text(interfering_dbu(int(c), o.offset));
            s += " dBu |";
        }
        s += "\n";
    }
    return s;
}

}  // namespace rarovar::study
