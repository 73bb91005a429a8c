/*
 * Forms printf-style text in a fixed stack buffer; vsnprintf cuts what does not fit.
 */
#include "tools/curvegen/report.h"

#include <cstdarg>
#include <cstdio>

namespace curvegen {

std::string format(const char* f, ...) {
    char buf[512];
    va_list args;
    va_start(args, f);
    std::vsnprintf(buf, sizeof buf, f, args);
    va_end(args);
    return buf;
}

}  // namespace curvegen
