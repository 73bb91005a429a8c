#pragma once
// One DELKOR call with named arguments, for the engine tests.
#include <cstdint>

#include "engine/delkor.h"

using namespace rarovar;

struct Call {
    float ERP = 1.0f;
    float HAAT = 100.0f;
    int16_t CHANNEL = 265;
    int16_t SWITCH = 1;
    int16_t CURVE = 0;
    float FIELD = -999.0f;  // the incoming value, kept when not written
    float DISTANCE = 28.0f;
};

struct Outcome {
    float FIELD;
    float DISTANCE;
    int16_t IERR;
};

inline Outcome run(Call c, int16_t IERR_IN = -1) {
    int16_t IERR = IERR_IN;
    DELKOR(c.ERP, c.HAAT, c.CHANNEL, c.FIELD, c.DISTANCE, c.SWITCH, c.CURVE, IERR);
    return {c.FIELD, c.DISTANCE, IERR};
}

// The field (dBu) at a distance, for a station of the given ERP.
inline float field_at(float DISTANCE, int16_t CURVE = 0, float ERP = 1.0f, float HAAT = 100.0f, int16_t CHANNEL = 265) {
    Call c;
    c.ERP = ERP;
    c.HAAT = HAAT;
    c.CHANNEL = CHANNEL;
    c.CURVE = CURVE;
    c.DISTANCE = DISTANCE;
    return run(c).FIELD;
}

// The distance (km) to a field and its code.
inline Outcome distance_to(float FIELD, int16_t CURVE = 0, float ERP = 1.0f, float HAAT = 100.0f, int16_t CHANNEL = 265,
                           float DISTANCE_IN = -1.0f) {
    Call c;
    c.ERP = ERP;
    c.HAAT = HAAT;
    c.CHANNEL = CHANNEL;
    c.CURVE = CURVE;
    c.SWITCH = 2;
    c.FIELD = FIELD;
    c.DISTANCE = DISTANCE_IN;
    return run(c);
}
