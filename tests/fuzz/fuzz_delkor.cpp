// DELKOR over every argument set the front end can pass it (ERP 0.01 to
// 100 kW, HAAT 30 to 1600 m, the accepted channels, both curves, both
// switches, DISTANCE 0 to 500 km, FIELD 0 to 1000 dBu), with the edge
// values of each range weighted in. Such a call must never end the program,
// never write on the console (no arithmetic, logic-error or grid report),
// and must give back a finite answer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "engine/curve_tables.h"
#include "engine/delkor.h"
#include "fuzz_support.h"
#include "runtime/report.h"
#include "terminal/screen.h"

using namespace rarovar;

namespace {

constexpr float TINY = std::numeric_limits<float>::denorm_min();
constexpr float SMALLEST_NORMAL = std::numeric_limits<float>::min();

// Bounds, grid lines and the engine's thresholds.
const float ERP_EDGES[] = {0.01f, 0.1f, 1.0f, 6.0f, 10.0f, 99.99f, 100.0f};
const float HAAT_EDGES[] = {30.0f, 30.48f, 60.96f, 100.0f, 121.92f, 182.88f, 243.84f, 304.8f, 381.0f, 457.2f, 533.4f,
                            609.6f, 914.4f, 1219.2f, 1524.0f, 1600.0f,
                            // Outside the entry bounds: the engine limits them itself.
                            29.9f, 1600.5f};
const float DISTANCE_EDGES[] = {0.0f,      TINY,      SMALLEST_NORMAL, 1e-37f,    1e-33f,    1e-30f,   1e-6f,
                                0.1f,      1.0f,      1.4999f,         1.5f,      1.609344f, 8.04672f, 15.0f,
                                16.09344f, 28.0f,     100.0f,          101.5f,    201.5f,    300.0f,   300.7f,
                                301.5f,    321.8688f, 400.0f,          482.8032f, 499.99f,   500.0f};
const float FIELD_EDGES[] = {0.0f,    TINY,   SMALLEST_NORMAL, 1e-6f,  10.0f,  40.0f,  60.2f,  92.0f,   100.0f,
                             106.92f, 120.0f, 200.0f,          770.5f, 770.6f, 770.7f, 800.0f, 999.99f, 1000.0f};

template <size_t N>
float pick(FuzzedDataProvider& in, float lo, float hi, const float (&edges)[N]) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return edges[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
    case 1: {  // an edge and its neighbours, one unit in the last place apart
        const float edge = edges[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
        const float toward = in.ConsumeBool() ? hi : lo;
        const float next = std::nextafter(edge, toward);
        return next < lo ? lo : next > hi ? hi : next;
    }
    case 2: {  // any bit pattern that lies in the range: denormals included
        const uint32_t bits = in.ConsumeIntegral<uint32_t>();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isfinite(f) && f >= lo && f <= hi) return f;
        [[fallthrough]];
    }
    default: return in.ConsumeFloatingPointInRange<float>(lo, hi);
    }
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string describe(float ERP, float HAAT, int16_t CHANNEL, float FIELD, float DISTANCE, int16_t SWITCH, int16_t CURVE,
                     int16_t IERR) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "ERP=%.9g HAAT=%.9g CHANNEL=%d FIELD=%.9g DISTANCE=%.9g SWITCH=%d CURVE=%d -> IERR=%d", ERP, HAAT,
                  CHANNEL, FIELD, DISTANCE, SWITCH, CURVE, IERR);
    return text;
}

