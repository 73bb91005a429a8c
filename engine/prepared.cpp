// The prepared tables and DELKOR's two jobs read from them. Every step is
// DELKOR's and F5090's own rule (engine/rules.h) on quiet arithmetic; a
// test compares the two paths on a million points, bit for bit.
#include "engine/prepared.h"

#include <algorithm>
#include <cmath>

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

    int height_interval() const { return IY_; }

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

    int height_interval() const { return s50_.height_interval(); }
    float f50_at_15() const { return F50AT15_; }

private:
    float ERPDB_;
    TableSweep s50_, s10_;
    float F50AT15_;
};

// A float no greater than any value the row's nested multiplication gives
// for a distance in [U0, U1]. Every such distance has its offset from the
// patch's origin in [a, b] (the float subtraction keeps the order), and
// the cubic's Bernstein coefficients on [a, b] bound it from below there.
// The float evaluation is within 2 * 3 roundings of the exact cubic at its
// offset, scaled by the sum of the terms' magnitudes; the margin taken is
// more than twice that, and covers the double arithmetic here as well.
inline float row_lower_bound(const ItplbvRow& R, float U0, float U1) {
    const double a = double(U0 - R.X0), b = double(U1 - R.X0);
    const double c0 = R.q[0], c1 = R.q[1], c2 = R.q[2], c3 = R.q[3];
    const double h = b - a;
    // The cubic in s = (t - a) / h: d0 + d1 s + d2 s^2 + d3 s^3.
    const double d0 = c0 + a * (c1 + a * (c2 + a * c3));
    const double d1 = (c1 + a * (2.0 * c2 + 3.0 * a * c3)) * h;
    const double d2 = (c2 + 3.0 * a * c3) * h * h;
    const double d3 = c3 * h * h * h;
    const double b1 = d0 + d1 / 3.0;
    const double b2 = d0 + (2.0 * d1 + d2) / 3.0;
    const double b3 = d0 + d1 + d2 + d3;
    const double low = std::min(std::min(d0, b1), std::min(b2, b3));
    const double w = std::max(std::fabs(a), std::fabs(b));
    const double size = std::fabs(c0) + w * (std::fabs(c1) + w * (std::fabs(c2) + w * std::fabs(c3)));
    const double bound = low - 1e-6 * size - 1e-30;
    // Rounded to float no higher than the bound: a conversion moves a value
    // by at most half a float unit, or by a subnormal's step near zero.
    return float(bound - 1.2e-7 * std::fabs(bound) - 1e-37);
}

// One table at one height over a run of sweep points that all read the
// same patch, or all lie on the table's straight continuation: the values
// TableSweep gives for them, bit for bit, at any point in any order.
class TablePiece {
public:
    // The piece of the table that distance U reads; `last` is set to
    // whether a distance D stays on it: D below the next grid line (or, on
    // the last line itself, at most that line), or anything on the
    // continuation.
    void enter(const PreparedTable& T, int IY, float V, float DL, float DP, float U) {
        DL_ = DL;
        if (U > DL) {
            if (!continued_) {
                FL_ = prepared_surface(T, DL, V);
                FP_ = prepared_surface(T, DP, V);
                continued_ = true;
            }
            DP_ = DP;
            on_continuation_ = true;
            limit_ = INFINITY;
            inclusive_ = true;
            return;
        }
        // The runs move outwards, so the interval is walked on from the
        // last one's.
        int IX = U >= last_U_ ? IX_ : 1;
        while (IX <= T.LX && U >= T.X[IX - 1]) ++IX;
        IX_ = IX;
        last_U_ = U;
        row_ = itplbv_row(T.patch(IX, IY), V);
        on_continuation_ = false;
        limit_ = IX <= T.LX ? T.X[IX - 1] : DL;
        inclusive_ = IX > T.LX;
    }
    bool holds(float D) const { return inclusive_ ? D <= limit_ : D < limit_; }
    float limit() const { return limit_; }
    float value(float U) const {
        return on_continuation_ ? beyond_table(FL_, FP_, DL_, DP_, U) : itplbv_row_value(row_, U);
    }
    // No value of the piece for a distance in [U0, U1] is below this. The
    // continuation is monotonic in float arithmetic as in exact, so its
    // least value is at an end.
    float lower_bound(float U0, float U1) const {
        if (on_continuation_) return std::min(value(U0), value(U1));
        return row_lower_bound(row_, U0, U1);
    }

private:
    ItplbvRow row_{};
    int IX_ = 1;
    float last_U_ = -INFINITY;
    bool on_continuation_ = false;
    bool continued_ = false;
    bool inclusive_ = false;
    float limit_ = 0.0f;
    float FL_ = 0.0f, FP_ = 0.0f, DL_ = 0.0f, DP_ = 0.0f;
};

