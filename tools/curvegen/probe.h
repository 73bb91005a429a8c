#pragma once
// Reads candidate tables exactly as the program does: through ITPLBV on
// the engine's grids, and through DELKOR and F5090 with candidates loaded
// into the engine's working matrices.
#include <vector>

#include "tools/curvegen/inputs.h"

namespace curvegen {

// A table in stored order (distance by distance, 13 heights each) as the
// engine holds it.
using StoredTable = std::vector<float>;

// The ITPLBV surface of a table of curve number `curve` (0: 25 distances,
// 1: 30 distances) at n points.
void read_surface(int curve, const StoredTable& table, int n, const float* d, const float* h, float* w);
float read_surface(int curve, const StoredTable& table, float d, float h);

// Makes `table` the engine's table of a band and curve number `curve`.
void load_table(int band, int curve, const StoredTable& table);

// The curves of a band as the engine reads them from its loaded tables
// (with F(50,10) kept between its bounds and each table continued beyond
// its last distance): F(50,50) in F50 and F(50,10) in F10, for 1 kW, at
// the n increasing distances d at height h.
void read_curves(int band, int n, const float* d, float h, float* F50, float* F10);

// What the engine answers for a reference figure with the tables loaded:
// the distance (km) for a distance figure, the field (dBu) for a field
// figure; F(50,90) figures through F5090.
double engine_answer(const Reference& ref);

// The engine's answer lies within the figure's tolerance (a field figure:
// rounds to the published value in F6.2).
bool reproduces(const Reference& ref, double answer);

// The power in dB above 1 kW as the engine forms it.
float power_db(double erp);

}  // namespace curvegen
