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

// The Bernstein coefficients on [a, b] of the cubic c[0] + c[1] t +
// c[2] t^2 + c[3] t^3: the cubic lies above the least of them there.
void bernstein(const double c[4], double a, double b, double out[4]) {
    const double h = b - a;
    // The cubic in s = (t - a) / h: d0 + d1 s + d2 s^2 + d3 s^3.
    const double d0 = c[0] + a * (c[1] + a * (c[2] + a * c[3]));
    const double d1 = (c[1] + a * (2.0 * c[2] + 3.0 * a * c[3])) * h;
    const double d2 = (c[2] + 3.0 * a * c[3]) * h * h;
    const double d3 = c[3] * h * h * h;
    out[0] = d0;
    out[1] = d0 + d1 / 3.0;
    out[2] = d0 + (2.0 * d1 + d2) / 3.0;
    out[3] = d0 + d1 + d2 + d3;
}

// A float no greater than `bound`: a conversion moves a value by at most
// half a float unit, or by a subnormal's step near zero.
float float_below(double bound) { return float(bound - 1.2e-7 * std::fabs(bound) - 1e-37); }

// A float below every value the patch's evaluation (its row at the height,
// then the row at the distance) gives for distances in [U0, U1] and
// heights in [V0, V1]. Its bicubic lies above the least of its 16
// Bernstein coefficients on the rectangle of offsets (the float
// subtractions keep the order, so every offset read lies in it); each of
// the two nested multiplications is within 2 * 3 roundings of exact,
// scaled by the sum of the terms' magnitudes, and the margin taken is
// more than twice the two together.
float patch_floor(const ItplbvPatch& P, float U0, float U1, float V0, float V1) {
    const double ax = double(U0 - P.X0), bx = double(U1 - P.X0);
    const double ay = double(V0 - P.Y0), by = double(V1 - P.Y0);
    double in_x[4][4];  // [power of dy][Bernstein index in x]
    for (int j = 0; j < 4; ++j) {
        const double c[4] = {P.COEF[j][0], P.COEF[j][1], P.COEF[j][2], P.COEF[j][3]};
        bernstein(c, ax, bx, in_x[j]);
    }
    double low = INFINITY;
    for (int m = 0; m < 4; ++m) {
        const double c[4] = {in_x[0][m], in_x[1][m], in_x[2][m], in_x[3][m]};
        double b[4];
        bernstein(c, ay, by, b);
        for (double v : b) low = std::min(low, v);
    }
    const double wx = std::max(std::fabs(ax), std::fabs(bx)), wy = std::max(std::fabs(ay), std::fabs(by));
    double size = 0.0, wyj = 1.0;
    for (int j = 0; j < 4; ++j, wyj *= wy) {
        double term = wyj;
        for (int i = 0; i < 4; ++i, term *= wx) size += std::fabs(double(P.COEF[j][i])) * term;
    }
    return float_below(low - 2e-6 * size - 1e-30);
}

// The floor of each patch of a table over the distances and heights its
// interval pair covers: from the first distance the search reads the table
// at (`first`) and the least height the engine reads; the last interval of
// distance holds the last line alone (beyond it the table is continued).
void prepare_floors(PreparedTable& P, float first) {
    for (int IY = 1; IY <= PreparedTable::LY + 1; ++IY) {
        const float V0 = IY == 1 ? HAAT_M_MIN : HGRID[IY - 2];
        const float V1 = IY == PreparedTable::LY + 1 ? HAAT_M_MAX : HGRID[IY - 1];
        for (int IX = 1; IX <= P.LX + 1; ++IX) {
            const float U0 = IX == 1 ? first : P.X[IX - 2];
            const float U1 = IX == P.LX + 1 ? P.X[P.LX - 1] : P.X[IX - 1];
            P.floors[(IY - 1) * (P.LX + 1) + (IX - 1)] =
                U0 <= U1 ? patch_floor(P.patch(IX, IY), U0, U1, V0, V1) : -INFINITY;
        }
    }
}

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
            prepare_floors(P, sweep_start(curve));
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