// The sweep points of one search on the curve family CURVE, taken a run at
// a time: a run is the points from one on that read the same pieces of
// the tables. Within a run any point's field is one patch evaluation, and
// a lower bound on the run's fields lets the search pass a run that cannot
// hold the crossing without reading its points.
template <int16_t CURVE>
class SweepRuns {
public:
    // For the sweep from `start` of the curves `ends` reads.
    SweepRuns(int16_t band, float HAATC, float ERPDB, float start, const CurveSweep<CURVE>& ends)
        : band_(band),
          V_(HAATC),
          ERPDB_(ERPDB),
          start_(start),
          IY_(ends.height_interval()),
          F50AT15_(ends.f50_at_15()) {}

    float distance(int16_t k) const { return sweep_distance(start_, k); }

    // Makes the run that starts at sweep point k the current one, and
    // returns its last point.
    int16_t enter(int16_t k) {
        const float U = distance(k);
        p50_.enter(prepared_table(band_, CURVE_50_50), IY_, V_, last_distance(CURVE_50_50),
                   distance_before_last(CURVE_50_50), U);
        if constexpr (CURVE == CURVE_50_10) {
            p10_.enter(prepared_table(band_, CURVE_50_10), IY_, V_, last_distance(CURVE_50_10),
                       distance_before_last(CURVE_50_10), U);
            own_table_ = table_curve(CURVE_50_10, U) == CURVE_50_10;
        }
        // The last point on the same pieces: a guess from the step, then
        // moved to the exact one (the sweep's distances only grow).
        const auto same = [&](int16_t j) {
            const float D = distance(j);
            if constexpr (CURVE == CURVE_50_10) {
                if ((table_curve(CURVE_50_10, D) == CURVE_50_10) != own_table_ || !p10_.holds(D)) return false;
            }
            return p50_.holds(D);
        };
        float limit = p50_.limit();
        if constexpr (CURVE == CURVE_50_10) {
            limit = std::min(limit, own_table_ ? p10_.limit() : F50_10_START_KM);
        }
        int16_t e = NSWEEP - 1;
        if (limit < INFINITY) {
            const float steps = (limit - start_) / SWEEP_STEP_KM;
            e = steps < float(k) ? k : steps > float(NSWEEP - 1) ? int16_t(NSWEEP - 1) : int16_t(steps);
        }
        while (e + 1 < NSWEEP && same(int16_t(e + 1))) ++e;
        while (e > k && !same(e)) --e;
        return e;
    }

    // The station's field at a point of the current run.
    float field(int16_t k) const {
        const float U = distance(k);
        const float F50 = p50_.value(U);
        if constexpr (CURVE == CURVE_50_50) {
            return F50 + ERPDB_;
        } else {
            if (!own_table_) return F50 + ERPDB_;
            return f5010_field(p10_.value(U), F50, F50AT15_) + ERPDB_;
        }
    }

