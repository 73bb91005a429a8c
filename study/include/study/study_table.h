#pragma once
// The study's result as a table: one row for each studied direction, as a
// text table for a terminal, CSV with a header row, or one JSON object a
// row. With the places inside each overlap, a block after the text table,
// two columns more in CSV, a list in each JSON object.
#include <ostream>
#include <vector>

#include "study/study.h"
#include "study/study_places.h"

namespace rarovar::study {

enum class TableFormat { Text, Csv, Json };

struct TableOptions {
    TableFormat format = TableFormat::Text;
    // The MHz of both channels as columns of their own: for a stations
    // file that named its channels by MHz.
    bool mhz = false;
};

// Writes `result`'s rows to `out`. `places` is empty, or holds one entry
// for each row (overlap_places). Writes nothing else and reports nothing:
// a failed stream is the caller's.
void write_table(std::ostream& out, const StudyResult& result, const TableOptions& options,
                 const std::vector<OverlapPlaces>& places);

}  // namespace rarovar::study
