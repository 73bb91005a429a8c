/*
 * Turns typed latitudes and longitudes into signed decimal degrees, and writes degrees back as
 * caption text. Both readers share one routine that looks at the last character: a hemisphere
 * letter leads to the degrees, minutes and seconds path, anything else to the plain number rule,
 * and both paths end at the same limit check. A refused text is an empty optional, which
 * read_coordinate alone turns into a message.
 */
#include "inputs/angles.h"

#include <charconv>
#include <cmath>

#include "inputs/numbers.h"
#include "inputs/text.h"

namespace rarovar::inputs {

namespace {

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A plain unsigned decimal: digits, optionally a point and more digits.
std::optional<double> unsigned_decimal(std::string_view s) {
    const size_t point = s.find('.');
    // Digits are required on both sides of a point, so ".5", "6.", signs and exponents are refused
    // here although parse_number may take them. Without a point, npos makes this substr the whole
    // text.
    if (!all_digits(s.substr(0, point))) return std::nullopt;
    if (point != std::string_view::npos && !all_digits(s.substr(point + 1))) return std::nullopt;
    return parse_number(s);
}

std::optional<double> read_angle(std::string_view text, char positive, char negative, double limit) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    // Clearing bit 0x20 turns 'n' into 'N'; a digit becomes a control code, so it cannot match a
    // hemisphere letter.
    const char last = char(text.back() & ~0x20);  // upper case
    double value = 0.0;
    if (last == positive || last == negative) {
        // The parts are parted by dashes ("41-30-00N") or by blanks, as
        // many as the writer typed ("41 30 00 N"), one kind in an angle;
        // blanks may stand before the hemisphere either way.
        std::string_view body = trim(text.substr(0, text.size() - 1));
        const bool dashes = body.find('-') != std::string_view::npos;
        const auto separator = [dashes](char c) { return dashes ? c == '-' : is_blank(c); };
        double scale = 1.0;
        for (int part = 0;; ++part) {
            if (part == 3) return std::nullopt;
            size_t end = 0;
            while (end < body.size() && !separator(body[end])) ++end;
            const std::string_view piece = body.substr(0, end);
            const bool last_part = end == body.size();
            if (!last_part && !all_digits(piece)) return std::nullopt;
            const std::optional<double> v = unsigned_decimal(piece);
            // Degrees are not checked here but by the limit at the end.
            if (!v || (part > 0 && !(*v < 60.0))) return std::nullopt;
            // 41-30-00 adds 41/1, 30/60 and 0/3600, giving 41.5.
            value += *v / scale;
            scale *= 60.0;
            if (last_part) break;
            // One separator is dropped. A second dash then leaves an empty piece, which is
            // refused, while a run of blanks is trimmed away as one separator.
            body.remove_prefix(end + 1);
            if (!dashes) body = trim(body);
        }
        // Negated only after the sum, so minutes and seconds add to the size of the angle: 41-30S
        // is -41.5.
        if (last == negative) value = -value;
    } else {
        const std::optional<double> v = parse_number(text);
        if (!v) return std::nullopt;
        value = *v;
    }
    // The limit itself is allowed, and the negated test refuses a NaN too.
    if (!(std::fabs(value) <= limit)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> read_latitude(std::string_view text) { return read_angle(text, 'N', 'S', 90.0); }
std::optional<double> read_longitude(std::string_view text) { return read_angle(text, 'E', 'W', 180.0); }

std::optional<double> read_coordinate(Coordinate which, std::string_view text, std::string& fault) {
    const bool lat = which == Coordinate::LATITUDE;
    const std::optional<double> v = lat ? read_latitude(text) : read_longitude(text);
    if (!v)
        fault = quoted(trim(text)) +
                (lat ? " is not a latitude from -90 to 90 (decimal degrees such as 40.7484, or 40-44-54.4N)"
                     : " is not a longitude from -180 to 180 (decimal degrees such as -73.9857, or 73-59-08.4W)");
    return v;
}

namespace {

std::string angle_text(double v, char positive, char negative) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, 6);
    return std::string(buf, r.ptr) + "\u00B0 " + (v < 0.0 ? negative : positive);
}

}  // namespace

std::string latitude_text(double lat_deg) { return angle_text(lat_deg, 'N', 'S'); }
std::string longitude_text(double lon_deg) { return angle_text(lon_deg, 'E', 'W'); }

}  // namespace rarovar::inputs
