#pragma once
// RAROVAR's engine as a library: the field at a distance and the distance
// to a field for one station on the F(50,50), F(50,10) or F(50,90) curves,
// with the engine's code and its meaning. Nothing here draws a screen,
// reads a keyboard, throws or ends the process.
//
// All computation is single precision, as in the interactive program:
// inputs are rounded to the nearest float and the results are the float
// values the engine gives, widened to double. The values are exactly the
// ones the interactive program's engine gives for the same inputs; they are
// read from curve tables prepared once, on the first call.
//
// Thread safety: the functions below may be called from several threads at
// once. They keep nothing between calls that could change an answer (each
// thread only remembers the last power it was given, with its logarithm). They must not run while
// the same process calls the interactive engine (DELKOR, F5090, ITPLBV)
// from another thread, which has single-instance working storage.
//
// The limits the library takes (ERP_KW_MIN ... FIELD_DBU_MAX, the channels)
// are in engine/limits.h, the codes in engine/codes.h; both come with this
// header.
#include <optional>
#include <string_view>

#include "engine/codes.h"
#include "engine/limits.h"

namespace rarovar {

// The curve family: the field exceeded at 50 % of locations for 50 %, 10 %
// or 90 % of the time. F(50,90) is made from the other two,
// 2 F(50,50) - F(50,10), and ends where F(50,50) ends, at 300 km.
enum class Curve { F50_50, F50_10, F50_90 };

// The station.
struct Station {
    // Effective radiated power, kW: ERP_KW_MIN to ERP_KW_MAX (a power of 0
    // or less is answered with Code::BAD_ERP).
    double erp_kw = 0.0;
    // Antenna height above average terrain, m: any finite height; the
    // curves are read with it limited to HAAT_M_MIN .. HAAT_M_MAX
    // (Code::HAAT_RAISED or Code::HAAT_LOWERED, the answer stands).
    double haat_m = 0.0;
    // A TV channel 2 to 83 or an FM channel 200 to 300 (valid_channel).
    int channel = 0;
};

// An answer and how it came about.
struct Answer {
    // dBu for a field, km for a distance; 0 when answered is false.
    double value = 0.0;
    Code code = Code::CURVES;
    // Whether the value stands as an answer: true for codes CURVES,
    // FREE_SPACE, HAAT_RAISED and HAAT_LOWERED, and for BEYOND_CURVES with
    // a field, or a distance, found beyond the end of the curves. False for
    // a refusal (BAD_*, OUT_OF_RANGE) and for a distance that was not found
    // (BEYOND_CURVES with value 0).
    bool answered = false;
};

// The field at a distance.
//
//   station      the station (units and ranges above).
//   curve        the curve family.
//   distance_km  the distance from the station, km: DISTANCE_KM_MIN to
//                DISTANCE_KM_MAX (500 km). Inside FREE_SPACE_END_KM (1.5 km)
//                the field is the free-space field (Code::FREE_SPACE);
//                beyond the end of the curve family (300 km for F(50,50)
//                and F(50,90)) the value stands, with
//                Code::BEYOND_CURVES. No curve rises with distance, and
//                F(50,10) >= F(50,50) >= F(50,90) at every distance and
//                height; beyond the last distance of a table (321.87 km,
//                482.80 km for F(50,10)) a curve falls along the slope of
//                the table's last interval.
//
// Returns the field in dBu. Fails, with answered false, for: an input that
// is not a finite number, or an ERP or distance outside the limits
// (Code::OUT_OF_RANGE, tested first); then, in this order, an ERP of 0 or
// less (BAD_ERP), a channel that is none (BAD_CHANNEL), a curve that is not
// one of the three enumerators (BAD_CURVE), a distance of 0 or less
// (BAD_DISTANCE).
Answer field_at(const Station& station, Curve curve, double distance_km);

// The distance to a field: the first distance, from the station outwards,
// at which the station's field falls through field_dbu.
//
//   station    the station (units and ranges above).
//   curve      the curve family.
//   field_dbu  the field, dBu: FIELD_DBU_MIN to FIELD_DBU_MAX.
//
// Returns the distance in km. A field stronger than the curves give at
// 1.5 km is answered by the free-space distance, at most 1.5 km
// (Code::FREE_SPACE); a distance found beyond the end of the curves stands
// with Code::BEYOND_CURVES. Fails, with answered false, for: an input that
// is not a finite number, or an ERP or field outside the limits
// (OUT_OF_RANGE); then, in this order, BAD_ERP, BAD_CHANNEL, BAD_CURVE; and
// for a field too weak to be found within the search, which ends at
// DISTANCE_KM_MAX (BEYOND_CURVES with value 0). Within it the answer is the
// inverse of field_at up to the search's steps of 0.5 km, and exactly so
// (up to rounding) beyond the last distance of the tables.
Answer distance_to(const Station& station, Curve curve, double field_dbu);

// The meaning of a code in plain words: "" for Code::CURVES, "unknown
// code" for a value that is none of the enumerators.
std::string_view message(Code code);

// The channel of a frequency in MHz: 87.9 to 107.9 MHz is FM, the channel
// on the 0.2 MHz raster (87.9 MHz is channel 200, 107.9 MHz channel 300);
// a frequency inside a TV channel's 6 MHz band is that channel. Empty for
// an FM-band frequency off the raster, for a frequency in no band, and for
// one that is not a finite number.
std::optional<int> channel_for_mhz(double mhz);

// Unit conversions, exact to double precision (no range checks: a field of
// 0 mV/m is -infinity dBu).
double dbu_from_mvm(double mv_per_m);  // field, mV/m -> dBu (dB above 1 uV/m)
double mvm_from_dbu(double dbu);       // field, dBu -> mV/m
double km_from_mi(double mi);          // distance, statute miles -> km
double mi_from_km(double km);          // distance, km -> statute miles
double kw_from_dbk(double dbk);        // power, dBk (dB above 1 kW) -> kW
double dbk_from_kw(double kw);         // power, kW -> dBk

}  // namespace rarovar
