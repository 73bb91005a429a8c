#pragma once
// A file of stations for a study: what each column means, its defaults and
// its refusals. The rows come from inputs/rows.h (CSV with a header row, or
// JSON Lines), one station a row:
//   id                      unique, not empty
//   lat, lon                decimal degrees or degrees-minutes-seconds
//   channel | mhz           FM only, 200 to 300 (88 to 108 MHz)
//   erp_kw | erp_dbk        the ERP where the pattern is 1
//   haat_m | haat_ft        or, with a terrain, one of haat, rcamsl and
//   rcamsl_m | rcamsl_ft    agl (the antenna above sea level or above the
//   agl_m | agl_ft          ground), each in m or in ft as its name says
//   class                   A, B1, B, C3, C2, C1, C0 or C; A when absent
//   pattern                 a file of azimuth_deg, relative_field
//   pattern_rotation        degrees clockwise, -360 to 360; 0 when absent
// Other columns are ignored. A row that cannot be read is left out with its
// line and the column at fault; the rest of the file is still read.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "study/study.h"

namespace rarovar::study {

struct StationFileOptions {
    // The file as the user named it ("-" for standard input): patterns are
    // read from its folder unless `pattern_dir` names another, and a name
    // ending .jsonl or .ndjson makes it JSON Lines.
    std::string path;
    // A terrain will give the HAAT: a row may give rcamsl or agl in place
    // of haat (StudyStation::antenna; study/terrain_haat.h then reads it).
    bool terrain = false;
    // The only folder patterns are read from, and inside which a pattern's
    // path must lead: a stations file often comes from someone else, and
    // must not make the program read any file it names. "" for the
    // stations file's own folder (the current one for standard input).
    std::string pattern_dir;
};

struct StationFile {
    std::vector<StudyStation> stations;  // in the order of the file
    std::vector<LeftOut> left_out;       // in the order of the file
    // What was read with a doubt, by line: a pattern whose greatest field
    // is not 1 (said once for each file, on the first line naming it).
    std::vector<std::pair<long, std::string>> warnings;
    std::vector<std::string> pattern_files;  // every pattern file read, a left-out station's among them
    bool named_mhz = false;                  // a station kept named its channel by MHz
};

// The stations of `text`, a whole file read by `options`. Throws
// inputs::ValueError for a fault of the file as a whole: its header
// ("header: no lat column"), or an empty file.
StationFile read_station_file(std::string_view text, const StationFileOptions& options);

}  // namespace rarovar::study
