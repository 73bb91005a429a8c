#pragma once
// zlib's functions, loaded when a KMZ is first written rather than linked,
// as libzip's are (libzip brings zlib with it, so this maps nothing more).
// The first call of zlib_api() opens zlib by the soname it had at build
// time and looks up each function, once for every thread; the types come
// from zlib.h.
#include <zlib.h>

namespace rarovar::maps {

// Every zlib function the KMZ writer calls, under zlib's own name.
#define RAROVAR_ZLIB_FUNCTIONS(X) \
    X(crc32)                      \
    X(crc32_combine)              \
    X(deflate)                    \
    X(deflateEnd)                 \
    X(deflateInit2_)              \
    X(deflateReset)               \
    X(deflateSetDictionary)

struct ZlibApi {
#define RAROVAR_ZLIB_POINTER(name) decltype(&::name) name = nullptr;
    RAROVAR_ZLIB_FUNCTIONS(RAROVAR_ZLIB_POINTER)
#undef RAROVAR_ZLIB_POINTER
};

// The table, every pointer set. Throws std::runtime_error naming the
// library ("cannot load zlib (libz.so.1): ...") when it cannot be opened
// or lacks a function, on the first call and every later one.
const ZlibApi& zlib_api();

}  // namespace rarovar::maps
