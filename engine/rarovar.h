#pragma once
// RAROVAR's engine as a library: the field at a distance and the distance
// to a field for one station on the F(50,50), F(50,10) or F(50,90) curves,
// with the engine's code and its meaning. Nothing here draws a screen,
// reads a keyboard or ends the process.
//
// All computation is single precision, as in the interactive program:
// inputs are rounded to the nearest float and the results are the float
// values the engine gives, widened to double. The values are exactly the
// ones the interactive program's engine gives for the same inputs; they are
// read from curve tables prepared once, on the first call.
//
// Thread safety: the functions below keep no working storage between calls
// and may be called from several threads at once. They must not run while
// the same process calls the interactive engine (DELKOR, F5090, ITPLBV)
// from another thread, which has single-instance working storage.
#include <optional>
#include <string_view>

#include "engine/limits.h"

namespace rarovar {

enum class Curve { F50_50, F50_10, F50_90 };

// The station: ERP in kW (any positive power), HAAT in m (limited to 30 to
// 1600 m for the curves, with code 7 or 8), a TV channel 2 to 83 or an FM
// channel 200 to 300.
struct Station {
    double erp_kw = 0.0;
    double haat_m = 0.0;
    int channel = 0;
};

// The engine's codes.
enum Code : int {
    CODE_CURVES = 0,         // read from the curves
    CODE_FREE_SPACE = 1,     // the free-space equation was used
    CODE_BEYOND_CURVES = 2,  // beyond the curves; a distance not found is 0
    CODE_BAD_CHANNEL = 3,
    CODE_BAD_CURVE = 4,
    CODE_BAD_SWITCH = 5,
    CODE_BAD_ERP = 6,
    CODE_HAAT_RAISED = 7,    // below 30 m, 30 m used
    CODE_HAAT_LOWERED = 8,   // above 1600 m, 1600 m used
    CODE_BAD_DISTANCE = 9,
    // Not an engine code: an input is not a finite number, or lies outside
    // the limits below; nothing was computed.
    CODE_OUT_OF_RANGE = 10,
};

// What the library takes: the limits ERP_KW_MIN .. FIELD_DBU_MAX in
// engine/limits.h. An ERP of 0 or less, or a distance of 0 or less for a
// field, is the engine's refusal (code 6 or 9); a non-finite input or one
// beyond these limits is refused with code 10. Any finite HAAT is taken and
// limited to 30 to 1600 m (codes 7 and 8).

struct Answer {
    double value = 0.0;  // dBu for a field, km for a distance
    int code = 0;        // Code
    // The value stands as an answer (codes 0, 1, 7, 8, and 2 with a field
    // or a distance found beyond the curves). False for a refusal and for a
    // distance that was not found (code 2 with 0).
    bool answered = false;
};

// The meaning of a code in plain words ("" for 0).
std::string_view message(int code);

Answer field_at(const Station& station, Curve curve, double distance_km);
Answer distance_to(const Station& station, Curve curve, double field_dbu);

// Units. A frequency of 87.9 to 107.9 MHz is FM: on the 0.2 MHz raster it
// is an FM channel (87.9 MHz is 200, 107.9 MHz is 300), off it no channel;
// a frequency inside a TV channel's band is that channel; anything else has
// no channel.
std::optional<int> channel_for_mhz(double mhz);
double dbu_from_mvm(double mv_per_m);
double mvm_from_dbu(double dbu);
double km_from_mi(double mi);
double mi_from_km(double km);
double kw_from_dbk(double dbk);
double dbk_from_kw(double kw);

}  // namespace rarovar