bool screen_untouched() {
    for (int16_t row = 0; row < SCREEN_ROWS; ++row)
        if (!row_has_attr(row, ATTR_CLEARED) || row_text(row) != std::string(SCREEN_COLS, ' ')) return false;
    return cursor_column() == 0 && cursor_row() == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_exit_hook(abort_on_exit);
    FuzzedDataProvider in(data, size);

    const int16_t SWITCH = in.ConsumeBool() ? 2 : 1;
    const int16_t CURVE = in.ConsumeBool() ? 1 : 0;
    // 2 to 83 and 200 to 300: 183 channels.
    const int index = in.ConsumeIntegralInRange<int>(0, 182);
    const int16_t CHANNEL = static_cast<int16_t>(index <= 81 ? 2 + index : 200 + (index - 82));
    const float ERP = pick(in, 0.01f, 100.0f, ERP_EDGES);
    const float HAAT = pick(in, 29.9f, 1600.5f, HAAT_EDGES);
    const float FIELD_IN = pick(in, 0.0f, 1000.0f, FIELD_EDGES);
    const float DISTANCE_IN = pick(in, 0.0f, 500.0f, DISTANCE_EDGES);

    set_context("DELKOR(" + describe(ERP, HAAT, CHANNEL, FIELD_IN, DISTANCE_IN, SWITCH, CURVE, -1) + ")");
    set_cursor(0, 0);
    clear_screen();
    float FIELD = FIELD_IN;
    float DISTANCE = DISTANCE_IN;
    int16_t IERR = -1;
    DELKOR(ERP, HAAT, CHANNEL, FIELD, DISTANCE, SWITCH, CURVE, IERR);
    const std::string call = describe(ERP, HAAT, CHANNEL, FIELD_IN, DISTANCE_IN, SWITCH, CURVE, IERR);

    if (!screen_untouched()) fail("DELKOR wrote on the console", call);

    if (SWITCH == 1) {
        if (!same_bits(DISTANCE, DISTANCE_IN)) fail("DELKOR wrote DISTANCE with SWITCH 1", call);
        if (DISTANCE_IN == 0.0f) {
            if (IERR != 9 || !same_bits(FIELD, FIELD_IN)) fail("a zero distance must give code 9 and no field", call);
        } else {
            if (IERR != 0 && IERR != 1 && IERR != 2 && IERR != 7 && IERR != 8) fail("unexpected IERR", call);
            if (!std::isfinite(FIELD))
                fail("the field is not a finite number", call + " FIELD=" + std::to_string(FIELD));
        }
    } else {
        if (!same_bits(FIELD, FIELD_IN)) fail("DELKOR wrote FIELD with SWITCH 2", call);
        if (IERR != 0 && IERR != 1 && IERR != 2 && IERR != 7 && IERR != 8) fail("unexpected IERR", call);
        if (!std::isfinite(DISTANCE) || DISTANCE < 0.0f)
            fail("the distance is not a finite number >= 0", call + " DISTANCE=" + std::to_string(DISTANCE));
        // Code 2 means no distance was found (0) or the one found lies beyond
        // the curves; without it the distance lies on them.
        if (IERR == 2 && !(DISTANCE == 0.0f || DISTANCE > 300.0f))
            fail("code 2 with a distance on the curves", call + " DISTANCE=" + std::to_string(DISTANCE));
        const float DMAX = CURVE == 0 ? 300.0f : 500.0f;
        if (IERR == 1 && !(DISTANCE <= 1.5f))
            fail("a free-space distance beyond the start of the curves",
                 call + " DISTANCE=" + std::to_string(DISTANCE));
        if (IERR != 2 && DISTANCE > DMAX)
            fail("a distance beyond the curves without code 2", call + " DISTANCE=" + std::to_string(DISTANCE));
    }

    // On the curves, the distance to the field found at a distance is that
    // distance again, within the half-kilometre step of the search. This
    // also needs the curves to keep falling where they are extrapolated up
    // to the end of the last sweep (the last F(50,10) sweep runs to 515 km,
    // past the grid's 482.8 km): a curve that turned upwards there would
    // hide the fields it reaches near 480 km.
    const bool on_curves = (CURVE == 0 && DISTANCE_IN >= 2.0f && DISTANCE_IN <= 300.0f) ||
                           (CURVE == 1 && DISTANCE_IN >= 16.1f && DISTANCE_IN <= 500.0f);
    // Near the station both ways use free space whenever the way back does,
    // down to distances whose field the way back can still invert (a
    // distance below the smallest normal single-precision value reads as 0).
    const bool free_space = SWITCH == 1 && IERR == 1 && DISTANCE_IN >= 1e-37f;
    if (SWITCH == 1 && ((on_curves && (IERR == 0 || IERR == 7 || IERR == 8)) || free_space)) {
        float FIELD_BACK = FIELD;
        float DISTANCE_BACK = 0.0f;
        int16_t IERR_BACK = -1;
        const int16_t FIND_DISTANCE = 2;
        DELKOR(ERP, HAAT, CHANNEL, FIELD_BACK, DISTANCE_BACK, FIND_DISTANCE, CURVE, IERR_BACK);
        const std::string back = call + " FIELD=" + std::to_string(FIELD) +
                                 " back: DISTANCE=" + std::to_string(DISTANCE_BACK) +
                                 " IERR=" + std::to_string(IERR_BACK);
        if (!free_space && (IERR_BACK != IERR || std::fabs(DISTANCE_BACK - DISTANCE_IN) > 0.5f))
            fail("the distance to the field found does not give the distance back", back);
        if (free_space && IERR_BACK == 1 && std::fabs(DISTANCE_BACK / DISTANCE_IN - 1.0f) > 1e-3f)
            fail("the free-space distance to the free-space field is another distance", back);
    }

    // Nothing survives a call: the same arguments give the same outputs.
    float FIELD2 = FIELD_IN;
    float DISTANCE2 = DISTANCE_IN;
    int16_t IERR2 = -1;
    DELKOR(ERP, HAAT, CHANNEL, FIELD2, DISTANCE2, SWITCH, CURVE, IERR2);
    if (IERR2 != IERR || !same_bits(FIELD2, FIELD) || !same_bits(DISTANCE2, DISTANCE))
        fail("a second identical call gave another answer", call);
    return 0;
}
