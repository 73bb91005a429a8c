#include "maps/zip_api.h"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace rarovar::maps {

namespace {

struct Loaded {
    ZipApi api;
    std::string error;  // empty when every function was found
};

Loaded load() {
    Loaded l;
    const std::string prefix = std::string("cannot load libzip (") + RAROVAR_ZIP_SONAME + "): ";
    // Loaded for the rest of the run, its symbols for this table only.
    void* library = dlopen(RAROVAR_ZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        l.error = prefix + (why ? why : "dlopen failed");
        return l;
    }
#define RAROVAR_ZIP_LOOKUP(name)                                                                               \
    l.api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                   \
    if (!l.api.name) {                                                                                         \
        l.error = prefix + "it has no function " #name;                                                        \
        return l;                                                                                              \
    }
    RAROVAR_ZIP_FUNCTIONS(RAROVAR_ZIP_LOOKUP)
#undef RAROVAR_ZIP_LOOKUP
    return l;
}

}  // namespace

const ZipApi& zip_api() {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.error.empty()) throw std::runtime_error(loaded.error);
    return loaded.api;
}

}  // namespace rarovar::maps
