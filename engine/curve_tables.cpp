// The grids, the stored-table lookup and the working matrices.
#include "engine/curve_tables.h"

#include "engine/working_tables.h"

namespace rarovar {

// Distances: 1 to 5 statute miles, then 10 to 200 miles, in km.
const float DGRID50[NDIST50] = {
    1.609344f,  3.218688f, 4.828032f,  6.437376f,  8.04672f,   16.09344f,  32.18688f,  48.28032f,  64.37376f,
    80.4672f,   96.56064f, 112.65408f, 128.74752f, 144.84096f, 160.9344f,  177.02784f, 193.12128f, 209.21472f,
    225.30816f, 241.4016f, 257.49504f, 273.58848f, 289.68192f, 305.77536f, 321.8688f,
};

// Distances: 10 to 300 statute miles, in km.
const float DGRID10[NDIST10] = {
    16.09344f,  32.18688f,  48.28032f,  64.37376f,  80.4672f,   96.56064f,  112.65408f, 128.74752f,
    144.84096f, 160.9344f,  177.02784f, 193.12128f, 209.21472f, 225.30816f, 241.4016f,  257.49504f,
    273.58848f, 289.68192f, 305.77536f, 321.8688f,  337.96224f, 354.05568f, 370.14912f, 386.24256f,
    402.336f,   418.42944f, 434.52288f, 450.61632f, 466.70976f, 482.8032f,
};

// Heights: 100 to 5000 feet, in m.
const float HGRID[NHGT] = {
    30.48f, 60.96f, 121.92f, 182.88f, 243.84f, 304.8f, 381.0f, 457.2f, 533.4f, 609.6f, 914.4f, 1219.2f, 1524.0f,
};

const float* stored_table(int16_t band, int16_t curve) {
    switch (band) {
    case BAND_LOW_VHF_FM: return curve == 0 ? LOVHF50 : LOVHF10;
    case BAND_HIGH_VHF: return curve == 0 ? HIVHF50 : HIVHF10;
    default: return curve == 0 ? UHF50 : UHF10;
    }
}

namespace {

using detail::WorkingTable;

float WORK50[3][NDIST50 * NHGT];
float WORK10[3][NDIST10 * NHGT];
bool FILLED = false;

float* working_matrix(int16_t band, int16_t curve) { return curve == 0 ? WORK50[band] : WORK10[band]; }

// The stored list holds Z(i, j) at 13 * (i - 1) + (j - 1); the working
// matrix at (j - 1) * LX + (i - 1).
void fill(float* Z, int16_t LX, const float* stored) {
    for (int16_t i = 0; i < LX; ++i) {
        for (int16_t j = 0; j < NHGT; ++j) {
            Z[j * LX + i] = stored[i * NHGT + j];
        }
    }
}

// Nothing but load_working_table writes the matrices and ITPLBV only reads
// them, so one filling before the first use serves every call.
void fill_all_once() {
    if (FILLED) return;
    for (int16_t band = BAND_LOW_VHF_FM; band <= BAND_UHF; ++band) {
        fill(WORK50[band], NDIST50, stored_table(band, 0));
        fill(WORK10[band], NDIST10, stored_table(band, 1));
    }
    FILLED = true;
}

}  // namespace

void load_working_table(int16_t band, int16_t curve, const float* stored) {
    fill_all_once();
    fill(working_matrix(band, curve), curve == 0 ? NDIST50 : NDIST10, stored);
}

namespace detail {

WorkingTable working_table(int16_t band, int16_t curve) {
    fill_all_once();
    if (curve == 0) return {NDIST50, DGRID50, WORK50[band]};
    return {NDIST10, DGRID10, WORK10[band]};
}

}  // namespace detail

}  // namespace rarovar
