#pragma once
// The grids and the six propagation curve tables (field strength in dBu
// for 1 kW ERP). Each table is stored distance by distance: the 13 values
// of the first distance in height order, then the next distance, ...
#include <cstdint>

#include "engine/limits.h"

namespace rarovar {

constexpr int16_t NDIST50 = 25;
constexpr int16_t NDIST10 = 30;
constexpr int16_t NHGT = 13;

extern const float DGRID50[NDIST50];
extern const float DGRID10[NDIST10];
extern const float HGRID[NHGT];

extern const float LOVHF50[NDIST50 * NHGT];
extern const float LOVHF10[NDIST10 * NHGT];
extern const float HIVHF50[NDIST50 * NHGT];
extern const float HIVHF10[NDIST10 * NHGT];
extern const float UHF50[NDIST50 * NHGT];
extern const float UHF10[NDIST10 * NHGT];

// The tables of a band are found by its number, 0 to 2, in the order of
// Band (limits.h).
constexpr int16_t band_number(Band band) { return static_cast<int16_t>(band); }
constexpr int16_t BAND_LOW_VHF_FM = band_number(Band::LOW_VHF_FM);
constexpr int16_t BAND_HIGH_VHF = band_number(Band::HIGH_VHF);
constexpr int16_t BAND_UHF = band_number(Band::UHF);

// The stored list of the table for a band number and a curve number
// (0 = F(50,50), 1 = F(50,10)).
const float* stored_table(int16_t band, int16_t curve);

// Refills the engine's working matrix for a band and curve from a stored-
// order list. Only the curve-fitting tool calls this, to try candidate
// tables through the real engine; the program never does.
void load_working_table(int16_t band, int16_t curve, const float* stored);

}  // namespace rarovar
