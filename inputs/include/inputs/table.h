#pragma once
// Tables of numbers by azimuth, as the HAAT and pattern files hold them:
// CSV rows (inputs/csv.h, with '#' comments), an optional header row naming
// the columns in any order, every cell a number by inputs/numbers.h.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rarovar::inputs {

// A fault in an input: "FILE:LINE: REASON", or "FILE: REASON" when it is
// about the file as a whole (line 0).
class InputError : public std::runtime_error {
public:
    InputError(std::string file, int line, std::string reason);
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    std::string file_;
    int line_;
    std::string reason_;
};

struct TableRow {
    int line;
    std::vector<double> value;  // in the order required, then optional
};

struct Table {
    std::vector<TableRow> rows;
    std::vector<bool> present;  // for each column asked for, whether the file has it
    // For each column asked for, the name it goes by: the one the header
    // gives it, or its first.
    std::vector<std::string> names;
    bool header = false;  // the file names its columns
    int last_line = 0;    // the line of the last row, 0 without rows
};

// Reads rows holding the `required` columns and, when present, the
// `optional` ones. A column may go by more than one name, parted by '|'
// ("haat_m|haat_ft"): a header may give it any of them. Without a header the columns are the required ones in
// order, then as many optional ones as the first row holds. `name` is the
// file named in an InputError.
Table read_table(std::string_view text, const std::string& name, const std::vector<std::string>& required,
                 const std::vector<std::string>& optional);

// Checks that every row's first value is an azimuth 0 to 360, that none
// repeats (360 is 0), and that there are at least two rows.
void check_azimuths(const Table& table, const std::string& name);

}  // namespace rarovar::inputs
