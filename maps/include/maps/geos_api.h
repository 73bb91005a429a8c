#pragma once
// GEOS's reentrant C functions, loaded when the study's overlaps or the
// thinning of a map's outlines first need them rather than linked, so that
// the commands that use neither do not map GEOS at start-up. The first call of geos_api() opens GEOS's C
// library by the soname it had at build time (dlopen) and looks up each
// function (dlsym), once for every thread; the types come from geos_c.h.
#ifndef GEOS_USE_ONLY_R_API
#define GEOS_USE_ONLY_R_API
#endif
#include <geos_c.h>

#include <stdexcept>

namespace rarovar::maps {

// Every GEOS function the study and the thinning call, under GEOS's own
// name.
#define RAROVAR_GEOS_FUNCTIONS(X)           \
    X(GEOSCoordSeq_copyFromBuffer_r)        \
    X(GEOSCoordSeq_copyToBuffer_r)          \
    X(GEOSCoordSeq_getSize_r)               \
    X(GEOSContext_setErrorMessageHandler_r) \
    X(GEOSGeomTypeId_r)                     \
    X(GEOSGeom_createLinearRing_r)          \
    X(GEOSGeom_createPolygon_r)             \
    X(GEOSGeom_destroy_r)                   \
    X(GEOSGeom_getCoordSeq_r)               \
    X(GEOSGetExteriorRing_r)                \
    X(GEOSGetGeometryN_r)                   \
    X(GEOSGetInteriorRingN_r)               \
    X(GEOSGetNumGeometries_r)               \
    X(GEOSGetNumInteriorRings_r)            \
    X(GEOSIntersection_r)                   \
    X(GEOSMakeValid_r)                      \
    X(GEOSTopologyPreserveSimplify_r)       \
    X(GEOS_finish_r)                        \
    X(GEOS_init_r)                          \
    X(GEOSisValid_r)

struct GeosApi {
#define RAROVAR_GEOS_POINTER(name) decltype(&::name) name = nullptr;
    RAROVAR_GEOS_FUNCTIONS(RAROVAR_GEOS_POINTER)
#undef RAROVAR_GEOS_POINTER
};

// The table, every pointer set. Throws std::runtime_error naming the
// library ("cannot load GEOS (libgeos_c.so.1): ...") when it cannot be
// opened or lacks a function, on the first call and every later one.
const GeosApi& geos_api();

}  // namespace rarovar::maps
