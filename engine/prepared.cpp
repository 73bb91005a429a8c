// The prepared tables and DELKOR's two jobs read from them. Every step is
// DELKOR's and F5090's own rule (engine/rules.h) on quiet arithmetic; a
// test compares the two paths on a million points, bit for bit.
#include "engine/prepared.h"

#include "engine/curve_tables.h"
#include "engine/rules.h"
#include "engine/working_tables.h"

namespace rarovar::detail {

namespace {

using A = QuietArithmetic;

struct PreparedSet {
    PreparedTable tables[3][2];  // [band][curve]
};

// Kept out of line: the readings that find the tables prepared then call a
// short function.
[[gnu::noinline]] PreparedSet prepare_all() {
    PreparedSet set;
    for (int16_t band = BAND_LOW_VHF_FM; band <= BAND_UHF; ++band) {
        for (int16_t curve = CURVE_50_50; curve <= CURVE_50_10; ++curve) {
            const WorkingTable W = working_table(band, curve);
            PreparedTable& P = set.tables[band][curve];
            P.LX = W.LX;
            P.X = W.X;
            P.XP = PaddedGrid<32>(W.X, W.LX);
            P.YP = PaddedGrid<16>(HGRID, NHGT);
            for (int IY = 1; IY <= PreparedTable::LY + 1; ++IY) {
                for (int IX = 1; IX <= W.LX + 1; ++IX) {
                    itplbv_build_patch(IX, IY, W.LX, NHGT, W.X, HGRID, W.Z);
                    P.patches[(IY - 1) * (W.LX + 1) + (IX - 1)] = itplbv_current_patch();
                }
            }
        }
    }
    return set;
}

// One height of one table read at increasing distances: the distance
// interval moves forward from the last one, and the height interval is
// found once.
class Sweep {
public:
    Sweep(const PreparedTable& T, float HAATC, float ERPDB)
        : T_(T), V_(HAATC), ERPDB_(ERPDB), IY_(itplbv_increasing_interval(HAATC, T.YP.X, NHGT)) {}

