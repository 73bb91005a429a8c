#include "contour/coordinates.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "contour/inputs.h"

namespace rarovar::contour {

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
    const std::string_view whole = s.substr(0, point);
    if (!all_digits(whole)) return std::nullopt;
    if (point != std::string_view::npos && !all_digits(s.substr(point + 1))) return std::nullopt;
    return parse_number(s);
}

std::optional<double> parse_angle(std::string_view text, char positive, char negative, double limit) {
    if (text.empty()) return std::nullopt;
    const char last = char(text.back() & ~0x20);  // upper case
    double value = 0.0;
    if (last == positive || last == negative) {
        // Degrees, minutes and seconds; only the last part may have a fraction.
        std::string_view body = text.substr(0, text.size() - 1);
        std::vector<std::string_view> parts;
        for (;;) {
            const size_t dash = body.find('-');
            parts.push_back(body.substr(0, dash));
            if (dash == std::string_view::npos) break;
            body.remove_prefix(dash + 1);
        }
        if (parts.size() > 3) return std::nullopt;
        double scale = 1.0;
        for (size_t i = 0; i < parts.size(); ++i) {
            const bool last_part = i + 1 == parts.size();
            if (!last_part && !all_digits(parts[i])) return std::nullopt;
            const std::optional<double> v = unsigned_decimal(parts[i]);
            if (!v) return std::nullopt;
            if (i > 0 && !(*v < 60.0)) return std::nullopt;
            value += *v / scale;
            scale *= 60.0;
        }
        if (last == negative) value = -value;
    } else {
        const std::optional<double> v = parse_number(text);
        if (!v) return std::nullopt;
        value = *v;
    }
    if (!(std::fabs(value) <= limit)) return std::nullopt;
    return value;
}

std::string angle_text(double v, char positive, char negative) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, 6);
    return std::string(buf, r.ptr) + "\u00B0 " + (v < 0.0 ? negative : positive);
}

}  // namespace

std::optional<double> parse_latitude(std::string_view text) { return parse_angle(text, 'N', 'S', 90.0); }
std::optional<double> parse_longitude(std::string_view text) { return parse_angle(text, 'E', 'W', 180.0); }

std::string latitude_text(double lat_deg) { return angle_text(lat_deg, 'N', 'S'); }
std::string longitude_text(double lon_deg) { return angle_text(lon_deg, 'E', 'W'); }

}  // namespace rarovar::contour
