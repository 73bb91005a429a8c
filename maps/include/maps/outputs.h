#pragma once
// The map files a command was asked for, checked together and written
// together: `rarovar contour` and `rarovar study` hand their document here.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "maps/map_document.h"

namespace rarovar::maps {

// The files asked for, by option; "" for an option not given.
struct MapOutputs {
    std::string geojson, kml, svg, html, kmz, gpkg, ogr_format, ogr_file, tiles;
    std::string pdf;    // the printed exhibit (maps/pdf.h)
    std::string paper;  // its paper, "letter" or "a4"; "" for letter
    // --geotiff: the document's raster as a GeoTIFF (refused for a
    // document without one).
    std::string geotiff;
    // --name: the words the user gave for the map (a station's call sign, a
    // study's title). The command that builds the document puts them in it
    // (the station's id, the title); the writers take them from there.
    std::string name;
};

// Why the map files were not written, for the command to report: the
// option the fault is in ("--kml"; empty when it is no one option's) and
// the reason. An empty reason is a failed standard output, whose stream is
// the caller's and whose report is too.
struct MapRefusal {
    std::string option, reason;
    // "--kml: REASON", or the reason alone.
    std::string message() const;
};

// True when some file was asked for (--tiles and --name alone are not).
bool any_map_output(const MapOutputs& outputs);
// True when one of them is standard output (by one of its names, as
// maps/atomic_file.h gives them); the command then writes nothing else there.
bool writes_standard_output(const MapOutputs& outputs);

// A Leaflet tile URL template: http:// or https://, then a host and path
// with {z}, {x} and {y} in it, no other placeholder than {s} and {r}, and
// no blank, quote or markup character.
bool valid_tile_template(const std::string& url);

// Starts, on a thread of its own, loading the libraries and fonts the PDF
// exhibit is drawn with, while the command still computes what goes in
// it; the exhibit is then drawn on that thread. Returns at once; called
// again, does nothing. A command calls it as soon as it knows it writes a
// PDF (--pdf given).
void prepare_pdf();

// Checks every target first and then writes each file whole. Returns the
// refusal, naming the option and the file, with nothing written, when: a target exists and is not a regular file (a
// directory, a device, a FIFO); more than one output is standard output, or the GeoPackage or OGR output is; two
// outputs, or an output and one of `input_paths`, are the same file (compared by their normal absolute paths and, for
// files that exist, by device and inode); --tiles is not a URL template or is given without --html; --paper is not
// letter or a4, or is given without --pdf; --ogr names no GDAL vector format that can be created; or a file cannot be
// written (then none is: every file goes to a temporary beside its target first, all are renamed into place at the
// end). A symlink target is followed and the file it names replaced. Returns nothing when every file is written;
// standard output, when asked for, is written last, to `out`.
std::optional<MapRefusal> write_map_outputs(const MapDocument& doc, const MapOutputs& outputs,
                                            const std::vector<std::string>& input_paths, std::ostream& out);

// One file a command draws itself (a chart), under `option`, checked as
// each map file is above (its target, standard output and error, the
// inputs) and written whole by `write`, or streamed to `out` when `given`
// is standard output. Returns the refusal, with nothing written; an empty
// reason is a failed standard output, as above.
std::optional<MapRefusal> write_one_output(const std::string& option, const std::string& given,
                                           const std::function<void(std::ostream&)>& write,
                                           const std::vector<std::string>& input_paths, std::ostream& out);

}  // namespace rarovar::maps
