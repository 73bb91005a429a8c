#pragma once
// The generator's account of its work is a list of lines, each formed
// printf-style.
#include <string>

namespace curvegen {

// One line of the account, as std::snprintf would form it (at most 511
// characters).
std::string format(const char* f, ...);

}  // namespace curvegen
