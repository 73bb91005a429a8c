/*
 * Carries out a coverage request whose options are already checked. The field computed along the
 * radials is turned into a raster, and the model's contours are traced from that raster, while the
 * curves' contours are worked out separately from the HAAT. Raster, contours, station and legend
 * are gathered in one map document, which the map files are written from and the summary is partly
 * read from. The summary comes last, so a failure on the way returns 2 without printing any of it.
 */
#include "cli/coverage_run.h"

#include <cmath>

#include "contour/coordinates.h"
#include "contour/inputs.h"
#include "inputs/numbers.h"
#include "maps/map_files.h"

namespace rarovar::cli {

namespace {

using contour::Coverage;
using contour::latitude_text;
using contour::longitude_text;

constexpr const char* NAME = "rarovar coverage: ";

constexpr auto fixed = inputs::fixed_text;

}  // namespace

// The settings are taken by value because the run completes them: `q` refers to the request inside
// `s`, and the pattern read below is stored there before the coverage is computed.
int run_coverage(CoverageSettings s, std::ostream& out, std::ostream& err) {
    CoverageRequest& q = s.request;
    if (!s.pattern_file.empty()) {
        try {
            q.pattern = contour::read_pattern_file(s.pattern_file);
            // A doubtful pattern only earns a warning and is still used; one that cannot be read
            // ends the run with status 2.
            if (const auto w = contour::pattern_warning(*q.pattern)) err << NAME << "warning: " << s.pattern_file << ": " << *w << "\n";
        } catch (const std::exception& e) {
            err << NAME << e.what() << "\n";
            return 2;
        }
    }
    const Coverage c = contour::compute_coverage(q);
    const maps::Raster raster_grid = contour::coverage_raster(c, q.lat_deg, q.lon_deg, q.step_km, q.threads);
    for (const auto& [text, n] : c.warnings)
        err << NAME << "warning: " << n << (n == 1 ? " point: " : " points: ") << text << "\n";

    const std::string model = "Longley-Rice";
    maps::MapDocument doc;
    doc.title = (s.maps.name.empty() ? "" : s.maps.name + " ") + "coverage by " + model + ", " + fixed(q.erp_kw, 3) +
                " kW ERP at " + fixed(s.frequency_mhz, 1) + " MHz";
    doc.centre = {q.lon_deg, q.lat_deg};
    doc.stations.push_back({s.maps.name, doc.centre,
                            {{"channel", std::int64_t(q.channel)},
                             {"erp_kw", q.erp_kw},
                             {"rcamsl_m", q.rcamsl_m},
                             {"frequency_mhz", s.frequency_mhz}}});
    doc.legend.push_back("field strength by " + model + " (" + std::string(q.model->label(q.channel).family) + ")");
    // The reach shown is the points times the step, which can fall short of the radius asked for:
    // three points 300 m apart are shown as 0.9 km.
    doc.legend.push_back(std::to_string(c.azimuths.size()) + " radials every " + fixed(q.step_km * 1000.0, 0) +
                         " m to " + fixed(q.step_km * double(c.points), 1) + " km, the receiver " +
                         fixed(s.rx_height_m, 1) + " m above the ground");
    // Contours are added level by level, the model's first and then the curves', so two levels
    // with `curves` on make four entries. The legend's count and the summary below follow this
    // list.
    for (double level : s.levels) {
        maps::Area a;
        a.id = s.maps.name;
        a.label = fixed(level, 1) + " dBu " + model + " contour";
        a.polygons = contour::raster_contour(raster_grid, level);
        a.properties = {{"model", model}, {"field_dbu", level}};
        doc.contours.push_back(std::move(a));
        if (s.curves) {
            // Counted afresh for each level, since a radial may have a distance at one field and
            // none at another. curve_contour fills it in.
            size_t left_out = 0;
            maps::Area b;
            b.id = s.maps.name;
            b.label = fixed(level, 1) + " dBu " + std::string(propagation::curve_name(s.curve)) + " contour";
            try {
                b.polygons = contour::curve_contour(q, s.curve, s.haat_rule, level, left_out);
            } catch (const terrain::TerrainError& e) {
                // Nothing has been written yet at this point, so giving up here leaves no map file
                // behind.
                err << NAME << "--curves: " << e.what() << "\n";
                return 2;
            }
            if (left_out)
                err << NAME << "warning: " << left_out << " radials of the " << b.label
                    << " have no distance and are left out\n";
            b.properties = {{"model", std::string("curves")},
                            {"curve", std::string(propagation::curve_name(s.curve))},
                            {"field_dbu", level}};
            doc.contours.push_back(std::move(b));
        }
    }
    doc.legend.push_back("contours: " + std::to_string(doc.contours.size()));
    // The grid is const, so the document gets a copy of its own. `r` refers to that copy, which
    // takes the label and is read again for the summary.
    maps::Raster& r = doc.raster.emplace(raster_grid);
    r.label = "field strength by " + model;

    if (rarovar::maps::any_map_output(s.maps)) {
        std::vector<std::string> inputs = {s.pattern_file, q.terrain->path()};
        for (const std::string& f : q.terrain->files()) inputs.push_back(f);
        if (const auto refused = rarovar::maps::write_map_outputs(doc, s.maps, inputs, out)) {
            // A refusal may come with an empty reason; then no message is printed here, but the
            // status is still 2.
            if (!refused->reason.empty()) err << NAME << refused->message() << "\n";
            return 2;
        }
        if (!s.maps.html.empty())
            if (const std::string notice = maps::html_notice(doc); !notice.empty())
                err << NAME << "warning: --html: " << notice << "\n";
        // A map file has gone to standard output, and the summary would be mixed into it.
        if (rarovar::maps::writes_standard_output(s.maps)) return 0;
    }
    // NaN stands for "no value yet" here and for "no answer" in the data. The isnan tests are
    // needed because std::min(lo, v) returns lo when lo is NaN, so the first value would never be
    // taken. From NaN, 62.5 and 40.1 the result is 40.1 to 62.5; if no point has a value, both
    // stay NaN and the field line is left out.
    float lo = NAN, hi = NAN;
    for (float v : c.dbu)
        if (!std::isnan(v)) {
            lo = std::isnan(lo) ? v : std::min(lo, v);
            hi = std::isnan(hi) ? v : std::max(hi, v);
        }
    out << "coverage of " << latitude_text(q.lat_deg) << ", " << longitude_text(q.lon_deg) << " by " << model << ": "
        << c.azimuths.size() << " radials of " << c.points << " points every " << fixed(q.step_km * 1000.0, 1)
        << " m to " << fixed(q.step_km * double(c.points), 3) << " km\n";
    out << "points answered          " << c.dbu.size() - c.unanswered << " of " << c.dbu.size() << "\n";
    if (!std::isnan(lo)) out << "field                    " << fixed(lo, 2) << " to " << fixed(hi, 2) << " dBu\n";
    // Cell sizes are held in degrees and shown in seconds of arc: 0.002 degrees is printed as
    // 7.20".
    out << "raster                   " << r.width << " x " << r.height << " cells of " << fixed(r.cell_lon * 3600.0, 2)
        << "\" x " << fixed(r.cell_lat * 3600.0, 2) << "\"\n";
    // More rings than polygons means that some polygon has more than one ring.
    for (const maps::Area& a : doc.contours) {
        size_t rings = 0;
        for (const maps::Polygon& p : a.polygons) rings += p.rings.size();
        out << a.label << ": " << a.polygons.size() << " polygons, " << rings << " rings\n";
    }
    out.flush();
    return 0;
}

}  // namespace rarovar::cli