// A float no greater than any value the row's nested multiplication gives
// for a distance in [U0, U1]: as patch_floor, in one variable.
inline float row_lower_bound(const ItplbvRow& R, float U0, float U1) {
    const double a = double(U0 - R.X0), b = double(U1 - R.X0);
    const double c[4] = {R.q[0], R.q[1], R.q[2], R.q[3]};
    double B[4];
    bernstein(c, a, b, B);
    const double low = std::min(std::min(B[0], B[1]), std::min(B[2], B[3]));
    const double w = std::max(std::fabs(a), std::fabs(b));
    const double size = std::fabs(c[0]) + w * (std::fabs(c[1]) + w * (std::fabs(c[2]) + w * std::fabs(c[3])));
    return float_below(low - 1e-6 * size - 1e-30);
}

// The distance interval of a table's grid that TableSweep reads at U
// (1 + the lines at or below it), or 0 beyond the last line, where the
// table is continued.
int table_interval(const float* X, int LX, float U) {
    if (U > X[LX - 1]) return 0;
    int IX = 1;
    while (IX <= LX && U >= X[IX - 1]) ++IX;
    return IX;
}

// A run of a sweep: consecutive points that read the same interval of
// each table (or its continuation), and the same table for F(50,10).
struct SweepRun {
    int16_t first = 0, last = 0;
    int8_t IX50 = 0, IX10 = 0;  // 0: the continuation
    bool own_table = false;     // F(50,10) read from its own table
};

// The runs of each sweep of a curve family's search. The sweep distances
// do not depend on the station, so neither do its runs.
struct SweepPlan {
    // A run ends only where a point passes a line of either grid, a last
    // line (into the continuation) or 15 km.
    static constexpr int MAX_RUNS = NDIST50 + NDIST10 + 3;
    int count = 0;
    SweepRun runs[MAX_RUNS];
};

constexpr int MAX_SWEEPS = 8;

struct SweepPlans {
    SweepPlan plans[2][MAX_SWEEPS];  // [curve family][sweep, from the first]
    int8_t IX15 = 0;                 // F(50,50)'s interval at 15 km
};

SweepPlans make_plans() {
    SweepPlans P;
    P.IX15 = int8_t(table_interval(DGRID50, NDIST50, F50_10_START_KM));
    for (int16_t family = CURVE_50_50; family <= CURVE_50_10; ++family) {
        float start = sweep_start(family);
        for (int m = 0; m < MAX_SWEEPS && start < SEARCH_END_KM; ++m, start = start + SWEEP_MOVE_KM) {
            SweepPlan& plan = P.plans[family][m];
            for (int16_t k = 0; k < NSWEEP; ++k) {
                const float D = sweep_distance(start, k);
                SweepRun r;
                r.first = r.last = k;
                r.IX50 = int8_t(table_interval(DGRID50, NDIST50, D));
                r.own_table = family == CURVE_50_10 && table_curve(CURVE_50_10, D) == CURVE_50_10;
                if (r.own_table) r.IX10 = int8_t(table_interval(DGRID10, NDIST10, D));
                SweepRun* back = plan.count > 0 ? &plan.runs[plan.count - 1] : nullptr;
                if (back != nullptr && back->IX50 == r.IX50 && back->IX10 == r.IX10 && back->own_table == r.own_table)
                    back->last = k;
                else plan.runs[plan.count++] = r;
            }
        }
    }
    return P;
}

const SweepPlans& sweep_plans() {
    static const SweepPlans plans = make_plans();
    return plans;
}

// One table of a station, at its height: a patch evaluation in a run, the
// straight continuation beyond the last line (its two readings made when
// first needed). The same values TableSweep gives, bit for bit.
class StationTable {
public:
    StationTable(const PreparedTable& T, int16_t curve, int IY, float V)
        : T_(T), IY_(IY), V_(V), DL_(last_distance(curve)), DP_(distance_before_last(curve)) {}

