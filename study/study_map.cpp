#include "study/study_map.h"

#include <algorithm>

#include "contour/contour.h"
#include "contour/geodesy.h"
#include "propagation/propagation.h"
#include "study/pool.h"
#include "study/rules.h"

namespace rarovar::study {

namespace {

namespace maps = rarovar::maps;

// The contour's rings as the contour command draws them: cut at the
// antimeridian, round a pole closed along it.
std::vector<maps::Polygon> contour_polygons(const StudyStation& s, const std::vector<double>& azimuths,
                                            const std::vector<double>& km) {
    std::vector<contour::Vertex> v(azimuths.size());
    for (size_t i = 0; i < azimuths.size(); ++i) v[i] = contour::vertex_along(s.lat_deg, s.lon_deg, azimuths[i], km[i]);
    std::vector<maps::Polygon> out;
    for (maps::Ring& r : contour::map_rings(v)) out.push_back({{std::move(r)}});
    return out;
}

double signed_area(const maps::Ring& r) {
    double a = 0.0;
    for (size_t i = 0; i + 1 < r.size(); ++i) a += r[i].lon * r[i + 1].lat - r[i + 1].lon * r[i].lat;
    return a / 2.0;
}

// Turned in place: outer rings counter-clockwise, holes clockwise,
// longitudes in [-180, 180].
void to_map(maps::Polygon& p) {
    for (size_t k = 0; k < p.rings.size(); ++k) {
        maps::Ring& r = p.rings[k];
        const bool ccw = signed_area(r) > 0.0;
        if (ccw != (k == 0)) std::reverse(r.begin(), r.end());
        for (maps::LonLat& q : r) q.lon = q.lon > 180.0 ? q.lon - 360.0 : q.lon < -180.0 ? q.lon + 360.0 : q.lon;
    }
}

// A protected contour or an interfering one, each on its curve.
maps::Area contour_area(const StudyResult& R, const StudyContour& c, bool is_protected) {
    const StudyStation& s = R.stations[c.station];
    const propagation::Model& model = *propagation::curves(is_protected ? PROTECTED_CURVE : INTERFERING_CURVE);
    const std::string kind = is_protected ? "protected" : "interfering";
    maps::Area a;
    a.id = s.id;
    a.label = contour::number_text(c.field_dbu, 2) + " dBu " + std::string(model.label(s.channel).family) + " " + kind +
              " contour";
    a.polygons = contour_polygons(s, R.azimuths, c.distance_km);
    // The GeoJSON's "kind" is the writer's (contour, overlap, station); which
    // contour this is goes in a property of its own.
    a.properties = {{"station", s.id}, {"contour", kind}, {"field_dbu", c.field_dbu}};
    a.style = kind;
    return a;
}

}  // namespace

maps::MapDocument study_map(StudyResult& R, const StudyMapOptions& options) {
    maps::MapDocument doc;
    doc.title = "Study of " + std::to_string(R.studied) + (R.studied == 1 ? " station: " : " stations: ") +
                std::to_string(R.overlaps) + (R.overlaps == 1 ? " overlap" : " overlaps");
    std::vector<bool> left_out(R.stations.size(), false);
    for (const StationProblem& p : R.problems) left_out[p.station] = true;

    // The contours' vertices, each a geodesic from its station, on every
    // core: most of the document's cost. Each area is written in its own
    // slot, so the order is the study's whatever the threads.
    std::vector<size_t> drawn;
    for (size_t i = 0; i < R.stations.size(); ++i)
        if (!left_out[i]) drawn.push_back(i);
    const size_t protected_count = drawn.size();
    const size_t interfering_count = options.interfering ? R.interfering_contours.size() : 0;
    std::vector<maps::Area> areas(protected_count + interfering_count);
    parallel_for(areas.size(), thread_count(options.threads), [&](unsigned, size_t k) {
        areas[k] = k < protected_count ? contour_area(R, R.protected_contours[drawn[k]], true)
                                       : contour_area(R, R.interfering_contours[k - protected_count], false);
    });
    doc.contours = std::move(areas);

    double lat_sum = 0.0, lon_sum = 0.0;
    for (size_t i = 0; i < R.stations.size(); ++i) {
        if (left_out[i]) continue;
        const StudyStation& s = R.stations[i];
        maps::StationMark m;
        m.id = s.id;
        m.position = {s.lon_deg, s.lat_deg};
        m.properties = {{"channel", std::int64_t(s.channel)},
                        {"class", std::string(station_classes()[size_t(s.cls)].name)},
                        {"erp_kw", s.erp_kw},
                        {"haat_m", s.haat_m}};
        if (s.pattern) m.properties.emplace_back("pattern", s.pattern_source);
        if (s.pattern && s.pattern_rotation_deg != 0.0)
            m.properties.emplace_back("pattern_rotation_deg", s.pattern_rotation_deg);
        doc.stations.push_back(std::move(m));
        lat_sum += s.lat_deg;
        lon_sum += s.lon_deg;
    }
    if (!doc.stations.empty()) {
        doc.centre = {lon_sum / double(doc.stations.size()), lat_sum / double(doc.stations.size())};
    }
    for (PairRow& row : R.rows) {
        if (row.overlap.empty()) continue;
        const std::string& p = R.stations[row.protected_station].id;
        const std::string& q = R.stations[row.interfering_station].id;
        maps::Area a;
        a.id = p + "/" + q;
        a.label = "overlap of " + p + "'s protected contour with " + q + "'s interfering contour";
        // The study is done with the polygons: moved, not copied, as they
        // are the larger part of a study's map.
        a.polygons = std::move(row.overlap);
        row.overlap = {};
        for (maps::Polygon& poly : a.polygons) to_map(poly);
        a.properties = {{"protected_id", p},
                        {"interfering_id", q},
                        {"channel_offset", std::int64_t(row.channel_offset)},
                        {"overlap_km2", row.overlap_km2},
                        {"deepest_km", row.deepest_km}};
        doc.overlaps.push_back(std::move(a));
    }
    const std::string protecting(propagation::curve_name(PROTECTED_CURVE));
    const std::string interfering(propagation::curve_name(INTERFERING_CURVE));
    // Each kind of contour in a style of its own: the protected blue, the
    // interfering amber, the overlaps red over both.
    doc.styles.push_back({"protected", "protected contour", "#1040b0", "#60a0f0"});
    if (options.interfering) doc.styles.push_back({"interfering", "interfering contour", "#b06000", "#f0b040"});
    doc.legend = {"protected contours, " + protecting, "overlaps with interfering contours, " + interfering};
    if (options.interfering) doc.legend.insert(doc.legend.begin() + 1, "interfering contours, " + interfering);
    return doc;
}

}  // namespace rarovar::study
