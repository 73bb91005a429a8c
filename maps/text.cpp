// The small pieces of text every writer shares: coordinates, escapes and
// property values.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "maps/map_files.h"
#include "maps/text.h"

namespace rarovar::maps {

double coordinate(double deg) {
    const double r = std::round(deg * 1e6) / 1e6;
    return r == 0.0 ? 0.0 : r;  // no "-0"
}

std::string coordinate_text(double deg) { return number_text(coordinate(deg), 6); }

namespace {

// Room for the sign, the 309 digits of the largest double, the point and
// the decimals, which no writer needs 60 of.
constexpr size_t FIXED_ROOM = 400;

// fixed_text's characters, written into `buf` (FIXED_ROOM of them): where
// they begin and end. Every map writes thousands of numbers, so they are
// shaped here rather than in strings.
std::pair<const char*, const char*> fixed_chars(double v, int decimals, char* buf) {
    const auto r = std::to_chars(buf, buf + FIXED_ROOM, v, std::chars_format::fixed, std::min(decimals, 60));
    const char* begin = buf;
    // A sign before nothing but zeros and the point is dropped.
    if (r.ptr > buf && buf[0] == '-' && std::all_of(buf + 1, r.ptr, [](char c) { return c == '0' || c == '.'; }))
        ++begin;
    return {begin, r.ptr};
}

}  // namespace

std::string fixed_text(double v, int decimals) {
    char buf[FIXED_ROOM];
    const auto [begin, end] = fixed_chars(v, decimals, buf);
    return std::string(begin, end);
}

std::string number_text(double v, int decimals) {
    char buf[FIXED_ROOM];
    auto [begin, end] = fixed_chars(v, decimals, buf);
    if (std::find(begin, end, '.') != end) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    if (end - begin == 2 && begin[0] == '-' && begin[1] == '0') return "0";
    return std::string(begin, end);
}

namespace {

// The length of the UTF-8 sequence at s[i], or 0 when it is not a valid
// one (a stray continuation byte, an overlong form, a surrogate, past
// U+10FFFF or cut short).
size_t utf8_length(const std::string& s, size_t i) {
    const auto byte = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned b0 = byte(i);
    const auto cont = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const unsigned b1 = byte(i + 1);
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F)) return 0;
        return cont(i + 1) && cont(i + 2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const unsigned b1 = byte(i + 1);
        if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F)) return 0;
        return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::string xml_escaped(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        // A file that declares UTF-8 holds only UTF-8: a byte that is not
        // part of a valid sequence becomes U+FFFD, as the GeoJSON writer
        // does, so that strict readers open the file.
        const size_t n = utf8_length(s, i);
        if (n == 0) {
            out += "\uFFFD";
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(s, i, n);
            i += n;
            continue;
        }
        const char ch = s[i++];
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

namespace {

bool ends_with(const std::string& s, std::string_view suffix) {
    return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The decimals a number of this key is shown with, as the tables write
// them: coordinates to 6, distances and powers to 3, heights to 1.
int shown_decimals(const std::string& key) {
    if (key == "latitude_deg" || key == "longitude_deg") return 6;
    static const std::pair<const char*, int> BY_UNIT[] = {{"_km2", 2}, {"_km", 3},  {"_mi", 3},  {"_m", 1},
                                                          {"_ft", 1},  {"_kw", 3},  {"_dbu", 2}, {"_mvm", 4},
                                                          {"_deg", 3}};
    for (const auto& [suffix, decimals] : BY_UNIT)
        if (ends_with(key, suffix)) return decimals;
    return 3;
}

}  // namespace

std::string shown_text(const std::string& key, const Value& v) {
    const int decimals = shown_decimals(key);
    if (const double* d = std::get_if<double>(&v)) return number_text(*d, decimals);
    if (const auto* list = std::get_if<std::vector<double>>(&v)) {
        std::string s;
        for (double d : *list) {
            if (!s.empty()) s += ", ";
            s += number_text(d, decimals);
        }
        return s.empty() ? "none" : s;
    }
    return value_text(v);
}

std::string property_label(const std::string& key) {
    // A unit at the end of a key is shown as a unit: "erp_kw" is "erp (kW)".
    static const std::pair<const char*, const char*> UNITS[] = {
        {"_kw", " (kW)"},   {"_km", " (km)"},    {"_km2", " (km\u00B2)"}, {"_mi", " (mi)"}, {"_m", " (m)"},
        {"_ft", " (ft)"},   {"_dbu", " (dBu)"}, {"_mvm", " (mV/m)"},     {"_deg", " (\u00B0)"}};
    std::string s = key, unit;
    for (const auto& [suffix, shown] : UNITS) {
        const size_t n = std::char_traits<char>::length(suffix);
        if (s.size() > n && s.compare(s.size() - n, n, suffix) == 0) {
            s.resize(s.size() - n);
            unit = shown;
            break;
        }
    }
    for (char& ch : s)
        if (ch == '_') ch = ' ';
    s += unit;
    return s;
}

std::string grouped(std::int64_t n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string place_text(const PlaceMark& p) {
    return p.name + (p.region.empty() ? "" : ", " + p.region) + ": population " + grouped(p.population);
}

namespace {

// The bytes of the UTF-8 character that starts at `i`.
size_t character_size(const std::string& s, size_t i) {
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    return n;
}

// One character's width in ems: classes of DejaVu Sans Bold's advances,
// each given the widest of its members.
double bold_em(unsigned char c) {
    if (c >= 0x80) return 1.0;
    if (std::strchr("'ijl", c)) return 0.35;
    if (std::strchr(" /IJ\\|,.:;", c)) return 0.4;
    if (std::strchr("-f!()[]tr_`\"*", c)) return 0.52;
    if (std::strchr("?zcsLvxyakEFTeo", c)) return 0.7;
    if (std::strchr("UGDHNOQ#+<=>^~&", c)) return 0.88;
    if (std::strchr("wmMW%@", c)) return 1.1;
    return 0.78;  // digits, the other letters, $ { }
}

}  // namespace

double bold_text_px(const std::string& s, double font_px) {
    double em = 0.0;
    for (size_t i = 0; i < s.size(); i += character_size(s, i)) em += bold_em(static_cast<unsigned char>(s[i]));
    return em * font_px;
}

std::vector<std::string> bold_lines(const std::string& s, double width, double font_px) {
    if (bold_text_px(s, font_px) <= width) return {s};
    std::vector<std::string> lines;
    std::string line;
    const auto fits = [&](const std::string& t) { return bold_text_px(t, font_px) <= width; };
    size_t at = 0;
    while (at < s.size()) {
        size_t end = s.find(' ', at);
        if (end == std::string::npos) end = s.size();
        std::string word = s.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (fits(line.empty() ? word : line + " " + word)) {
            line = line.empty() ? word : line + " " + word;
            continue;
        }
        if (!line.empty()) lines.push_back(std::move(line));
        line.clear();
        // A word wider than a line fills lines a character at a time (one
        // at least, however narrow the line).
        while (!fits(word)) {
            size_t i = character_size(word, 0);
            while (i < word.size() && fits(word.substr(0, i + character_size(word, i)))) i += character_size(word, i);
            if (i == word.size()) break;
            lines.push_back(word.substr(0, i));
            word.erase(0, i);
        }
        line = std::move(word);
    }
    if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
    return lines;
}

std::string bold_within(const std::string& s, double width, double font_px) {
    if (bold_text_px(s, font_px) <= width) return s;
    const std::string ellipsis = "\u2026";
    size_t i = 0;
    while (i < s.size() && bold_text_px(s.substr(0, i + character_size(s, i)) + ellipsis, font_px) <= width)
        i += character_size(s, i);
    return s.substr(0, i) + ellipsis;
}

}  // namespace rarovar::maps
