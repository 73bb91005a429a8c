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

// One height of one table read at increasing distances, with its straight
// continuation beyond its last distance: the distance interval moves
// forward from the last one, the height interval is found once, and the
// continuation's two readings are made when it is first reached.
class TableSweep {
public:
    TableSweep(const PreparedTable& T, int16_t curve, float HAATC)
        : T_(T),
          V_(HAATC),
          IY_(itplbv_increasing_interval(HAATC, T.YP.X, NHGT)),
          DL_(last_distance(curve)),
          DP_(distance_before_last(curve)) {}

    // The value for 1 kW at distance U, not below the last one asked. In
    // line in the search's walk, the continuation out of it.
    [[gnu::always_inline]] float value(float U) {
        if (U > DL_) return continued(U);
        const int IX = IX_;
        while (IX_ <= T_.LX && U >= T_.X[IX_ - 1]) ++IX_;
        if (IX_ != IX || !row_ready_) next_row();
        return itplbv_row_value(row_, U);
    }

private:
    // The patch's cubic in distance at this height, made once a patch: a
    // sweep reads many points on each.
    [[gnu::noinline]] void next_row() {
        row_ = itplbv_row(T_.patch(IX_, IY_), V_);
        row_ready_ = true;
    }

    [[gnu::noinline]] float continued(float U) {
        if (!continued_) {
            FL_ = prepared_surface(T_, DL_, V_);
            FP_ = prepared_surface(T_, DP_, V_);
            continued_ = true;
        }
        return beyond_table(FL_, FP_, DL_, DP_, U);
    }

    const PreparedTable& T_;
    float V_;
    int IY_;
    int IX_ = 1;
    float DL_, DP_;
    bool continued_ = false;
    float FL_ = 0.0f, FP_ = 0.0f;
    bool row_ready_ = false;
    ItplbvRow row_{};
};

// The fields of a station on one curve family (F(50,50) or F(50,10)) at
// one height, read at increasing distances: curve_field (engine/rules.h)
// for each point.
template <int16_t CURVE>
class CurveSweep {
public:
    CurveSweep(int16_t band, float HAATC, float ERPDB)
        : ERPDB_(ERPDB),
          s50_(prepared_table(band, CURVE_50_50), CURVE_50_50, HAATC),
          s10_(prepared_table(band, CURVE_50_10), CURVE_50_10, HAATC),
          F50AT15_(CURVE == CURVE_50_10 ? prepared_surface(prepared_table(band, CURVE_50_50), F50_10_START_KM, HAATC)
                                        : 0.0f) {}

    // F(50,50) and F(50,10) for 1 kW at distance U (for a sweep of F(50,10)).
    [[gnu::always_inline]] void values(float U, float& F50, float& F10) {
        F50 = s50_.value(U);
        F10 = table_curve(CURVE_50_10, U) == CURVE_50_50 ? F50 : f5010_field(s10_.value(U), F50, F50AT15_);
    }

    // The station's field on its curve family at distance U.
    [[gnu::always_inline]] float field(float U) {
        if constexpr (CURVE == CURVE_50_50) {
            return s50_.value(U) + ERPDB_;
        } else {
            float F50 = 0.0f, F10 = 0.0f;
            values(U, F50, F10);
            return F10 + ERPDB_;
        }
    }

private:
    float ERPDB_;
    TableSweep s50_, s10_;
    float F50AT15_;
};

// How the search on one curve family ended.
enum class Search {
    ANSWERED,    // DISTANCE and IERR written
    TOO_STRONG,  // the field is at least the curve's first sweep field
    NO_PAIR,     // DELKOR's logic-error case
};

// The sweep-and-search of DELKOR on the curve family ICURVE. The sweep
// values are computed only as the search reaches them: each depends on its
// own distance alone, and a moved sweep's first point is the last point of
// the one before it.
template <int16_t ICURVE>
Search search_curve(float ERPDB, float HAATC, int16_t band, float FIELD, float& DISTANCE, int16_t& IERR) {
    const float DMAX = curve_end(ICURVE);
    CurveSweep<ICURVE> ends(band, HAATC, ERPDB);
    float start = sweep_start(ICURVE);
    if (!(FIELD < ends.field(start))) return Search::TOO_STRONG;
    float last = ends.field(sweep_distance(start, NSWEEP - 1));
    while (FIELD < last) {
        start = start + SWEEP_MOVE_KM;
        if (!(start < SEARCH_END_KM)) {
            IERR = code(Code::BEYOND_CURVES);
            DISTANCE = 0.0f;
            return Search::ANSWERED;
        }
        last = ends.field(sweep_distance(start, NSWEEP - 1));
    }
    CurveSweep<ICURVE> search(band, HAATC, ERPDB);
    float before = search.field(start);
    for (int16_t k = 1; k < NSWEEP; ++k) {
        const float D0 = sweep_distance(start, k - 1);
        const float D1 = sweep_distance(start, k);
        const float after = k == NSWEEP - 1 ? last : search.field(D1);
        if (before >= FIELD && FIELD > after) {
            const auto field = [&](float D) { return curve_field(prepared_read(band), ICURVE, D, HAATC) + ERPDB; };
            found_distance(pair_crossing<A>(field, FIELD, D0, before, D1, after, 0x0208), DMAX, DISTANCE, IERR);
            return Search::ANSWERED;
        }
        before = after;
    }
    if (FIELD == last) {
        found_distance(sweep_distance(start, NSWEEP - 1), DMAX, DISTANCE, IERR);
        return Search::ANSWERED;
    }
    return Search::NO_PAIR;
}

// DELKOR's distance to a field: on F(50,10) from 15 km, or, for a field too
// strong for it, on F(50,50) from 1.5 km, and free space for a field too
// strong for that. Kept out of line, so that the field at a distance stays
// a short call.
[[gnu::noinline]] bool distance_to_field(float ERP, float ERPDB, float HAATC, int16_t band, float FIELD,
                                         float& DISTANCE, int16_t CURVE, int16_t& IERR) {
    if (CURVE == CURVE_50_10) {
        const Search s = search_curve<CURVE_50_10>(ERPDB, HAATC, band, FIELD, DISTANCE, IERR);
        if (s != Search::TOO_STRONG) return s == Search::ANSWERED;
    }
    const Search s = search_curve<CURVE_50_50>(ERPDB, HAATC, band, FIELD, DISTANCE, IERR);
    if (s == Search::TOO_STRONG) {
        IERR = code(Code::FREE_SPACE);
        DISTANCE = near_field_distance<A>(ERP, FIELD);
    }
    return s != Search::NO_PAIR;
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
    CurveSweep<CURVE_50_10> curves(band, HAATC, ERPDB);
    auto f90 = [&](float U) {
        float F50 = 0.0f, F10 = 0.0f;
        curves.values(U, F50, F10);
        return f5090_field(F50 + ERPDB, F10 + ERPDB);
    };
    // The sweeps from 1.5 km meet end to start, so their pairs are the
    // pairs of one walk from 1.5 km outwards in steps of 0.5 km.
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
                const auto field = [&](float D) { return f5090_reading(prepared_read(band), D, HAATC, ERPDB); };
                found_distance(pair_crossing<A>(field, FIELD, D0, before, D1, after, 0x020A), DMAX, DISTANCE, IERR);
                return;
            }
            before = after;
        }
        start = start + SWEEP_MOVE_KM;
        if (!(start < SEARCH_END_KM)) {
            IERR = code(Code::BEYOND_CURVES);
            DISTANCE = 0.0f;
            return;
        }
    }
}

}  // namespace rarovar::detail
