/*
 * Adds the options that name a command's map files and settle details of the map, and stores what
 * is typed in the caller's MapOutputs. Most file options come from one table, while --geotiff,
 * which depends on the command, and --ogr, which takes two values, are added separately. Parsing
 * fills the strings and writes no file, though giving --pdf also calls prepare_pdf.
 */
#include "cli/map_options.h"

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace rarovar::cli {

namespace {

// An empty file name is a mistake (an unset shell variable), not "none".
const CLI::Validator NOT_EMPTY(
    [](std::string& value) { return value.empty() ? std::string("an empty file name") : std::string(); }, "",
    "NOT_EMPTY");

}  // namespace

void add_map_options(CLI::App& app, rarovar::maps::MapOutputs& o, MapOptions options) {
    using rarovar::maps::MapOutputs;
    // The member pointers let one loop bind each option to its own string in `o`. A further plain
    // file format needs only a row here, unless it cannot go to standard output, which the help
    // text below must then allow for.
    const struct {
        const char* name;
        std::string MapOutputs::*file;
        const char* what;
    } files[] = {
        {"--geojson", &MapOutputs::geojson, "write the map as GeoJSON (RFC 7946)"},
        {"--kml", &MapOutputs::kml, "write the map as KML"},
        {"--kmz", &MapOutputs::kmz, "write the map as KMZ (zipped KML, for Google Earth)"},
        {"--svg", &MapOutputs::svg, "draw the map as SVG, with state and county lines"},
        {"--html", &MapOutputs::html, "write a web page of the map that works offline (Leaflet)"},
        {"--gpkg", &MapOutputs::gpkg, "write the map's layers to a GeoPackage (for QGIS)"},
        {"--pdf", &MapOutputs::pdf, "write a printable exhibit: the map, then its tables"},
    };
    // The GeoPackage is told from the rest by its member pointer, and its help leaves out the note
    // on standard output.
    for (const auto& f : files) {
        CLI::Option* option =
            app.add_option(f.name, o.*(f.file),
                           std::string(f.what) + (f.file == &MapOutputs::gpkg ? "" : "; - for standard output"))
                ->option_text("F")
                ->check(NOT_EMPTY);
        // The PDF's libraries and fonts load while the command computes.
        if (f.file == &MapOutputs::pdf) option->each([](const std::string&) { rarovar::maps::prepare_pdf(); });
    }
    // When `raster` is false the option is not registered at all, so it is missing from the help
    // too.
    if (options.raster)
        app.add_option("--geotiff", o.geotiff,
                       "write the raster as a float32 GeoTIFF (WGS84, nodata -9999); - for standard output")
            ->option_text("F")
            ->check(NOT_EMPTY);
    app.add_option_function<std::vector<std::string>>(
           "--ogr",
           [&o](const std::vector<std::string>& v) {
               // expected(2) sees to it that both values are there: `--ogr FlatGeobuf out.fgb`
               // sets the format to FlatGeobuf and the file to out.fgb. NOT_EMPTY is applied to
               // both.
               o.ogr_format = v.at(0);
               o.ogr_file = v.at(1);
           },
           "write the map's layers in a GDAL vector format (GPKG, \"ESRI Shapefile\", FlatGeobuf, ...)")
        ->expected(2)
        ->option_text("FORMAT F")
        ->check(NOT_EMPTY);
    // This and the two options below are stored as typed, with no check during parsing.
    app.add_option("--tiles", o.tiles,
                   "with --html: a tile layer under the map, as a URL template with {z}, {x} and {y} "
                   "(the page then reaches that server)")
        ->option_text("URL");
    app.add_option("--paper", o.paper, "with --pdf: the paper, letter (the default) or a4")->option_text("SIZE");
    app.add_option("--name", o.name, "the station's name or call sign, shown on the map")->option_text("NAME");
}

}  // namespace rarovar::cli
