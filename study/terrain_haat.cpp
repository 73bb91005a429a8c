/*
 * Computes the radial and overall HAAT of the stations that carry an antenna height, using
 * terrain, and takes out of the caller's vector those whose computation fails. Parallel tasks fill
 * in stations by index and note failures as text; a serial pass then turns the notes into the
 * returned list and compacts the vector. Stations without an antenna height pass through
 * untouched.
 */
#include "study/terrain_haat.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "contour/contour.h"
#include "study/pool.h"
#include "terrain/haat.h"

namespace rarovar::study {

std::vector<LeftOut> terrain_haat(const terrain::Terrain& terrain, std::vector<StudyStation>& stations, int radials,
                                  unsigned threads) {
    const std::vector<double> azimuths = terrain::radial_azimuths(radials);
    std::vector<size_t> from_terrain;
    for (size_t i = 0; i < stations.size(); ++i)
        if (stations[i].antenna) from_terrain.push_back(i);
    // Each task writes only its own station and its own slot of `trouble`.
    std::vector<std::string> trouble(from_terrain.size());
    parallel_for(
        from_terrain.size(), thread_count(threads),
        [&](unsigned, size_t k) {
            StudyStation& s = stations[from_terrain[k]];
            const StudyStation::AntennaHeight& h = *s.antenna;
            try {
                const terrain::GroundCheck ground = terrain::check_rcamsl(terrain, s.lat_deg, s.lon_deg, h.m, h.above);
                // Must come before the below-ground test, whose message dereferences ground_m.
                if (!ground.ground_m) throw terrain::TerrainError(terrain.missing_reason(s.lat_deg, s.lon_deg));
                if (ground.below_ground)
                    throw std::runtime_error(contour::number_text(h.m, 1) + " m is below the ground at the site (" +
                                             contour::number_text(*ground.ground_m, 1) + " m)");
                const terrain::StationHaat haat =
                    terrain::station_haat(terrain, s.lat_deg, s.lon_deg, ground.rcamsl_m,
                                          terrain::HaatRule::for_channel(s.channel), terrain::Missing::Error, azimuths);
                // Reached only once station_haat has returned, so a failure there leaves the
                // station's earlier values alone.
                s.radial_haat_m.clear();
                for (const terrain::RadialHaat& r : haat.radials) s.radial_haat_m.push_back(r.haat_m);
                s.haat_m = haat.haat_m;
            } catch (const std::exception& e) {
                // The ": " keeps this text from ever being empty, and an empty slot is what marks
                // success below.
                trouble[k] = h.column + ": " + e.what();
            }
        },
        1);
    std::vector<LeftOut> left_out;
    // Indexed by station, while trouble is indexed by task: with antennas on stations 0 and 2,
    // trouble[1] drops station 2.
    std::vector<bool> drop(stations.size(), false);
    for (size_t k = 0; k < trouble.size(); ++k) {
        if (trouble[k].empty()) continue;
        drop[from_terrain[k]] = true;
        left_out.push_back({stations[from_terrain[k]].line, std::move(trouble[k])});
    }
    if (left_out.empty()) return left_out;
    std::vector<StudyStation> kept;
    kept.reserve(stations.size() - left_out.size());
    for (size_t i = 0; i < stations.size(); ++i)
        if (!drop[i]) kept.push_back(std::move(stations[i]));
    stations = std::move(kept);
    return left_out;
}

}  // namespace rarovar::study
