#pragma once
// The HAAT of the study's stations from terrain: for each station that
// gives its antenna's height (StudyStation::antenna) in place of a HAAT,
// its HAAT on every radial of the study.
#include <vector>

#include "study/study.h"
#include "terrain/terrain.h"

namespace rarovar::study {

// Gives every station of `stations` that has an antenna height its HAAT on
// each of `radials` radials evenly round from 0 degrees true (the study's
// own, terrain::radial_azimuths), by the HAAT rule of its channel, and its
// mean as haat_m. A station whose site or radials have no terrain, or whose
// antenna stands below the ground, is taken out of `stations` and returned
// as a row left out ("agl_m: ..." or "rcamsl_m: ..."), in the stations'
// order; the others keep theirs. Runs on `threads` threads (0: every
// core); throws ThreadsUnavailable when they cannot be started, and
// nothing else.
std::vector<LeftOut> terrain_haat(const terrain::Terrain& terrain, std::vector<StudyStation>& stations, int radials,
                                  unsigned threads);

}  // namespace rarovar::study
