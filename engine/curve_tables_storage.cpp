// The six stored tables, in the engine's namespace. Their source is written
// by the curve generator and is kept exactly as it writes it, so it is
// compiled through this file rather than on its own.
#include "engine/curve_tables.h"

namespace rarovar {
#include "engine/curve_tables_data.cpp"
}  // namespace rarovar
