#include "study/rules.h"

#include <cstdlib>

#include "contour/contour.h"
#include "propagation/propagation.h"

namespace rarovar::study {

namespace {

// Class B1 and B stations are protected to a weaker field than the others:
// they serve the crowded zones, where the stronger field would leave no
// room for neighbours.
constexpr StationClass CLASSES[] = {
    {"A", 60.0}, {"B1", 57.0}, {"B", 54.0}, {"C3", 60.0}, {"C2", 60.0}, {"C1", 60.0}, {"C0", 60.0}, {"C", 60.0},
};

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