    // The patch of interval IX (not 0) at the station's height.
    ItplbvRow row(int IX) const { return itplbv_row(T_.patch(IX, IY_), V_); }
    float floor(int IX) const { return T_.floor(IX, IY_); }

    float continued(float U) {
        if (!continued_) {
            FL_ = prepared_surface(T_, DL_, V_);
            FP_ = prepared_surface(T_, DP_, V_);
            continued_ = true;
        }
        return beyond_table(FL_, FP_, DL_, DP_, U);
    }

private:
    const PreparedTable& T_;
    int IY_;
    float V_;
    float DL_, DP_;
    bool continued_ = false;
    float FL_ = 0.0f, FP_ = 0.0f;
};

// The fields of a station on the curve family CURVE at the points of a
// sweep's runs.
template <int16_t CURVE>
class StationSweep {
public:
    StationSweep(int16_t band, float HAATC, float ERPDB)
        : ERPDB_(ERPDB),
          IY_(itplbv_increasing_interval(HAATC, prepared_table(band, CURVE_50_50).YP.X, NHGT)),
          t50_(prepared_table(band, CURVE_50_50), CURVE_50_50, IY_, HAATC),
          t10_(prepared_table(band, CURVE_50_10), CURVE_50_10, IY_, HAATC),
          F50AT15_(CURVE == CURVE_50_10 ? itplbv_row_value(t50_.row(sweep_plans().IX15), F50_10_START_KM) : 0.0f) {}

    // One run entered: its rows are made as its points are read.
    class Run {
    public:
        Run(StationSweep& s, const SweepRun& r) : s_(s), r_(r) {}

        float field(float U) {
            const float F50 = r_.IX50 > 0 ? itplbv_row_value(row50(), U) : s_.t50_.continued(U);
            if (CURVE == CURVE_50_50 || !r_.own_table) return F50 + s_.ERPDB_;
            const float T10 = r_.IX10 > 0 ? itplbv_row_value(row10(), U) : s_.t10_.continued(U);
            return f5010_field(T10, F50, s_.F50AT15_) + s_.ERPDB_;
        }

        // Whether every point of the run from U0 to U1 is proven to have a
        // field of at least FIELD (false when it cannot be shown): first by
        // the patches' floors, then by the rows' bounds on [U0, U1]. The
        // field is a sum and a max-min of values each bounded below, all of
        // which keep their order in float arithmetic; F(50,10) is never
        // below F(50,50). The continuation keeps its order too, so its
        // least value is at an end.
        bool none_below(float U0, float U1, float FIELD) {
            const float floor50 = r_.IX50 > 0 ? s_.t50_.floor(r_.IX50) : -INFINITY;
            if (floor50 + s_.ERPDB_ >= FIELD) return true;
            const bool own = CURVE == CURVE_50_10 && r_.own_table;
            if (own && r_.IX10 > 0 && f5010_field(s_.t10_.floor(r_.IX10), floor50, s_.F50AT15_) + s_.ERPDB_ >= FIELD)
                return true;
            const float L50 =
                r_.IX50 > 0 ? row_lower_bound(row50(), U0, U1) : std::min(s_.t50_.continued(U0), s_.t50_.continued(U1));
            if (L50 + s_.ERPDB_ >= FIELD) return true;
            if (!own) return false;
            const float L10 =
                r_.IX10 > 0 ? row_lower_bound(row10(), U0, U1) : std::min(s_.t10_.continued(U0), s_.t10_.continued(U1));
            return f5010_field(L10, L50, s_.F50AT15_) + s_.ERPDB_ >= FIELD;
        }

    private:
        const ItplbvRow& row50() {
            if (!ready50_) row50_ = s_.t50_.row(r_.IX50), ready50_ = true;
            return row50_;
        }
        const ItplbvRow& row10() {
            if (!ready10_) row10_ = s_.t10_.row(r_.IX10), ready10_ = true;
            return row10_;
        }

