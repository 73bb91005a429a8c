#pragma once
// The command line reads numbers by the one rule of inputs/numbers.h.
#include "inputs/numbers.h"

namespace rarovar::cli {

using inputs::parse_number;

}  // namespace rarovar::cli
