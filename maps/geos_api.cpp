/*
 * Gives callers a table of GEOS functions, looked up by name in the shared library through the
 * loader.
 */
#include "maps/geos_api.h"

#include "loader/loader.h"

namespace rarovar::maps {

const GeosApi& geos_api() {
    return loader::table<GeosApi, std::runtime_error>("GEOS", RAROVAR_GEOS_SONAME,
                                                      [](loader::Library& library, GeosApi& table) {
// One name gives both member and symbol, so they cannot differ.
#define RAROVAR_GEOS_LOOKUP(name) library.find(table.name, #name);
                                                          RAROVAR_GEOS_FUNCTIONS(RAROVAR_GEOS_LOOKUP)
#undef RAROVAR_GEOS_LOOKUP
                                                      });
}

}  // namespace rarovar::maps
