/*
 * Fills each library's table of function pointers through loader::table: the header's function
 * list expands into one lookup by name per entry, so a function added to that list is looked up
 * here too.
 */
#include "maps/pdf_api.h"

#include <stdexcept>

#include "loader/loader.h"

namespace rarovar::maps {

#define RAROVAR_PDF_LOOKUP(name) library.find(table.name, #name);

const CairoApi& cairo_api() {
    return loader::table<CairoApi, std::runtime_error>(
        "cairo", RAROVAR_CAIRO_SONAME,
        [](loader::Library& library, CairoApi& table) { RAROVAR_CAIRO_FUNCTIONS(RAROVAR_PDF_LOOKUP) });
}

const RsvgApi& rsvg_api() {
    return loader::table<RsvgApi, std::runtime_error>(
        "librsvg", RAROVAR_RSVG_SONAME,
        [](loader::Library& library, RsvgApi& table) { RAROVAR_RSVG_FUNCTIONS(RAROVAR_PDF_LOOKUP) });
}

#undef RAROVAR_PDF_LOOKUP

}  // namespace rarovar::maps
