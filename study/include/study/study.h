#pragma once
// A study between FM stations: every station's protected contour, the
// interfering contours its neighbours need, and every direction of every
// pair whose contours overlap, with the overlap's area and depth.
//
// For each ordered pair (A protected, B interfering) whose channels are at
// most `channels` apart, A's protected contour (F(50,50) at its class's
// field) is intersected with B's interfering contour (F(50,10) at A's
// protected field minus the ratio of their channel offset). Both directions
// of every pair are studied. Pairs whose contours cannot reach each other
// are never built: a grid of cells holds each station's farthest reach, so
// the work grows with the neighbours of each station, not with the square
// of the stations.
//
// Contours are read from the engine through engine/rarovar.h, on many
// threads at once; the interactive engine (DELKOR) is never called.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contour/inputs.h"
#include "maps/geometry.h"
#include "terrain/haat.h"

namespace rarovar::study {

struct StudyStation {
    std::string id;
    long line = 0;         // where the station stands in its file (messages)
    double lat_deg = 0.0;  // WGS84, north positive
    double lon_deg = 0.0;  // WGS84, east positive
    int channel = 0;       // FM, 200 to 300
    double erp_kw = 0.0;   // the ERP where the pattern is 1
    double haat_m = 0.0;   // on every radial, unless radial_haat_m is given
    int cls = 0;           // index into station_classes()
    // The horizontal pattern (relative field), shared by the stations that
    // name the same file; none for an omnidirectional antenna.
    std::shared_ptr<const contour::AzimuthTable> pattern;
    std::string pattern_source;
    double pattern_rotation_deg = 0.0;  // how far `pattern` was turned clockwise as it was read
    // The HAAT on each of the study's radials (terrain::radial_azimuths of
    // StudyOptions::radials), from terrain; empty to use haat_m on all.
    std::vector<double> radial_haat_m;
    // For a station whose HAAT is to come from terrain (terrain_haat in
    // study/terrain_haat.h): its antenna's height, above sea level or above
    // the ground at the site, in m. Empty when the HAAT was given.
    struct AntennaHeight {
        terrain::HeightAbove above = terrain::HeightAbove::SeaLevel;
        double m = 0.0;
        std::string column = "rcamsl_m";  // the column it was given in, for messages
    };
    std::optional<AntennaHeight> antenna;
};

// A row of the stations file left out, by its line: "column: reason".
struct LeftOut {
    long line = 0;
    std::string reason;
    auto operator<=>(const LeftOut&) const = default;
};

struct StudyOptions {
    int radials = 360;           // evenly round from 0 degrees true
    int channels = 3;            // the greatest channel offset studied, 0 to 3
    unsigned threads = 0;        // 0: every core
    bool all = false;            // keep every pair within reach, not only overlaps
    bool keep_geometry = false;  // keep the overlaps' polygons (for maps)
    // Keep the interfering contours the pairs needed (to draw them). Without
    // it each is let go once its pairs are intersected, so a study holds
    // one contour a station, not up to ten.
    bool keep_interfering = false;
};

// One studied direction: A (protected) against B (interfering).
struct PairRow {
    size_t protected_station = 0;  // index into StudyResult::stations
    size_t interfering_station = 0;
    int channel_offset = 0;  // B's channel minus A's
    double protected_dbu = 0.0;
    double interfering_dbu = 0.0;
    double distance_km = 0.0;  // geodesic, station to station
    // The geodesic's azimuth at A toward B, degrees true [0, 360); none
    // when the two stand at one point.
    std::optional<double> bearing_deg;
    // The area common to A's protected contour and B's interfering contour,
    // on the ellipsoid.
    double overlap_km2 = 0.0;
    // How far B's interfering contour reaches inside A's protected one: the
    // greatest distance, along a line from A, between A's protected contour
    // and a point of the overlap. With the contour at distance rho(az) from
    // A toward azimuth az, it is the largest rho(az(P)) - |AP| over the
    // points P of the overlap. Two circles of radii ra and rb whose centres
    // are d apart give ra + rb - d; when B's contour covers A itself it is
    // A's greatest contour distance. 0 without an overlap.
    double deepest_km = 0.0;
    // With keep_geometry only: each polygon's rings closed, outer ring
    // first, in longitude and latitude as the projection gives them back
    // (not yet turned for a map, nor brought into [-180, 180]).
    std::vector<maps::Polygon> overlap;
};

// A contour on the study's radials: the distance in km on each.
struct StudyContour {
    size_t station = 0;
    double field_dbu = 0.0;
    std::vector<double> distance_km;
};

// A station left out: its contour cannot be found on the curves.
struct StationProblem {
    size_t station = 0;
    std::string reason;
};

struct StudyResult {
    std::vector<StudyStation> stations;
    std::vector<double> azimuths;                  // the radials, degrees true
    std::vector<StudyContour> protected_contours;  // one per station, in order
    // With keep_interfering only: every interfering contour a studied pair
    // needed, by station then field.
    std::vector<StudyContour> interfering_contours;
    std::vector<StationProblem> problems;  // stations left out, in order
    size_t studied = 0;                    // stations studied (all but the problems)
    size_t pairs_considered = 0;           // directions whose contours' reaches meet
    size_t pairs_at_one_site = 0;          // of those, between stations at one point
    size_t overlaps = 0;                   // directions with an overlap
    // Overlapping directions (every one considered with `all`), ordered by
    // the protected station, then the interfering one, as in the file.
    std::vector<PairRow> rows;
};

// Directions within reach beyond this many a station studied: stations
// spread over a map give a few each, some tens in the most crowded city;
// more is a file with stations repeated or piled at one site, which the
// user is told of (such a study is as large as the square of its count).
constexpr size_t CROWDED_PAIRS_A_STATION = 100;

// Whether the study has more directions within reach than its count of
// stations suggests (CROWDED_PAIRS_A_STATION).
bool crowded(const StudyResult& result);

// Studies the stations. Throws std::invalid_argument for options outside
// their ranges; a station whose contour cannot be found is left out and
// named in `problems`.
StudyResult run_study(std::vector<StudyStation> stations, const StudyOptions& options);

}  // namespace rarovar::study
