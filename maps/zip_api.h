#pragma once
// libzip's functions, loaded when a KMZ is first written rather than
// linked, so that the commands that write none do not map libzip and its
// compression and crypto libraries at start-up. The first call of
// zip_api() opens libzip by the soname it had at build time (dlopen) and
// looks up each function (dlsym), once for every thread; the types come
// from zip.h.
#include <zip.h>

namespace rarovar::maps {

// Every libzip function the KMZ writer calls, under libzip's own name.
#define RAROVAR_ZIP_FUNCTIONS(X)  \
    X(zip_close)                  \
    X(zip_discard)                \
    X(zip_error_init)             \
    X(zip_error_strerror)         \
    X(zip_file_add)               \
    X(zip_set_file_compression)   \
    X(zip_file_set_mtime)         \
    X(zip_open_from_source)       \
    X(zip_source_buffer)          \
    X(zip_source_buffer_create)   \
    X(zip_source_close)           \
    X(zip_source_free)            \
    X(zip_source_function)        \
    X(zip_source_function_create) \
    X(zip_source_keep)            \
    X(zip_source_open)            \
    X(zip_source_read)            \
    X(zip_source_stat)

struct ZipApi {
#define RAROVAR_ZIP_POINTER(name) decltype(&::name) name = nullptr;
    RAROVAR_ZIP_FUNCTIONS(RAROVAR_ZIP_POINTER)
#undef RAROVAR_ZIP_POINTER
};

// The table, every pointer set. Throws std::runtime_error naming the
// library ("cannot load libzip (libzip.so.4): ...") when it cannot be
// opened or lacks a function, on the first call and every later one.
const ZipApi& zip_api();

}  // namespace rarovar::maps
