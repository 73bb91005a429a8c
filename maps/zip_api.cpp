/*
 * Fills a table of function pointers from the libzip shared library, one lookup for each name in
 * the header's macro list.
 */
#include "maps/zip_api.h"

#include <stdexcept>

#include "loader/loader.h"

namespace rarovar::maps {

const ZipApi& zip_api() {
    return loader::table<ZipApi, std::runtime_error>("libzip", RAROVAR_ZIP_SONAME,
                                                     [](loader::Library& library, ZipApi& table) {
// The member's name doubles as the symbol's name, through #name.
#define RAROVAR_ZIP_LOOKUP(name) library.find(table.name, #name);
                                                         RAROVAR_ZIP_FUNCTIONS(RAROVAR_ZIP_LOOKUP)
#undef RAROVAR_ZIP_LOOKUP
                                                     });
}

}  // namespace rarovar::maps
