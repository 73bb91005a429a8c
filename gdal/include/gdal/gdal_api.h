#pragma once
// GDAL's C functions, loaded when first needed rather than linked.
//
// Linking GDAL maps and initialises its hundred-odd dependent libraries in
// every run of the program, though only the terrain readers and the GIS
// writers use it. Those call GDAL through the table below instead: the
// first call of api() opens the GDAL library by the soname it had at build
// time (dlopen) and looks up each function (dlsym); every later call
// returns the same table. The types come from GDAL's own headers, so a
// call through the table is checked as a direct call would be.
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <stdexcept>
#include <string>

namespace rarovar::gdal {

// GDAL could not be loaded. what() names the library and says why:
//   "cannot load GDAL (libgdal.so.32): libgdal.so.32: cannot open shared
//    object file: No such file or directory".
class Unavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every GDAL function the program calls, under GDAL's own name.
#define RAROVAR_GDAL_FUNCTIONS(X) \
    X(CPLErrorReset)              \
    X(CPLGetLastErrorMsg)         \
    X(CPLGetLastErrorType)        \
    X(CPLPopErrorHandler)         \
    X(CPLPushErrorHandler)        \
    X(CPLQuietErrorHandler)       \
    X(CSLDestroy)                 \
    X(GDALAllRegister)            \
    X(GDALClose)                  \
    X(GDALCreate)                 \
    X(GDALCreateCopy)             \
    X(GDALDatasetCommitTransaction) \
    X(GDALDatasetCreateLayer)     \
    X(GDALDatasetRollbackTransaction) \
    X(GDALDatasetStartTransaction) \
    X(GDALDatasetGetLayer)        \
    X(GDALDatasetGetLayerByName)  \
    X(GDALFlushRasterCache)       \
    X(GDALGetBlockSize)           \
    X(GDALGetDriverByName)        \
    X(GDALGetFileList)            \
    X(GDALGetGeoTransform)        \
    X(GDALGetMetadataItem)        \
    X(GDALGetRasterBand)          \
    X(GDALGetRasterCount)         \
    X(GDALGetRasterDataType)      \
    X(GDALGetRasterNoDataValue)   \
    X(GDALGetRasterOffset)        \
    X(GDALGetRasterScale)         \
    X(GDALGetRasterUnitType)      \
    X(GDALGetRasterXSize)         \
    X(GDALGetRasterYSize)         \
    X(GDALGetSpatialRef)          \
    X(GDALOpenEx)                 \
    X(GDALRasterIO)               \
    X(GDALSetGeoTransform)        \
    X(GDALSetRasterNoDataValue)   \
    X(GDALSetRasterUnitType)      \
    X(GDALSetSpatialRef)          \
    X(OGR_F_Create)               \
    X(OGR_F_Destroy)              \
    X(OGR_F_GetFieldAsString)     \
    X(OGR_F_SetFieldDouble)       \
    X(OGR_F_SetFieldInteger)      \
    X(OGR_F_SetFieldInteger64)    \
    X(OGR_F_SetFieldString)       \
    X(OGR_F_SetGeometryDirectly)  \
    X(OGR_FD_GetFieldCount)       \
    X(OGR_Fld_Create)             \
    X(OGR_Fld_Destroy)            \
    X(OGR_Fld_SetSubType)         \
    X(OGR_G_AddGeometryDirectly)  \
    X(OGR_G_AddPoint_2D)          \
    X(OGR_G_CreateGeometry)       \
    X(OGR_G_SetPoint_2D)          \
    X(OGR_L_CreateFeature)        \
    X(OGR_L_CreateField)          \
    X(OGR_L_GetLayerDefn)         \
    X(OGR_L_GetNextFeature)       \
    X(OGR_L_ResetReading)         \
    X(OGR_L_SetIgnoredFields)     \
    X(OSRDestroySpatialReference) \
    X(OSRGetAuthorityCode)        \
    X(OSRGetAuthorityName)        \
    X(OSRGetName)                 \
    X(OSRGetTargetLinearUnits)    \
    X(OSRIsCompound)              \
    X(OSRIsGeographic)            \
    X(OSRIsProjected)             \
    X(OSRNewSpatialReference)     \
    X(OSRSetAxisMappingStrategy)  \
    X(OSRSetWellKnownGeogCS)      \
    X(VSIGetMemFileBuffer)        \
    X(VSIStatL)                   \
    X(VSIUnlink)

struct Api {
#define RAROVAR_GDAL_POINTER(name) decltype(&::name) name = nullptr;
    RAROVAR_GDAL_FUNCTIONS(RAROVAR_GDAL_POINTER)
#undef RAROVAR_GDAL_POINTER
};

// The table, every pointer set. The first call loads GDAL and registers
// its drivers (GDALAllRegister); it is safe from many threads at once, and
// the others wait for it. Throws Unavailable when the library cannot be
// opened or lacks a function, on that call and on every later one.
const Api& api();

// The soname GDAL is loaded by: "libgdal.so.32".
const char* library_name();

namespace detail {
// For tests only: loads `soname` in place of GDAL's own, so that a test can
// see what a command says when GDAL is missing. It has effect only before
// the first call of api(); nothing outside the program's code reaches it.
void load_instead_for_testing(const char* soname);
}  // namespace detail

}  // namespace rarovar::gdal
