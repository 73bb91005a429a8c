#pragma once
// The protection rules of an FM study, as data: the field each class of
// station is protected to on F(50,50), and the desired-to-undesired ratio
// each channel offset needs, which sets the F(50,10) field of the
// interfering contour. Everything the study, its messages and the README
// say about the rules comes from these two tables.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/rarovar.h"

namespace rarovar::study {

// The curve families the rules are written for: protected contours on
// F(50,50), interfering ones on F(50,10).
inline constexpr rarovar::Curve PROTECTED_CURVE = rarovar::Curve::F50_50;
inline constexpr rarovar::Curve INTERFERING_CURVE = rarovar::Curve::F50_10;

struct StationClass {
    std::string_view name;  // "A", "B1", "B", "C3", "C2", "C1", "C0", "C"
    double protected_dbu;   // the protected contour, F(50,50)
    // The class's reference facility: its greatest ERP at its reference
    // HAAT. A station of the class may be taller with less power, as long
    // as its 60 dBu F(50,50) contour reaches no farther than this one's.
    double max_erp_kw;
    double reference_haat_m;
};

struct OffsetRule {
    int offset;    // channels apart, 0 to 3 (either sign)
    double du_db;  // desired-to-undesired ratio, dB
};

// The classes in the order engineers list them.
std::span<const StationClass> station_classes();
// Offsets 0, 1, 2 and 3, in that order.
std::span<const OffsetRule> offset_rules();

// The greatest channel offset the rules cover (3).
inline constexpr int MAX_CHANNEL_OFFSET = 3;

// The class named `name` (as written in the table, case ignored), or none.
std::optional<int> class_index(std::string_view name);
// The names for a message: "A, B1, B, C3, C2, C1, C0, C".
std::string class_names();

// The protected field of class `cls` (an index into station_classes()).
double protected_dbu(int cls);
// The interfering contour's F(50,10) field against a station of class
// `cls` from a station `offset` channels away (|offset| <= 3): the
// protected field minus the ratio.
double interfering_dbu(int cls, int offset);

// The field whose F(50,50) contour measures a facility against its class.
inline constexpr double REFERENCE_DBU = 60.0;

// A station against the reference facility of its class `cls`, on its
// channel (FM): empty when it is within it, else a warning that says by how
// much it is above the class's maximum ERP at its HAAT and which class's
// reference facility its 60 dBu contour matches (the class with the
// shortest reference contour that still reaches as far; two classes share
// one reference facility, "B or C2"), or that it reaches beyond every
// class's. A station's distance within 5 m of its class's counts as equal.
std::optional<std::string> facility_warning(int cls, double erp_kw, double haat_m, int channel);

// The rules as a Markdown table, one row a class: what the README prints.
std::string rules_markdown();

}  // namespace rarovar::study