        StationSweep& s_;
        const SweepRun& r_;
        bool ready50_ = false, ready10_ = false;
        ItplbvRow row50_{}, row10_{};
    };

    // The field at one point of a run, read alone.
    float field(const SweepRun& r, float U) { return Run(*this, r).field(U); }

private:
    float ERPDB_;
    int IY_;
    StationTable t50_, t10_;
    float F50AT15_;
};

// The first sweep point from 1 on whose field is below FIELD, with its
// field and the field at the point before it, or -1 when there is none:
// where DELKOR's walk over the pairs, point by point, first meets a pair
// with before >= FIELD > after. The sweep's first field is above FIELD
// (it was tested), and every field is a number, so the first point below
// FIELD is that pair's end. A run proven to hold no point below FIELD is
// passed whole; in the others the point is found by halving, which is then
// proven to be the run's first (or the run is walked point by point).
template <int16_t CURVE>
int16_t first_below(StationSweep<CURVE>& sweep, const SweepPlan& plan, float start, float FIELD, float first_field,
                    float last, float& at_first, float& at_before) {
    float before_run = first_field;  // the field at the point before the run, when known
    bool before_known = true;
    for (int i = 0; i < plan.count; ++i) {
        const SweepRun& r = plan.runs[i];
        const int16_t k = std::max<int16_t>(r.first, 1), e = r.last;
        if (k > e) continue;
        typename StationSweep<CURVE>::Run run(sweep, r);
        auto field = [&](int16_t j) { return j == NSWEEP - 1 ? last : run.field(sweep_distance(start, j)); };
        if (run.none_below(sweep_distance(start, k), sweep_distance(start, e), FIELD)) {
            before_known = false;
            continue;
        }
        int16_t j = -1;
        if (field(e) < FIELD) {
            int16_t lo = k, hi = e;
            while (lo < hi) {
                const int16_t mid = int16_t((lo + hi) / 2);
                if (field(mid) < FIELD) hi = mid;
                else lo = int16_t(mid + 1);
            }
            if (hi == k || run.none_below(sweep_distance(start, k), sweep_distance(start, int16_t(hi - 1)), FIELD))
                j = hi;
        }
        for (int16_t p = k; j < 0 && p <= e; ++p)
            if (field(p) < FIELD) j = p;
        if (j >= 0) {
            at_first = field(j);
            if (j > k) at_before = field(int16_t(j - 1));
            else if (before_known) at_before = before_run;
            else at_before = sweep.field(plan.runs[i - 1], sweep_distance(start, int16_t(j - 1)));
            return j;
        }
        before_run = field(e);
        before_known = true;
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
    const SweepPlans& plans = sweep_plans();
    StationSweep<ICURVE> sweep(band, HAATC, ERPDB);
    int m = 0;
    float start = sweep_start(ICURVE);
    const SweepPlan* plan = &plans.plans[ICURVE][0];
    float first_field = sweep.field(plan->runs[0], start);
    if (!(FIELD < first_field)) return Search::TOO_STRONG;
    float last = sweep.field(plan->runs[plan->count - 1], sweep_distance(start, NSWEEP - 1));
    while (FIELD < last) {
        first_field = last;  // a moved sweep starts at the last point of the one before
        start = start + SWEEP_MOVE_KM;
        if (!(start < SEARCH_END_KM)) {
            IERR = code(Code::BEYOND_CURVES);
            DISTANCE = 0.0f;
            return Search::ANSWERED;
        }
        plan = &plans.plans[ICURVE][++m];
        last = sweep.field(plan->runs[plan->count - 1], sweep_distance(start, NSWEEP - 1));
    }
    float after = 0.0f, before = 0.0f;
    const int16_t k = first_below(sweep, *plan, start, FIELD, first_field, last, after, before);
    if (k > 0) {
        const float D0 = sweep_distance(start, int16_t(k - 1));
        const float D1 = sweep_distance(start, k);
        const auto field = [&](float D) { return curve_field(prepared_read(band), ICURVE, D, HAATC) + ERPDB; };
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
