#pragma once
// The engine's codes: the outcome of every reading, as the interactive
// program shows it on its status line (0 to 9), and the library's own
// refusal of an input it must not hand to the engine (10).
#include <cstdint>

namespace rarovar {

enum class Code : int16_t {
    CURVES = 0,         // read from the curves
    FREE_SPACE = 1,     // the free-space equation was used (inside 1.5 km)
    BEYOND_CURVES = 2,  // beyond the end of the curves; a distance not found is 0
    BAD_CHANNEL = 3,    // not a TV channel 2 to 83 or an FM channel 200 to 300
    BAD_CURVE = 4,      // not a curve family the engine holds
    BAD_SWITCH = 5,     // neither a field nor a distance was asked for
    BAD_ERP = 6,        // ERP of 0 kW or less
    HAAT_RAISED = 7,    // HAAT below 30 m; 30 m used
    HAAT_LOWERED = 8,   // HAAT above 1600 m; 1600 m used
    BAD_DISTANCE = 9,   // a distance of 0 km or less for the field at a distance
    OUT_OF_RANGE = 10,  // not a finite number, or outside the library's limits
};

// The code as the number the status line, the tables and the machine-
// readable outputs show.
constexpr int code_number(Code code) { return static_cast<int>(code); }

}  // namespace rarovar
