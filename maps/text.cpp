// The small pieces of text every writer shares: coordinates, escapes and
// property values.
#include <charconv>
#include <cmath>
#include <string>

#include "maps/map_files.h"
#include "maps/text.h"

namespace rarovar::maps {

double coordinate(double deg) {
    const double r = std::round(deg * 1e6) / 1e6;
    return r == 0.0 ? 0.0 : r;  // no "-0"
}

std::string coordinate_text(double deg) { return number_text(coordinate(deg), 6); }

std::string number_text(double v, int decimals) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

std::string xml_escaped(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            // Control characters are not allowed in XML 1.0 text.
            out += (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n') || ch == 0x7f ? '?' : ch;
        }
    }
    return out;
}

std::string value_text(const Value& v) {
    struct Visit {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(double d) const {
            // The shortest text that reads back as the value.
            char buf[64];
            const auto r = std::to_chars(buf, buf + sizeof buf, d);
            return std::string(buf, r.ptr);
        }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(bool b) const { return b ? "yes" : "no"; }
        std::string operator()(const std::vector<double>& list) const {
            std::string s;
            for (double d : list) s += (s.empty() ? "" : ", ") + (*this)(d);
            return s.empty() ? "none" : s;
        }
    };
    return std::visit(Visit{}, v);
}

std::string property_label(const std::string& key) {
    std::string s = key;
    for (char& ch : s)
        if (ch == '_') ch = ' ';
    return s;
}

}  // namespace rarovar::maps
