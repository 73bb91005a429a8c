/*
 * Fills one table of GDAL function pointers through the common loader, by a replaceable soname.
 */
#include "gdal/gdal_api.h"

#include "loader/loader.h"

namespace rarovar::gdal {

namespace {

const char* soname = RAROVAR_GDAL_SONAME;

}  // namespace

const Api& api() {
    return loader::table<Api, Unavailable>("GDAL", soname, [](loader::Library& library, Api& table) {
// Member and symbol share one name, so extending the list needs no edit here.
#define RAROVAR_GDAL_LOOKUP(name) library.find(table.name, #name);
        RAROVAR_GDAL_FUNCTIONS(RAROVAR_GDAL_LOOKUP)
#undef RAROVAR_GDAL_LOOKUP
        // Its drivers, before any thread opens a file.
        if (library.error().empty()) table.GDALAllRegister();
    });
}

const char* library_name() { return soname; }

// Keeps the pointer, not a copy: the string must outlive later uses of soname.
void detail::load_instead_for_testing(const char* name) { soname = name; }

}  // namespace rarovar::gdal
