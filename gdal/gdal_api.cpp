#include "gdal/gdal_api.h"

#include <dlfcn.h>

#include <mutex>

namespace rarovar::gdal {

namespace {

const char* soname = RAROVAR_GDAL_SONAME;

struct Loaded {
    Api api;
    std::string error;  // empty when every function was found
};

Loaded load() {
    Loaded l;
    const std::string prefix = std::string("cannot load GDAL (") + soname + "): ";
    // RTLD_LOCAL: GDAL's symbols serve this table only. The library stays
    // loaded for the rest of the run; its drivers live as long.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        l.error = prefix + (why ? why : "dlopen failed");
        return l;
    }
#define RAROVAR_GDAL_LOOKUP(name)                                                                              \
    l.api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                   \
    if (!l.api.name) {                                                                                         \
        l.error = prefix + "it has no function " #name;                                                        \
        return l;                                                                                              \
    }
    RAROVAR_GDAL_FUNCTIONS(RAROVAR_GDAL_LOOKUP)
#undef RAROVAR_GDAL_LOOKUP
    l.api.GDALAllRegister();
    return l;
}

}  // namespace

const Api& api() {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.error.empty()) throw Unavailable(loaded.error);
    return loaded.api;
}

const char* library_name() { return soname; }

void detail::load_instead_for_testing(const char* name) { soname = name; }

}  // namespace rarovar::gdal
