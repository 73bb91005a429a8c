// Compiled as a source of maps/ would be: maps/ may include its own
// headers and those of gdal/, but it has no arrow to contour/, so the second
// include must not be found.
#include "maps/geometry.h"

#include "contour/contour.h"
