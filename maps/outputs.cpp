#include "maps/outputs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "maps/atomic_file.h"
#include "maps/frame.h"
#include "maps/map_files.h"
#include "maps/pdf.h"

namespace rarovar::maps {

namespace {

enum class Kind { GeoJson, Kml, Svg, Html, Kmz, Pdf, Gpkg, Ogr, GeoTiff };

struct Wanted {
    const char* option;
    Kind kind;
    Target target;
    FileIdentity id;
};

}  // namespace

bool any_map_output(const MapOutputs& o) {
    return !o.geojson.empty() || !o.kml.empty() || !o.svg.empty() || !o.html.empty() || !o.kmz.empty() ||
           !o.pdf.empty() || !o.gpkg.empty() || !o.ogr_file.empty() || !o.geotiff.empty();
}

bool writes_standard_output(const MapOutputs& o) {
    for (const std::string* p :
         {&o.geojson, &o.kml, &o.svg, &o.html, &o.kmz, &o.pdf, &o.gpkg, &o.ogr_file, &o.geotiff})
        if (names_standard_output(*p)) return true;
    return false;
}

namespace {

// http:// or https://, a host of letters, digits, dots, hyphens and
// placeholders, an optional :port, then a path of URL characters.
bool url_form(const std::string& url) {
    size_t i = 0;
    if (url.rfind("https://", 0) == 0) i = 8;
    else if (url.rfind("http://", 0) == 0) i = 7;
    else return false;
    const auto host_char = [](unsigned char c) { return std::isalnum(c) || (c != 0 && std::strchr("{}.-", c)); };
    const size_t host = i;
    while (i < url.size() && host_char(static_cast<unsigned char>(url[i]))) ++i;
    if (i == host) return false;
    if (i < url.size() && url[i] == ':') {
        const size_t port = ++i;
        while (i < url.size() && std::isdigit(static_cast<unsigned char>(url[i]))) ++i;
        if (i == port) return false;
    }
    if (i >= url.size() || url[i] != '/') return false;
    for (++i; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && (c == 0 || !std::strchr("{}._~!$&()*+,;=:@/%?-", c))) return false;
    }
    return true;
}

}  // namespace

bool valid_tile_template(const std::string& url) {
    if (url.size() > 2000 || !url_form(url)) return false;
    for (const char* needed : {"{z}", "{x}", "{y}"})
        if (url.find(needed) == std::string::npos) return false;
    // Every brace pair is one of Leaflet's placeholders.
    for (size_t open = url.find('{'); open != std::string::npos; open = url.find('{', open + 1)) {
        const size_t close = url.find('}', open);
        if (close == std::string::npos) return false;
        const std::string key = url.substr(open + 1, close - open - 1);
        if (key != "z" && key != "x" && key != "y" && key != "s" && key != "r") return false;
    }
    return std::count(url.begin(), url.end(), '{') == std::count(url.begin(), url.end(), '}');
}

std::string MapRefusal::message() const { return option.empty() ? reason : option + ": " + reason; }

namespace {

// The inputs' identities, known once: a terrain may bring thousands of
// files.
using InputIds = std::vector<std::pair<const std::string*, FileIdentity>>;
InputIds input_ids(const std::vector<std::string>& input_paths) {
    InputIds ids;
    for (const std::string& input : input_paths)
        if (!input.empty()) ids.emplace_back(&input, identity_of(input));
    return ids;
}

// A file that is standard output or error, or an input, is not replaced:
// false, with the reason naming the file as `name`.
bool clear_of_streams_and_inputs(const std::string& name, const FileIdentity& id, const InputIds& inputs,
                                 std::string& why) {
    if (is_standard_output(id)) why = name + " is also standard output";
    else if (is_standard_error(id)) why = name + " is also standard error, where the messages go";
    for (const auto& [input, input_id] : inputs)
        if (why.empty() && same_file(id, input_id)) why = name + " is also an input file (" + *input + ")";
    return why.empty();
}

// Flushes standard output after a writer streamed there: a failure is the
// caller's to report, as it exits.
std::optional<MapRefusal> flushed(std::ostream& out) {
    out.flush();
    if (!out) return MapRefusal{};
    return std::nullopt;
}

}  // namespace

std::optional<MapRefusal> write_one_output(const std::string& option, const std::string& given,
                                           const std::function<void(std::ostream&)>& write,
                                           const std::vector<std::string>& input_paths, std::ostream& out) {
    Target target;
    std::string error;
    if (!resolve_target(given, target, error)) return MapRefusal{option, error};
    if (target.standard_output) {
        write(out);
        return flushed(out);
    }
    if (!clear_of_streams_and_inputs(target.given, identity_of(target.path), input_ids(input_paths), error))
        return MapRefusal{option, error};
    FileSet files;
    if (!files.stage_stream(target.path, write, error) || !files.commit(error)) return MapRefusal{option, error};
    return std::nullopt;
}

