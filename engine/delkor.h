#pragma once
// The field-strength engine: the field at a distance (SWITCH 1) or the
// distance to a field (SWITCH 2) for one station and one curve family,
// with the outcome in IERR (0 to 9).
#include <cstdint>

void DELKOR(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD,
            float& DISTANCE, const int16_t& SWITCH, const int16_t& CURVE, int16_t& IERR);
