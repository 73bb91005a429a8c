#pragma once
// The map file options every command that draws a map shares:
//   --geojson F  --kml F  --svg F  --html F  --kmz F  --gpkg F
//   --pdf F  --ogr FORMAT F  --tiles URL-TEMPLATE  --paper SIZE  --name NAME
// A file option given an empty name is refused; "-" is standard output.
// The files are checked and written by maps/outputs.h.
#include "maps/outputs.h"

namespace CLI {
class App;
}

namespace rarovar::cli {

// Adds the options to `app`, bound to `outputs` (which must outlive the
// parse); with {.raster = true}, --geotiff F too, for a command whose map
// has one.
struct MapOptions {
    bool raster = false;
};
void add_map_options(CLI::App& app, rarovar::maps::MapOutputs& outputs, MapOptions options = {});

}  // namespace rarovar::cli
