/*
 * Fills a table of function pointers from the zlib shared library, one lookup for each name in the
 * header's macro list.
 */
#include "maps/zlib_api.h"

#include <stdexcept>

#include "loader/loader.h"

namespace rarovar::maps {

const ZlibApi& zlib_api() {
    return loader::table<ZlibApi, std::runtime_error>("zlib", RAROVAR_ZLIB_SONAME,
                                                      [](loader::Library& library, ZlibApi& table) {
// The member's name doubles as the symbol's name, through #name.
#define RAROVAR_ZLIB_LOOKUP(name) library.find(table.name, #name);
                                                          RAROVAR_ZLIB_FUNCTIONS(RAROVAR_ZLIB_LOOKUP)
#undef RAROVAR_ZLIB_LOOKUP
                                                      });
}

}  // namespace rarovar::maps
