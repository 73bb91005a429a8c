#pragma once
// The web page's areas as it writes them: each ring a text of whole
// numbers (zigzagged, five bits a character, the last 32 letters of the
// alphabet saying more of a number follows), the first vertex in Web
// Mercator pixels at the page's deepest zoom, in sixteenths, the others
// steps from the one before. Read back here for the tests.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "maps/map_document.h"
#include "maps/simplify.h"

namespace page_rings {

// A ring's vertices, in pixels at the deepest zoom.
inline std::vector<rarovar::maps::PlanePoint> decode(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::vector<std::int64_t> numbers;
    std::uint64_t v = 0;
    int shift = 0;
    for (const char c : text) {
        const size_t d = alphabet.find(c);
        if (d == std::string::npos) throw std::runtime_error("not a ring's letter: " + std::string(1, c));
        v |= std::uint64_t(d & 31) << shift;
        shift += 5;
        if (d >= 32) continue;
        numbers.push_back(v & 1 ? -std::int64_t(v >> 1) - 1 : std::int64_t(v >> 1));
        v = 0, shift = 0;
    }
    if (shift || numbers.size() % 2) throw std::runtime_error("a ring's text ends inside a vertex: " + text);
    std::vector<rarovar::maps::PlanePoint> ring;
    std::int64_t x = 0, y = 0;
    for (size_t i = 0; i < numbers.size(); i += 2) {
        x += numbers[i], y += numbers[i + 1];
        ring.push_back({double(x) / 16, double(y) / 16});
    }
    return ring;
}

// A pixel at `zoom` as a longitude and latitude (longitudes past +-180
// where the page unwraps them).
inline rarovar::maps::LonLat lon_lat(const rarovar::maps::PlanePoint& p, int zoom) {
    const double world = std::ldexp(256.0, zoom);
    return {p.x / world * 360.0 - 180.0,
            std::atan(std::sinh(std::numbers::pi * (1 - 2 * p.y / world))) * 180.0 / std::numbers::pi};
}

}  // namespace page_rings