    // The field of the station at distance U, not below the last one asked.
    float field(float U) {
        while (IX_ <= T_.LX && U >= T_.X[IX_ - 1]) ++IX_;
        return itplbv_value(T_.patch(IX_, IY_), U, V_) + ERPDB_;
    }

private:
    const PreparedTable& T_;
    float V_;
    float ERPDB_;
    int IY_;
    int IX_ = 1;
};

// The sweep-and-search of DELKOR. The sweep values are computed only as the
// search reaches them: each depends on its own distance alone, and a moved
// sweep's first point is the last point of the one before it. Kept out of
// line, so that the field at a distance stays a short call.
[[gnu::noinline]] bool distance_to_field(float ERP, float ERPDB, float HAATC, int16_t band, float FIELD,
                                         float& DISTANCE, int16_t CURVE, int16_t& IERR) {
    int16_t ICURVE = CURVE;
    for (;;) {
        const float DMAX = curve_end(ICURVE);
        Sweep ends(prepared_table(band, ICURVE), HAATC, ERPDB);
        float start = sweep_start(ICURVE);
        const float first = ends.field(start);
        if (!(FIELD < first)) {
            if (ICURVE == CURVE_50_10) {
                ICURVE = CURVE_50_50;
                continue;
            }
            IERR = code(Code::FREE_SPACE);
            DISTANCE = near_field_distance<A>(ERP, FIELD);
            return true;
        }
        float last = ends.field(sweep_distance(start, NSWEEP - 1));
        while (FIELD < last) {
            start = start + SWEEP_MOVE_KM;
            if (!(start < DMAX)) {
                IERR = code(Code::BEYOND_CURVES);
                DISTANCE = 0.0f;
                return true;
            }
            last = ends.field(sweep_distance(start, NSWEEP - 1));
        }
        Sweep search(prepared_table(band, ICURVE), HAATC, ERPDB);
        float before = search.field(start);
        for (int16_t k = 1; k < NSWEEP; ++k) {
            const float D0 = sweep_distance(start, k - 1);
            const float D1 = sweep_distance(start, k);
            const float after = k == NSWEEP - 1 ? last : search.field(D1);
            if (before >= FIELD && FIELD > after) {
                DISTANCE = crossing<A>(FIELD, D0, before, D1, after, 0x0208);
                if (DISTANCE > DMAX) IERR = code(Code::BEYOND_CURVES);
                return true;
            }
            before = after;
        }
        if (FIELD == last) {
            DISTANCE = sweep_distance(start, NSWEEP - 1);
            if (DISTANCE > DMAX) IERR = code(Code::BEYOND_CURVES);
            return true;
        }
        return false;
    }
}

}  // namespace

const PreparedTable& prepared_table(int16_t band, int16_t curve) {
    static const PreparedSet set = prepare_all();
    return set.tables[band][curve];
}

bool prepared_delkor(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD, float& DISTANCE,
                     const int16_t& SWITCH, const int16_t& CURVE, int16_t& IERR) {
    IERR = refusal(ERP, CHANNEL, CURVE, SWITCH, DISTANCE);
    if (IERR != 0) return true;
    const float ERPDB = station_erp_db(ERP);
    const float HAATC = curve_height(HAAT, IERR);
    const int16_t band = band_number(band_of_channel(CHANNEL));
    if (SWITCH == FIND_DISTANCE) return distance_to_field(ERP, ERPDB, HAATC, band, FIELD, DISTANCE, CURVE, IERR);
    prepared_field_on_curves(ERPDB, HAATC, band, DISTANCE, CURVE, FIELD, IERR);
    return true;
}

void prepared_f5090(const float& ERP, const float& HAAT, const int16_t& CHANNEL, float& FIELD, float& DISTANCE,
                    const int16_t& SWITCH, int16_t& IERR) {
    if (SWITCH == FIND_FIELD) {
        f5090_at_distance(prepared_delkor, ERP, HAAT, CHANNEL, FIELD, DISTANCE, IERR);
        return;
    }
    float ERPDB = 0.0f;
    float HAATC = 0.0f;
    int16_t band = 0;
    if (!f5090_search_inputs<A>(prepared_delkor, ERP, HAAT, CHANNEL, SWITCH, IERR, ERPDB, HAATC, band)) return;
    const float DMAX = curve_end(CURVE_50_50);
    Sweep s50(prepared_table(band, CURVE_50_50), HAATC, ERPDB);
    Sweep s10(prepared_table(band, CURVE_50_10), HAATC, ERPDB);
    // F(50,90) at a sweep distance: F(50,10) is read from F(50,50) inside
    // 15 km, as DELKOR reads it.
    auto f90 = [&](float U) {
        const float F50 = s50.field(U);
        const float F10 = table_curve(CURVE_50_10, U) == CURVE_50_50 ? F50 : s10.field(U);
        return f5090_field(F50, F10);
    };
    // The three sweeps from 1.5 km meet end to start, so their pairs are
    // the pairs of one walk from 1.5 km to 301.5 km in steps of 0.5 km.
    float start = FREE_SPACE_END_KM;
    float before = f90(start);
    if (!(FIELD < before)) {
        IERR = code(Code::FREE_SPACE);
        DISTANCE = near_field_distance<A>(ERP, FIELD);
        return;
    }
    for (;;) {
        for (int16_t k = 1; k < NSWEEP; ++k) {
            const float D0 = sweep_distance(start, k - 1);
            const float D1 = sweep_distance(start, k);
            const float after = f90(D1);
            if (before >= FIELD && FIELD > after) {
                DISTANCE = crossing<A>(FIELD, D0, before, D1, after, 0x020A);
                if (DISTANCE > DMAX) IERR = code(Code::BEYOND_CURVES);
                return;
            }
            before = after;
        }
        start = start + SWEEP_MOVE_KM;
        if (!(start < DMAX)) {
            IERR = code(Code::BEYOND_CURVES);
            DISTANCE = 0.0f;
            return;
        }
    }
}

}  // namespace rarovar::detail
