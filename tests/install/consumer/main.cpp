// Prints the field of the first screen and the distance to 60 dBu.
#include <cstdio>

#include "engine/rarovar.h"

int main() {
    const rarovar::Station s{6.0, 100.0, 265};
    const rarovar::Answer f = rarovar::field_at(s, rarovar::Curve::F50_50, 28.0);
    const rarovar::Answer d = rarovar::distance_to(s, rarovar::Curve::F50_50, 60.0);
    std::printf("%.2f %.2f %d\n", f.value, d.value, rarovar::code_number(f.code));
    return f.answered && d.answered ? 0 : 1;
}
