/*
 * Turns candidate tables into the answers the engine would give, either by interpolating one table
 * directly or by going through the tables the engine has loaded. The read_surface calls take their
 * table as an argument and need no loading. read_curves and engine_answer take no table and depend
 * on what load_table last put in place, so the band must be loaded first.
 */
#include "tools/curvegen/probe.h"

#include <algorithm>
#include <cmath>

#include "engine/curve_tables.h"
#include "engine/delkor.h"
#include "engine/f5090.h"
#include "engine/rules.h"
#include "engine/working_tables.h"
#include "interp/itplbv.h"

using namespace rarovar;

namespace curvegen {

namespace {

// Transposes the table so that distance runs fastest, the layout handed to ITPLBV: with LX = 25
// and 13 heights, table[2 * 13 + 3] goes to Z[3 * 25 + 2].
void working_form(const StoredTable& table, int16_t LX, std::vector<float>& Z) {
    Z.resize(table.size());
    for (int16_t i = 0; i < LX; ++i) {
        for (int16_t j = 0; j < NHGT; ++j) Z[j * LX + i] = table[i * NHGT + j];
    }
}
}  // namespace

void read_surface(int curve, const StoredTable& table, int n, const float* d, const float* h, float* w) {
    const int16_t LX = curve == 0 ? NDIST50 : NDIST10;
    static std::vector<float> Z;
    working_form(table, LX, Z);
    ITPLBV(1, LX, NHGT, curve == 0 ? DGRID50 : DGRID10, HGRID, Z.data(), static_cast<int16_t>(n), d, h, w);
}

float read_surface(int curve, const StoredTable& table, float d, float h) {
    float w = 0.0f;
    read_surface(curve, table, 1, &d, &h, &w);
    return w;
}

void load_table(int band, int curve, const StoredTable& table) {
    load_working_table(static_cast<int16_t>(band), static_cast<int16_t>(curve), table.data());
}

void read_curves(int band, int n, const float* d, float h, float* F50, float* F10) {
    // One height serves the whole curve, so this array is filled once and used again for every
    // block, including a shorter last one.
    const std::vector<float> V(rarovar::detail::NSWEEP, h);
    for (int k = 0; k < n; k += rarovar::detail::NSWEEP) {
        const int16_t m = static_cast<int16_t>(std::min<int>(rarovar::detail::NSWEEP, n - k));
        rarovar::detail::read_sweep(static_cast<int16_t>(band), m, d + k, V.data(), F50 + k, F10 + k);
    }
}

float power_db(double erp) { return 10.0f * std::log10(static_cast<float>(erp)); }

double engine_answer(const Reference& ref) {
    const float ERP = static_cast<float>(ref.erp);
    const float HAAT = static_cast<float>(ref.haat);
    const int16_t CHANNEL = static_cast<int16_t>(ref.channel);
    // 1 asks for the field at a given distance, 2 for the distance at which a given field is
    // found; the return below picks the matching variable.
    const int16_t SWITCH = ref.is_field ? 1 : 2;
    int16_t IERR = 0;
    float FIELD = static_cast<float>(ref.field);
    float DISTANCE = ref.is_field ? static_cast<float>(ref.distance) : 0.0f;
    if (ref.curve == CURVE_F90) {
        F5090(ERP, HAAT, CHANNEL, FIELD, DISTANCE, SWITCH, IERR);
    } else {
        DELKOR(ERP, HAAT, CHANNEL, FIELD, DISTANCE, SWITCH, static_cast<int16_t>(ref.curve), IERR);
    }
    return ref.is_field ? FIELD : DISTANCE;
}

bool reproduces(const Reference& ref, double answer) {
    // Half a unit of the second decimal: a published 60.00 accepts 59.996 but not 60.006.
    if (ref.is_field) return std::fabs(answer - ref.field) < 0.005;
    return std::fabs(answer - ref.distance) <= ref.tolerance();
}

}  // namespace curvegen
