// widthgen: writes the table of terminal column widths that
// inputs/display_width.inc holds, from the C library's wcwidth in the
// C.UTF-8 locale: the ranges of code points that take no column
// (combining marks, format characters, variation selectors) and those that
// take two (East Asian wide and full-width characters, emoji). Every other
// printable character takes one.
//
//   build/tools/widthgen/widthgen > inputs/display_width.inc
#include <clocale>
#include <cstdio>
#include <cwchar>

namespace {

void ranges(const char* name, int width) {
    std::printf("constexpr CodeRange %s[] = {\n", name);
    long start = -1;
    int n = 0;
    for (long c = 0; c <= 0x110000; ++c) {
        const bool in = c < 0x110000 && ::wcwidth(wchar_t(c)) == width;
        if (in && start < 0) start = c;
        if (!in && start >= 0) {
            std::printf("%s{0x%05lX, 0x%05lX},", n % 4 == 0 ? "    " : " ", start, c - 1);
            if (++n % 4 == 0) std::printf("\n");
            start = -1;
        }
    }
    std::printf("%s};\n", n % 4 == 0 ? "" : "\n");
}

}  // namespace

int main() {
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) {
        std::fprintf(stderr, "widthgen: no C.UTF-8 locale\n");
        return 2;
    }
    std::printf("// Written by tools/widthgen from the C library's wcwidth (C.UTF-8); do not edit.\n");
    ranges("ZERO_WIDTH", 0);
    ranges("DOUBLE_WIDTH", 2);
    return 0;
}
