#pragma once
// Numeric entry: one typed line read as a real number, checked against
// low..high inclusive. status -1: the line was empty (cancel); 0: the
// number was stored in value; 1: rejected. value changes only on 0.
// Nothing is ever written: the caller re-prompts or cancels.
#include <cstdint>

namespace rarovar {

void GETNUM(float& value, const float& low, const float& high, int16_t& status);

}  // namespace rarovar
