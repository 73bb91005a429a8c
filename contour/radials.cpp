/*
 * Turns a contour request into a list of radials, one per azimuth in the request's order: the
 * power and antenna height towards each azimuth are looked up first, then handed with the site to
 * the request's model, which answers with the distance to the wanted field.
 */
#include "contour/radials.h"

#include <cmath>

namespace rarovar::contour {

// step_deg must be above zero, or the loop does not end. A step of 7 gives 52 azimuths, 0 to 357.
std::vector<double> stepped_azimuths(double step_deg) {
    std::vector<double> az;
    // Counted, not summed, so that 0.1-degree steps do not drift; a last
    // azimuth within a millionth of a step of 360 would repeat 0.
    for (int i = 0;; ++i) {
        const double a = i * step_deg;
        if (a >= 360.0 - step_deg * 1e-6) break;
        az.push_back(a);
    }
    return az;
}

double erp_toward(double erp_kw, const AzimuthTable* pattern, double azimuth_deg) {
    if (!pattern) return erp_kw;
    const double f = pattern->at(azimuth_deg);
    // The pattern holds relative field, and power goes as its square: 10 kW at 0.5 gives 2.5 kW.
    return erp_kw * f * f;
}

double erp_toward(const ContourRequest& request, double azimuth_deg) {
    // A HAAT file with erp_field set replaces both the request's power and its pattern.
    if (request.haat_file && request.haat_file->erp_field) return request.haat_file->erp_kw_at(azimuth_deg);
    return erp_toward(request.erp_kw, request.pattern ? &*request.pattern : nullptr, azimuth_deg);
}

double haat_toward(const ContourRequest& request, double azimuth_deg) {
    return request.haat_file ? request.haat_file->haat_m.at(azimuth_deg) : request.haat_m;
}

std::vector<Radial> compute_radials(const ContourRequest& request) {
    std::vector<Radial> radials;
    radials.reserve(request.azimuths.size());
    for (double az : request.azimuths) {
        Radial r;
        r.azimuth_deg = az;
        r.erp_kw = erp_toward(request, az);
        r.haat_m = haat_toward(request, az);
        propagation::Bearing b;
        b.lat_deg = request.lat_deg;
        b.lon_deg = request.lon_deg;
        b.channel = request.channel;
        b.azimuth_deg = az;
        b.erp_kw = r.erp_kw;
        b.haat_m = r.haat_m;
        // A borrowed pointer; the request keeps its ownership.
        b.terrain = request.terrain.get();
        b.rcamsl_m = request.rcamsl_m;
        r.answer = request.model->distance_to(b, request.field_dbu);
        radials.push_back(r);
    }
    return radials;
}

}  // namespace rarovar::contour
