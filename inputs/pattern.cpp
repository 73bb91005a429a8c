/*
 * Reads an antenna pattern from text in one of two forms, chosen by the first word of the first
 * line that is not blank. For the MSI form, read_msi goes through the lines once and lets
 * read_section take the rows of each section from the same Lines, so the keyword loop resumes
 * right after them. The CSV form goes through read_table. Both forms have their angles checked by
 * check_azimuths, and a fault is thrown as an InputError, so no partly filled Pattern is returned.
 */
#include "inputs/pattern.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "inputs/numbers.h"
#include "inputs/table.h"
#include "inputs/text.h"

namespace rarovar::inputs {

namespace {

// The keywords that open an MSI file.
constexpr std::string_view MSI_KEYWORDS[] = {"NAME",          "MAKE",     "FREQUENCY",      "H_WIDTH",      "V_WIDTH",
                                             "FRONT_TO_BACK", "GAIN",     "TILT",           "POLARIZATION", "COMMENT",
                                             "HORIZONTAL",    "VERTICAL", "ELECTRICAL_TILT"};

std::string upper(std::string_view s) {
    std::string u(s);
    // The cast matters: toupper is undefined for a negative char, which a byte from 0x80 up can
    // be.
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool is_space(char c) { return is_blank(c) || c == '\r'; }

// The blank-separated words of a line.
std::vector<std::string_view> words(std::string_view line) {
    // The words are views into `line`, not copies; read_msi relies on this to find where the first
    // one ends.
    std::vector<std::string_view> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) ++i;
        const size_t b = i;
        while (i < line.size() && !is_space(line[i])) ++i;
        if (i > b) w.push_back(line.substr(b, i - b));
    }
    return w;
}

// The lines of a text, LF, CR LF or CR ended, numbered from 1.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {
        // Left in place, the byte-order mark would become part of the first word, and no keyword
        // would match it.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
    }
    // Blank lines are returned and counted too, so that number() agrees with the file. A line end
    // at the very end of the text adds no further line.
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        size_t e = pos_;
        while (e < text_.size() && text_[e] != '\n' && text_[e] != '\r') ++e;
        line = text_.substr(pos_, e - pos_);
        // Steps over CR LF as one line end: in "a\r\nb" e goes from 1 to 2 past the CR, then to 3
        // past the LF.
        if (e < text_.size() && text_[e++] == '\r' && e < text_.size() && text_[e] == '\n') ++e;
        pos_ = e;
        ++number_;
        return true;
    }
    int number() const { return number_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    int number_ = 0;
};

