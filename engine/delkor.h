#pragma once
// The field-strength engine of the interactive program: the field at a
// distance or the distance to a field for one station and one curve family.
#include <cstdint>

namespace rarovar {

// ERP in kW, HAAT in m, CHANNEL 2 to 83 or 200 to 300, FIELD in dBu,
// DISTANCE in km. SWITCH 1 finds FIELD at DISTANCE, SWITCH 2 finds DISTANCE
// to FIELD; CURVE 0 reads F(50,50), 1 F(50,10). IERR is the outcome, 0 to
// 9 (Code in engine/codes.h); a refusal (3 to 6, 9) writes nothing else.
// Arithmetic faults are reported on the console, and a logic error of the
// distance search is written there too (DISTANCE then keeps its value).
void DELKOR(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD, float& DISTANCE,
            const int16_t& SWITCH, const int16_t& CURVE, int16_t& IERR);

}  // namespace rarovar