    // Whether every point from k0 to k1 of the current run is proven to
    // have a field of at least FIELD (false when it cannot be shown). The
    // field is a sum and a max-min of values each bounded below, all of
    // which keep their order in float arithmetic.
    bool none_below(int16_t k0, int16_t k1, float FIELD) const {
        const float U0 = distance(k0), U1 = distance(k1);
        const float L50 = p50_.lower_bound(U0, U1);
        if (L50 + ERPDB_ >= FIELD) return true;  // F(50,10) is never below F(50,50)
        if constexpr (CURVE == CURVE_50_10) {
            if (own_table_) return f5010_field(p10_.lower_bound(U0, U1), L50, F50AT15_) + ERPDB_ >= FIELD;
        }
        return false;
    }

private:
    int16_t band_;
    float V_, ERPDB_, start_;
    int IY_;
    float F50AT15_;
    TablePiece p50_, p10_;
    bool own_table_ = false;
};

// The first sweep point from 1 on whose field is below FIELD, with the
// field at the point before it, or -1 when there is none: where DELKOR's
// walk over the pairs, point by point, first meets a pair with
// before >= FIELD > after. The sweep's first field is above FIELD (it was
// tested), and every field is a number, so the first point below FIELD is
// that pair's end. A run proven to hold no point below FIELD is passed
// whole; in the others the point is found by halving, which is then
// proven to be the run's first (or the run is walked point by point).
template <int16_t CURVE>
int16_t first_below(SweepRuns<CURVE>& runs, float FIELD, float last, float& at_first, float& at_before) {
    for (int16_t k = 1; k < NSWEEP;) {
        const int16_t e = runs.enter(k);
        if (!runs.none_below(k, e, FIELD)) {
            auto field = [&](int16_t j) { return j == NSWEEP - 1 ? last : runs.field(j); };
            int16_t j = -1;
            if (field(e) < FIELD) {
                int16_t lo = k, hi = e;
                while (lo < hi) {
                    const int16_t mid = int16_t((lo + hi) / 2);
                    if (field(mid) < FIELD) hi = mid;
                    else lo = int16_t(mid + 1);
                }
                if (hi == k || runs.none_below(k, int16_t(hi - 1), FIELD)) j = hi;
            }
            if (j < 0) {
                for (int16_t i = k; i <= e && j < 0; ++i)
                    if (field(i) < FIELD) j = i;
            }
            if (j >= 0) {
                at_first = field(j);
                at_before = j > k ? runs.field(int16_t(j - 1)) : NAN;  // NaN: the point before the run
                return j;
            }
        }
        k = int16_t(e + 1);
    }
    return -1;
}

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
    float first_field = ends.field(start);
    if (!(FIELD < first_field)) return Search::TOO_STRONG;
    float last = ends.field(sweep_distance(start, NSWEEP - 1));
    while (FIELD < last) {
        first_field = last;  // a moved sweep starts at the last point of the one before
        start = start + SWEEP_MOVE_KM;
        if (!(start < SEARCH_END_KM)) {
            IERR = code(Code::BEYOND_CURVES);
            DISTANCE = 0.0f;
            return Search::ANSWERED;
        }
        last = ends.field(sweep_distance(start, NSWEEP - 1));
    }
    const auto field = [&](float D) { return curve_field(prepared_read(band), ICURVE, D, HAATC) + ERPDB; };
    SweepRuns<ICURVE> runs(band, HAATC, ERPDB, start, ends);
    float after = 0.0f, before = 0.0f;
    const int16_t k = first_below(runs, FIELD, last, after, before);
    if (k > 0) {
        const float D0 = sweep_distance(start, int16_t(k - 1));
        const float D1 = sweep_distance(start, k);
        // The point before a run: read alone, the same value its own run gives.
        if (std::isnan(before)) before = k == 1 ? first_field : field(D0);
        found_distance(pair_crossing<A>(field, FIELD, D0, before, D1, after, 0x0208), DMAX, DISTANCE, IERR);
        return Search::ANSWERED;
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