// For messages only: the stream's default keeps six significant digits, so 1.23456789 shows as
// 1.23457.
std::string number_text(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// The first line with a word on it decides. A CSV header such as azimuth_deg,relative_field is a
// single word that equals no keyword, so the answer is false.
bool is_msi(std::string_view text) {
    Lines lines(text);
    std::string_view line;
    while (lines.next(line)) {
        const std::vector<std::string_view> w = words(line);
        if (w.empty()) continue;
        const std::string k = upper(w[0]);
        for (std::string_view keyword : MSI_KEYWORDS)
            if (k == keyword) return true;
        return false;
    }
    return false;
}

// `what` leads the reason, as in "loss: not a finite number: 'x'".
double number_in(std::string_view word, const std::string& name, int line, std::string_view what) {
    double v = 0.0;
    const NumberFault fault = read_number(word, v);
    if (fault != NumberFault::NONE)
        throw InputError(name, line, std::string(what) + ": " + number_fault_text(fault, word));
    return v;
}

// The N lines of "angle loss" after HORIZONTAL N or VERTICAL N.
void read_section(Lines& lines, const std::string& name, std::string_view section, int header_line, long count,
                  std::vector<double>& angle, std::vector<double>& field, Table& seen) {
    std::string_view line;
    // Takes exactly `count` lines. A blank one is not skipped but fails the test for two words.
    for (long k = 0; k < count; ++k) {
        if (!lines.next(line))
            throw InputError(name, lines.number(),
                             std::string(section) + " " + std::to_string(count) + " (line " +
                                 std::to_string(header_line) + "): " + std::to_string(k) +
                                 " rows, then the end of the file");
        const std::vector<std::string_view> w = words(line);
        if (w.size() != 2)
            throw InputError(name, lines.number(),
                             std::string(section) + " row " + std::to_string(k + 1) + " of " + std::to_string(count) +
                                 ": " + quoted(trim(line)) + " is not an angle and a loss in dB");
        const double a = number_in(w[0], name, lines.number(), "angle");
        const double loss = number_in(w[1], name, lines.number(), "loss");
        if (!(loss >= 0.0))
            throw InputError(name, lines.number(),
                             "loss " + number_text(loss) + " dB is below 0 (the losses are below the maximum)");
        angle.push_back(a);
        // A loss of 0 dB gives 1, 6 dB about 0.501 and 20 dB 0.1.
        field.push_back(std::pow(10.0, -loss / 20.0));
        // Only the angle and its line go into `seen`, which is what check_azimuths needs to test
        // the section.
        seen.rows.push_back({lines.number(), {a}});
        seen.last_line = lines.number();
    }
}

Pattern read_msi(std::string_view text, const std::string& name) {
    Pattern p;
    p.msi = true;
    Lines lines(text);
    std::string_view line;
    bool horizontal = false, vertical = false;
    while (lines.next(line)) {
        const std::vector<std::string_view> w = words(line);
        if (w.empty()) continue;
        // Kept now, because read_section moves the line number on while its messages still name
        // the section's own line.
        const int at = lines.number();
        const std::string k = upper(w[0]);
        if (k == "HORIZONTAL" || k == "VERTICAL") {
            const bool h = k == "HORIZONTAL";
            if (h ? horizontal : vertical) throw InputError(name, at, k + " is given twice");
            if (w.size() != 2) throw InputError(name, at, k + " needs the number of rows that follow");
            const double n = number_in(w[1], name, at, k);
            // Tested before the conversion to long below, which is then exact.
            if (n != std::floor(n) || n < 2 || n > 36000)
                throw InputError(name, at, k + " " + std::string(w[1]) + ": the rows must be 2 to 36000");
            // A new table for each section, so an angle may stand in both HORIZONTAL and VERTICAL
            // without counting as a repeat.
            Table seen;
            if (h) read_section(lines, name, k, at, long(n), p.azimuth_deg, p.relative_field, seen);
            else read_section(lines, name, k, at, long(n), p.vertical_angle_deg, p.vertical_relative_field, seen);
            check_azimuths(seen, name);
            (h ? horizontal : vertical) = true;
            continue;
        }
        // The rest of the line from the end of its first word, found by pointer distance. Blanks
        // inside it are kept, which joining the words again would lose.
        const std::string_view rest = trim(line.substr(size_t(w[0].data() + w[0].size() - line.data())));
        if (k == "NAME") {
            p.name = std::string(rest);
        } else if (k == "FREQUENCY") {
            if (w.size() < 2) throw InputError(name, at, "FREQUENCY needs a value in MHz");
            p.frequency_mhz = number_in(w[1], name, at, "FREQUENCY");
        } else if (k == "GAIN") {
            if (w.size() < 2) throw InputError(name, at, "GAIN needs a value");
            // Only the first word after GAIN is read, so "GAIN 15.1 dBd" gives 15.1. When the
            // keyword is repeated, the last value stands.
            p.gain = number_in(w[1], name, at, "GAIN");
        } else {
            // Other keywords are passed over if they consist of letters and underscores. This also
            // catches a section with more rows than its count: the extra row starts with a number
            // and is refused here.
            bool keyword = !k.empty();
            for (char c : k) keyword = keyword && (std::isupper(static_cast<unsigned char>(c)) || c == '_');
            if (!keyword) throw InputError(name, at, quoted(trim(line)) + " is not a keyword line");
        }
    }
    // VERTICAL may be missing, which leaves its two vectors empty.
    if (!horizontal) throw InputError(name, 0, "no HORIZONTAL section");
    return p;
}

Pattern read_csv(std::string_view text, const std::string& name) {
    // Values come in the order asked for here, whatever the order in the file: value[0] is the
    // azimuth and value[1] the field.
    const Table table = read_table(text, name, {"azimuth_deg", "relative_field"}, {});
    check_azimuths(table, name);
    Pattern p;
    for (const TableRow& r : table.rows) {
        // The field is a fraction of the maximum, so a percentage such as 70.7 is refused.
        if (!(r.value[1] >= 0.0 && r.value[1] <= 1.0))
            throw InputError(name, r.line, "relative field " + number_text(r.value[1]) + " is outside 0 to 1");
        p.azimuth_deg.push_back(r.value[0]);
        p.relative_field.push_back(r.value[1]);
    }
    return p;
}

}  // namespace

// Text without a single word is not MSI and goes to the CSV reader.
Pattern read_pattern(std::string_view text, const std::string& name) {
    return is_msi(text) ? read_msi(text, name) : read_csv(text, name);
}

}  // namespace rarovar::inputs