std::optional<MapRefusal> write_map_outputs(const MapDocument& doc, const MapOutputs& o,
                                            const std::vector<std::string>& input_paths, std::ostream& out) {
    const auto refuse = [](const std::string& option, const std::string& why) {
        return std::optional<MapRefusal>(MapRefusal{option, why});
    };

    if (!o.tiles.empty()) {
        if (o.html.empty()) return refuse("--tiles", "a tile layer is drawn only on the web page: give --html too");
        if (!valid_tile_template(o.tiles))
            return refuse("--tiles", "'" + o.tiles +
                                         "' is not a tile URL template (http:// or https://, with {z}, {x} and {y}, "
                                         "such as https://tile.example.org/{z}/{x}/{y}.png)");
    }
    const std::optional<Paper> paper = paper_named(o.paper.empty() ? "letter" : o.paper);
    if (!o.paper.empty()) {
        if (o.pdf.empty()) return refuse("--paper", "the paper is that of the PDF: give --pdf too");
        if (!paper) return refuse("--paper", "'" + o.paper + "' is not a paper size (letter or a4)");
    }
    if (!o.geotiff.empty() && !doc.raster) return refuse("--geotiff", "this map has no raster to write");
    if (!o.ogr_file.empty() && !ogr_format_writable(o.ogr_format))
        return refuse("--ogr", "'" + o.ogr_format +
                                   "' is not a GDAL vector format that can be written (such as GPKG, "
                                   "\"ESRI Shapefile\" or FlatGeobuf)");

    const std::pair<const char*, std::pair<Kind, const std::string*>> asked[] = {
        {"--geojson", {Kind::GeoJson, &o.geojson}}, {"--kml", {Kind::Kml, &o.kml}}, {"--svg", {Kind::Svg, &o.svg}},
        {"--html", {Kind::Html, &o.html}},          {"--kmz", {Kind::Kmz, &o.kmz}}, {"--pdf", {Kind::Pdf, &o.pdf}},
        {"--gpkg", {Kind::Gpkg, &o.gpkg}},          {"--ogr", {Kind::Ogr, &o.ogr_file}},
        {"--geotiff", {Kind::GeoTiff, &o.geotiff}}};
    std::vector<Wanted> wanted;
    const char* on_stdout = nullptr;  // the option that writes there
    for (const auto& [option, what] : asked) {
        if (what.second->empty()) continue;
        Wanted w{option, what.first, {}, {}};
        std::string error;
        if (!resolve_target(*what.second, w.target, error)) return refuse(option, error);
        if (w.target.standard_output) {
            if (w.kind == Kind::Gpkg || w.kind == Kind::Ogr)
                return refuse(option, "GDAL writes its files by name: standard output cannot be one");
            if (on_stdout) return refuse(option, std::string("standard output is already the file of ") + on_stdout);
        } else {
            w.id = identity_of(w.target.path);
        }
        wanted.push_back(w);
        if (w.target.standard_output) on_stdout = option;
    }
    const InputIds inputs = input_ids(input_paths);
    const auto clashes = [&](const std::string& name, const FileIdentity& id, std::string& why) {
        return clear_of_streams_and_inputs(name, id, inputs, why);
    };
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i].target.standard_output) continue;
        for (size_t j = 0; j < i; ++j)
            if (!wanted[j].target.standard_output && same_file(wanted[i].id, wanted[j].id))
                return refuse(wanted[i].option, wanted[i].target.given + " is also the file of " + wanted[j].option);
        std::string why;
        if (!clashes(wanted[i].target.given, wanted[i].id, why)) return refuse(wanted[i].option, why);
    }

    // The files a GDAL format writes beside the one named (a Shapefile's
    // .shx, .dbf, .prj and .cpg, the _stations and _overlaps files of a
    // format of one layer a file) are known once it has written them; each
    // is then checked as the named ones were, before any is renamed.
    std::vector<FileIdentity> beside_ids;
    const auto check_beside = [&](const Wanted& named) {
        return [&, w = &named](const std::string& beside, std::string& to, std::string& why) {
            if (beside == w->target.path) {
                to = beside;
                return true;
            }
            Target t;
            if (!resolve_target(beside, t, why)) return false;
            const FileIdentity id = identity_of(t.path);
            for (const Wanted& other : wanted)
                if (!other.target.standard_output && same_file(id, other.id)) {
                    why = beside + " (written with " + w->target.given + ") is also the file of " + other.option;
                    return false;
                }
            for (const FileIdentity& b : beside_ids)
                if (same_file(id, b)) {
                    why = beside + " is written twice";
                    return false;
                }
            if (!clashes(beside + " (written with " + w->target.given + ")", id, why)) return false;
            beside_ids.push_back(id);
            to = t.path;
            return true;
        };
    };

    // The PDF takes longer than every other file together (librsvg lays
    // out each word of its pages) and needs nothing from them: with other
    // files to write it is drawn on a thread of its own meanwhile, and
    // waited for where it is staged. Its bytes are the same either way,
    // and so is which failure is reported first.
    // Every writer that frames the map (the picture, the PDF's picture, the
    // KML's and the page's labels) takes one projection of its vertices to
    // size its frame; the pictures project the vertices they draw again,
    // batch by batch, rather than hold them all (16 bytes a vertex).
    const SharedProjection shared(doc, 0);
    std::future<std::string> pdf_drawn;
    if (!o.pdf.empty() && wanted.size() > 1)
        pdf_drawn = std::async(std::launch::async, [&doc, &paper] { return pdf_bytes(doc, *paper); });

    // Each writer streams into its file; only the GeoTIFF, which GDAL
    // makes in memory, and the PDF are held whole.
    // A staged file is the program's own, and seeks; standard output may
    // be a pipe, or a file opened to append.
    const auto write_to = [&](Kind kind, std::ostream& stream, bool staged) {
        switch (kind) {
        case Kind::GeoJson: write_geojson(doc, stream); break;
        case Kind::Kml: write_kml(doc, stream); break;
        case Kind::Svg: write_svg(doc, stream); break;
        case Kind::Html: write_html(doc, o.tiles, stream); break;
        case Kind::Kmz: write_kmz(doc, stream, staged); break;
        case Kind::Pdf: {
            // The PDF is made whole by its library.
            const std::string bytes = pdf_drawn.valid() ? pdf_drawn.get() : pdf_bytes(doc, *paper);
            stream.write(bytes.data(), std::streamsize(bytes.size()));
            break;
        }
        case Kind::GeoTiff: {
            const std::string bytes = geotiff_bytes(*doc.raster);
            stream.write(bytes.data(), std::streamsize(bytes.size()));
            break;
        }
        default: break;
        }
    };
    // The files are written at once, each writer on a thread of its own
    // into a set of its own (the GDAL formats one after the other on one
    // thread, as they share the check of the files they leave beside), and
    // committed together once every one is staged. The first failure in
    // the order of the options is the one reported, and then nothing is
    // renamed into place.
    struct Outcome {
        FileSet files;
        bool ok = true;
        std::string error;
        bool thrown = false;  // a writer's library failed (libzip out of memory)
    };
    std::vector<Outcome> outcome(wanted.size());
    const auto stage = [&](size_t i) {
        const Wanted& w = wanted[i];
        Outcome& r = outcome[i];
        try {
            if (w.kind == Kind::Gpkg || w.kind == Kind::Ogr) {
                const std::string format = w.kind == Kind::Gpkg ? std::string("GPKG") : o.ogr_format;
                r.ok = r.files.stage_by_name(
                    w.target.path,
                    [&](const std::string& file, std::string& why) { return write_ogr(doc, format, file, why); },
                    check_beside(w), r.error);
            } else {
                r.ok = r.files.stage_stream(
                    w.target.path, [&](std::ostream& stream) { write_to(w.kind, stream, true); }, r.error);
            }
        } catch (const std::exception& e) {
            r.ok = false;
            r.error = e.what();
            r.thrown = true;
        }
    };
    const Wanted* for_stdout = nullptr;
    std::vector<std::vector<size_t>> tasks;  // each a thread's writers, in order
    std::vector<size_t> by_name;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i].target.standard_output) for_stdout = &wanted[i];
        else if (wanted[i].kind == Kind::Gpkg || wanted[i].kind == Kind::Ogr) by_name.push_back(i);
        else tasks.push_back({i});
    }
    if (!by_name.empty()) tasks.push_back(by_name);
    const auto run = [&](const std::vector<size_t>& task) {
        for (size_t i : task) stage(i);
    };
    {
        std::vector<std::jthread> threads;
        for (size_t t = 1; t < tasks.size(); ++t) {
            try {
                threads.emplace_back(run, std::cref(tasks[t]));
            } catch (const std::system_error&) {
                run(tasks[t]);  // no thread to be had: written here, in turn
            }
        }
        if (!tasks.empty()) run(tasks[0]);
    }  // the threads join here
    for (size_t i = 0; i < wanted.size(); ++i)
        if (!outcome[i].ok) return refuse(outcome[i].thrown ? "" : wanted[i].option, outcome[i].error);
    FileSet files;
    for (Outcome& r : outcome) files.adopt(std::move(r.files));
    std::string error;
    if (!files.commit(error)) return refuse("", error);
    if (for_stdout) {
        // Standard output is written last, streamed as the files were; a
        // failure there leaves the files already in place.
        try {
            write_to(for_stdout->kind, out, false);
        } catch (const std::exception& e) {
            return refuse("", e.what());
        }
        // The stream is the caller's, and so is its report: the command
        // line names a failed standard output once, with the reason
        // ("No space left on device"), as it exits.
        return flushed(out);
    }
    return std::nullopt;
}

}  // namespace rarovar::maps
