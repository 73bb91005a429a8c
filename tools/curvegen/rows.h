#pragma once
// The first step of the reconstruction: the published rows of the six
// tables, the grids they stand on, the forms a table is held in, and the
// surfaces drawn through the rows before any figure is met (the low
// band's F(50,50) shape, the other bands' F(50,50) from it, and F(50,10)
// as F(50,50) plus a time-variability term).
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/curvegen/inputs.h"
#include "tools/curvegen/probe.h"

namespace curvegen {

// Heights in every table (100 to 5000 feet); a table holds NH values per
// distance.
constexpr int NH = 13;

// Rows of the F(50,50) tables that are printed: 1, 10 and 200 miles (the
// last row). The F(50,10) grid starts at ten miles, so its row i is the
// F(50,50) distance of row i + TEN_MILE_ROW; its printed rows are its first
// (10 miles) and its last (300 miles).
constexpr int ONE_MILE_ROW = 0;
constexpr int TEN_MILE_ROW = 5;

using RowValues = std::array<double, NH>;

// Bands: 0 low VHF and FM, 1 high VHF, 2 UHF; each has an F(50,50) table
// (curve 0) and an F(50,10) table (curve 1).
constexpr int NBANDS = 3;
constexpr int table_id(int band, int curve) { return band * 2 + curve; }

// The grids in km and m, and their common logarithms (u for distance, v
// for height), in which the curves are smooth.
struct Grids {
    std::vector<double> d50, d10, h, u50, u10, v;
};
Grids make_grids();

// The printed row `row` (from 1) of table `table`; throws
// std::runtime_error when the inputs lack it.
const RowValues& printed_row(const Inputs& in, int table, int row);

// True for every cell of the given rows (from 0) of a table of R rows.
std::vector<bool> cells_of_rows(int R, std::initializer_list<int> rows);

// Sets row i (from 0) of a table to the printed values.
void set_row(std::vector<double>& F, int i, const RowValues& row);

// A table in three forms: loss below free space A in double, field in
// float as the engine holds it, and field in tenths of a dB as committed.
StoredTable to_float(const std::vector<double>& field);
StoredTable tenths_to_float(const std::vector<int>& tenths);
std::vector<double> loss_to_field(const std::vector<double>& d, const std::vector<double>& A);
std::vector<int> round_tenths(const std::vector<double>& F);

// ---------------------------------------------------------------------------
// The shape of the low-band F(50,50) curves before the fit, as loss below
// free space A(d, h) = FS(d) - F(d, h), with u = log10(d).
//
// Up to the ten-mile row each height follows the near-station transition
// (free space, then the plane-earth 40 dB per decade of field). Beyond it
// the slope of A in log-distance keeps following that transition until the
// path nears the radio horizon, where it rises smoothly to a steady long-
// path rate P:
//   dA/du = s(u) + (P - s(u)) S(u),
// s the near-station slope, S a logistic step centred on the horizon
// distance e0 (h^e3 + e1) km (the radio horizon of an antenna h metres
// high grows with h, as the square root of h over smooth earth; e1 holds
// what does not grow with it) with a width of e2 decades, shifted to start
// from 0 at ten miles so the curve has no kink there. P follows from the
// printed last row. e0 to e3 are fitted to the published figures, in dB.
struct FarShape {
    double e[4];  // horizon e0 (h^e3 + e1) km, step width e2 decades
};

// Where the fit of the shape starts: the radio horizon over smooth earth,
// 4.12 (sqrt(h) + sqrt(9.1 m)) km, in round numbers, and a step a tenth of
// a decade wide.
constexpr FarShape SMOOTH_EARTH_SHAPE{{4.0, 3.0, 0.1, 0.5}};

// The loss A of the low-band F(50,50) table in stored order, through its
// printed rows r1, r6 and r25; with `log`, one line per height.
std::vector<double> low50_loss(const Grids& g, const RowValues& r1, const RowValues& r6, const RowValues& r25,
                               const FarShape& shape, std::vector<std::string>* log);

// High VHF or UHF F(50,50) field: the low band's field `low50` plus the
// band's own difference, a monotone curve in log-distance through the
// differences at its printed rows (r*, the band's; lo*, the low band's).
std::vector<double> band50_from_low(const Grids& g, const std::vector<double>& low50, const RowValues& r1,
                                    const RowValues& r6, const RowValues& r25, const RowValues& lo1,
                                    const RowValues& lo6, const RowValues& lo25);

// F(50,10): the band's F(50,50) field plus a time-variability term. It
// starts from the printed difference at ten miles, grows at first by a
// steady number of dB per km and then levels off,
//     V(d) = V16 + level x / (1 + x^n)^(1/n),  x = (d - 16.09 km) / L,
// level = b0 + b1 w with w the height's place on the log-height grid,
// and meets the printed difference at 300 miles through a term in t^4
// (t the place on the log-distance grid), which is small until the
// last rows. b = {b0, b1, L, n}; r1 and r30 are the F(50,10) table's
// printed rows, field50 the band's F(50,50) field.
std::vector<double> field10(const Grids& g, const RowValues& r1, const RowValues& r30,
                            const std::vector<double>& field50, const std::vector<double>& b);

// The rise levels off no more sharply than n = 6 allows, so the curves
// keep no corner where it does.
constexpr double TIME_VARIABILITY_N_MAX = 6.0;

}  // namespace curvegen
