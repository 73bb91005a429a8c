#pragma once
// The engine's working matrices: each curve table in the form ITPLBV takes,
// Z(i, j) at (j - 1) * LX + (i - 1), with the distance index varying fastest.
#include <cstdint>

#include "engine/curve_tables.h"

// One table as ITPLBV reads it: the distance grid and its length, the
// height grid and the working matrix.
struct WorkingTable {
    int16_t LX;
    const float* X;
    const float* Z;
};

// The working matrix of a band (BAND_LOW_VHF_FM .. BAND_UHF) and a curve
// number (0 = F(50,50), 1 = F(50,10)). The matrices are filled from the
// stored tables on the first use and never change afterwards, unless the
// curve-fitting tool loads a candidate table.
WorkingTable working_table(int16_t band, int16_t curve);

// The band of a channel that passed the channel test.
int16_t band_of(int16_t CHANNEL);

// One reading of the band's table for a curve number at N points (U the
// distances in km, V the heights in m, W the fields in dBu for 1 kW).
void read_table(int16_t band, int16_t curve, int16_t N, const float* U, const float* V, float* W);

// Free-space distance (km) to FIELD (dBu) for ERP (kW).
float free_space_distance(float ERP, float FIELD);

// The distance to a field stronger than the curves give at 1.5 km: the
// free-space distance, but never beyond 1.5 km. Free space holds inside
// 1.5 km and the curves from there on, so a field weaker than free space
// at 1.5 km (yet stronger than the curves there) is passed exactly at the
// step, 1.5 km; answering with the free-space distance would put it where
// the curves already give less.
float near_field_distance(float ERP, float FIELD);
