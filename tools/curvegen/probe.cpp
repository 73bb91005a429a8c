#include "tools/curvegen/probe.h"

#include <cmath>

#include "engine/curve_tables.h"
#include "engine/delkor.h"
#include "interp/itplbv.h"

namespace curvegen {

namespace {
constexpr int16_t FM_CHANNEL = 265;

void working_form(const StoredTable& table, int16_t LX, std::vector<float>& Z) {
    Z.resize(table.size());
    for (int16_t i = 0; i < LX; ++i) {
        for (int16_t j = 0; j < NHGT; ++j) Z[j * LX + i] = table[i * NHGT + j];
    }
}
}  // namespace

void read_surface(int curve, const StoredTable& table, int n, const float* d, const float* h,
                  float* w) {
    const int16_t LX = curve == 0 ? NDIST50 : NDIST10;
    static std::vector<float> Z;
    working_form(table, LX, Z);
    ITPLBV(1, LX, NHGT, curve == 0 ? DGRID50 : DGRID10, HGRID, Z.data(), static_cast<int16_t>(n), d,
           h, w);
}

float read_surface(int curve, const StoredTable& table, float d, float h) {
    float w = 0.0f;
    read_surface(curve, table, 1, &d, &h, &w);
    return w;
}

void load_low_band(int curve, const StoredTable& table) {
    load_working_table(BAND_LOW_VHF_FM, static_cast<int16_t>(curve), table.data());
}

float power_db(double erp) { return 10.0f * std::log10(static_cast<float>(erp)); }

double engine_answer(const Reference& ref) {
    const float ERP = static_cast<float>(ref.erp);
    const float HAAT = static_cast<float>(ref.haat);
    const int16_t CURVE = static_cast<int16_t>(ref.curve);
    int16_t IERR = 0;
    float FIELD = static_cast<float>(ref.field);
    float DISTANCE = static_cast<float>(ref.distance);
    if (ref.is_field) {
        DELKOR(ERP, HAAT, FM_CHANNEL, FIELD, DISTANCE, 1, CURVE, IERR);
        return FIELD;
    }
    DISTANCE = 0.0f;
    DELKOR(ERP, HAAT, FM_CHANNEL, FIELD, DISTANCE, 2, CURVE, IERR);
    return DISTANCE;
}

bool reproduces(const Reference& ref, double answer) {
    if (ref.is_field) return std::fabs(answer - ref.field) < 0.005;
    return std::fabs(answer - ref.distance) < 0.05;
}

}  // namespace curvegen
