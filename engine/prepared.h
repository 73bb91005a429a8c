#pragma once
// The curve tables prepared for the library: every patch of every table
// built once, so that a reading is an interval lookup and one patch
// evaluation. The values are the ones ITPLBV gives for the same points, bit
// for bit: the patches are ITPLBV's own, found by its own interval search
// and evaluated by its own formula.
//
// DELKOR and F5090 again, on the prepared tables. They take the same
// arguments and give the same results, but write nothing to the console
// and never end the program: where the checked arithmetic of DELKOR would
// write a report and go on, they go on with the value it delivers. Nothing
// here keeps working storage between calls (each thread remembers the last
// ERP with its logarithm, which changes no answer), so calls may run in
// several threads at once (the first call prepares the tables, once).
#include <cstdint>

#include "engine/curve_tables.h"
#include "engine/rules.h"
#include "interp/itplbv_internal.h"

namespace rarovar::detail {

// A prepared table: its grids and the patches of every interval pair,
// IX = 1 .. LX + 1 by IY = 1 .. LY + 1 of the height grid.
struct PreparedTable {
    static constexpr int MAX_LX = 30;
    static constexpr int LY = 13;
    int LX = 0;
    const float* X = nullptr;
    // The distance and height grids for the interval count.
    PaddedGrid<32> XP{nullptr, 0};
    PaddedGrid<16> YP{nullptr, 0};
    ItplbvPatch patches[(MAX_LX + 1) * (LY + 1)];
    // For each interval pair, a value no reading of its patch goes below
    // for a distance and a height the engine reads it at (the distance
    // search reads a table from where its sweep starts, a height between
    // the engine's limits): the distance search passes a patch by it.
    float floors[(MAX_LX + 1) * (LY + 1)];
    static_assert(MAX_LX <= 32 && LY <= 16);

    const ItplbvPatch& patch(int IX, int IY) const { return patches[(IY - 1) * (LX + 1) + (IX - 1)]; }
    float floor(int IX, int IY) const { return floors[(IY - 1) * (LX + 1) + (IX - 1)]; }
};

// The prepared table of a band and a curve number (0 = F(50,50),
// 1 = F(50,10)), made from the engine's working matrices on the first call
// of any of these functions. A table loaded into the working matrices after
// that (only the curve-fitting tool does so) is not seen here.
const PreparedTable& prepared_table(int16_t band, int16_t curve);

// The surface of a prepared table at (U, V): the patch of the point's
// interval pair, found by ITPLBV's own search.
inline float prepared_surface(const PreparedTable& T, float U, float V) {
    const int IX = itplbv_increasing_interval(U, T.XP.X, T.LX);
    const int IY = itplbv_increasing_interval(V, T.YP.X, NHGT);
    return itplbv_value(T.patch(IX, IY), U, V);
}

// The band's prepared tables as a reading the rules of engine/rules.h
// take, read(curve, U, V).
inline auto prepared_read(int16_t band) {
    return [band](int16_t curve, float U, float V) { return prepared_surface(prepared_table(band, curve), U, V); };
}

// The ERP in dBk. A station is mostly asked about many times in a row (a
// contour's radials, a batch of points, a map), so each thread keeps the
// last power and its logarithm: the same function of the same power, only
// not computed again.
inline float station_erp_db(float ERP) {
    thread_local float last_ERP = 1.0f;
    thread_local float last_ERPDB = 0.0f;
    if (!(ERP == last_ERP)) {
        last_ERPDB = erp_db<QuietArithmetic>(ERP, 0x0201);
        last_ERP = ERP;
    }
    return last_ERPDB;
}

// The field at a distance once the arguments have passed DELKOR's tests,
// for ERPDB, the height for the curves and the band. Defined here
// so that a caller of the single field at a distance compiles it in line.
inline void prepared_field_on_curves(float ERPDB, float HAATC, int16_t band, float DISTANCE, int16_t CURVE,
                                     float& FIELD, int16_t& IERR) {
    field_at_distance<QuietArithmetic>(prepared_read(band), ERPDB, HAATC, DISTANCE, CURVE, FIELD, IERR);
}

// DELKOR's field at a distance on the prepared tables (SWITCH 1), in line:
// the same tests, codes and values as prepared_delkor gives for it.
inline void prepared_field_at(float ERP, float HAAT, int16_t CHANNEL, float DISTANCE, int16_t CURVE, float& FIELD,
                              int16_t& IERR) {
    IERR = refusal(ERP, CHANNEL, CURVE, FIND_FIELD, DISTANCE);
    if (IERR != 0) return;
    const float ERPDB = station_erp_db(ERP);
    const float HAATC = curve_height(HAAT, IERR);
    const int16_t band = band_number(band_of_channel(CHANNEL));
    prepared_field_on_curves(ERPDB, HAATC, band, DISTANCE, CURVE, FIELD, IERR);
}

// DELKOR's job on the prepared tables. Returns false in the one case where
// DELKOR writes its logic-error report (DISTANCE then keeps its value).
bool prepared_delkor(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD, float& DISTANCE,
                     const int16_t& SWITCH, const int16_t& CURVE, int16_t& IERR);

// F5090's job on the prepared tables.
void prepared_f5090(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD, float& DISTANCE,
                    const int16_t& SWITCH, int16_t& IERR);

}  // namespace rarovar::detail
