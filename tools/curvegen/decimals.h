#pragma once
// The last step of the reconstruction: the committed tables hold decimals
// with one digit. After rounding, the edges of the tables are set (the
// continuation of F(50,50) beyond its last row, the rise above the top
// height), and a search over the decimals moves values near the figures
// by 0.1 dB while that brings the engine's answers closer to the published
// figures. Every value it moves must keep the order of its table, stay
// below free space and keep the top height rising.
#include <string>
#include <vector>

#include "tools/curvegen/build.h"
#include "tools/curvegen/rows.h"

namespace curvegen {

// The value at cell c of a table of R rows on the distances d, in tenths,
// falls with distance, does not fall with height, and lies below free
// space.
bool order_holds(const std::vector<int>& t, int R, const std::vector<double>& d, int c);

// Above the top height the engine continues each distance with the trend
// of the last height steps; the last step must keep at least 3/7 of the
// one before, or the continuation to 1600 m turns down.
bool top_rises(const std::vector<int>& t, int row);

// Beyond its last row the engine continues an F(50,50) table along each
// height with the slope of its last interval: the free row before the last
// (t50, rounded from `smooth`) is rounded the other way, or moved by up to
// 0.3 dB, so that the continuation stays below the band's F(50,10) (t10)
// out to 500 km, and F(50,90) = 2 F(50,50) - F(50,10) falls from each of
// its rows to the next there, as near to `smooth` as that allows.
void fit_far_end(const Grids& g, const std::vector<double>& smooth, std::vector<int>& t50, const std::vector<int>& t10,
                 const char* name, std::vector<std::string>& log);

// Raises by tenths the top value of every free row (`fixed` marks the
// printed ones) of a table on the distances d whose top height would not
// keep rising.
void keep_top_rising(const std::vector<double>& d, const std::vector<bool>& fixed, std::vector<int>& t,
                     const char* name, std::vector<std::string>& log);

// The search over the decimals of out.tenths (never more than 0.3 dB from
// out.smooth, never a printed value), with the engine's answers to the
// figures `refs`.
void search_decimals(const std::vector<Reference>& refs, const Grids& g, TableSet& out, std::vector<std::string>& log);

}  // namespace curvegen
