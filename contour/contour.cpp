/*
 * Carries a request through to a finished contour and supplies the wording and number formats that
 * describe it. build_contour works in a fixed order: radials from the request, vertices from the
 * radials, map rings from the vertices. The text functions read only the request, so titles do not
 * depend on any computed distance.
 */
#include "contour/contour.h"

#include "inputs/numbers.h"
#include "inputs/text.h"
#include "maps/text.h"

#include <charconv>
#include <cmath>

namespace rarovar::contour {

Contour build_contour(ContourRequest request) {
    Contour c;
    // The request is moved in first because the later steps read it from c.
    c.request = std::move(request);
    c.radials = compute_radials(c.request);
    c.vertices = contour_vertices(c.request, c.radials);
    c.rings = map_rings(c.vertices);
    return c;
}

std::string model_name(const ContourRequest& request) {
    return std::string(request.model->label(request.channel).family);
}

std::string number_text(double v, int decimals) { return rarovar::maps::number_text(v, decimals); }

std::string fixed_text(double v, int decimals) { return inputs::fixed_text(v, decimals); }

// Narrows the value to float, writes the shortest decimal that identifies that float, and reads it
// back as a double. A float 0.1 widened to 0.10000000149011612 thus becomes 0.1 again.
double tidy(double engine_value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, float(engine_value));
    double v = 0.0;
    std::from_chars(buf, r.ptr, v);
    return v;
}

std::string contour_title(const ContourRequest& request) {
    return number_text(request.field_dbu, 2) + " dBu " + model_name(request) + " contour";
}

// The file names are shown as messages show text: the line goes to a
// terminal, and a name may hold any byte.
std::string inputs_text(const ContourRequest& request) {
    using inputs::shown;
    std::string s = "channel " + std::to_string(request.channel) + ", ";
    // With erp_field set, the file's ERP replaces both the single power and the pattern, so
    // neither is mentioned.
    if (request.haat_file && request.haat_file->erp_field) {
        s += "ERP from " + shown(request.haat_source);
    } else {
        s += number_text(request.erp_kw, 3) + " kW ERP";
        if (request.pattern) s += " with " + shown(request.pattern_source);
        if (request.pattern && request.pattern_rotation_deg != 0.0)
            s += " turned " + number_text(request.pattern_rotation_deg, 3) + " degrees clockwise";
    }
    s += ", HAAT ";
    const auto height = [&](double m) {
        return number_text(inputs::height_in(m, request.heights), 1) + " " +
               std::string(inputs::height_unit_name(request.heights));
    };
    // Terrain is tested first and wins over a HAAT file when both are set.
    if (!request.terrain_source.empty())
        s += "from terrain " + shown(request.terrain_source) + " (RCAMSL " + height(request.rcamsl_m) +
             "; station HAAT " + height(request.station_haat_m) + " on 8 radials)";
    else s += request.haat_file ? "from " + shown(request.haat_source) : height(request.haat_m);
    return s;
}

}  // namespace rarovar::contour
