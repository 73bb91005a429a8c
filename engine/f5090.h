#pragma once
// The F(50,90) curve: the field exceeded at 50 % of locations for 90 % of
// the time, as the broadcast rules define it from the two curve families
// the engine holds,
//
//     F(50,90) = F(50,50) - [F(50,10) - F(50,50)] = 2 F(50,50) - F(50,10),
//
// each term read as DELKOR reads it with SWITCH 1 at the same distance (so
// inside 15 km, where DELKOR serves F(50,10) from F(50,50), F(50,90) is
// F(50,50), and inside 1.5 km it is free space).
//
// The arguments and codes are DELKOR's, without CURVE: SWITCH 1 finds FIELD
// at DISTANCE, SWITCH 2 finds DISTANCE to FIELD. IERR is 0 (from the
// curves), 1 (free space), 2 (beyond 300 km, the end of the F(50,50)
// curves; a distance not found within 500 km is 0), 3, 5, 6 or 9 (the
// call ends, nothing else written), 7 or 8 (the height was limited).
#include <cstdint>

namespace rarovar {

void F5090(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD, float& DISTANCE,
           const int16_t& SWITCH, int16_t& IERR);

}  // namespace rarovar
