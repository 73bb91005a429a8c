/*
 * Finds the one place that a typed "NAME, ST" names, comparing folded keys rather than spellings.
 * The query is split at its last comma and both halves are folded, then matched against the folded
 * region and name of the list's entries. A single match is returned; a malformed query, no match
 * or several matches end in a CommunityError. Folding decodes the text one code point at a time
 * and looks letters up in a table that starts at U+00C0. No folded key is kept between calls.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>

#include "places/places.h"

namespace rarovar::places {

namespace {

// The plain letters of U+00C0 to U+024F, lower case: "a" for À..å, "ss"
// for ß; nullptr where a character has none (kept as it is).
const char* const plain_letters[] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // U+00C0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss",  // U+00D0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // U+00E0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",  // U+00F0
    "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",  // U+0100
    "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",  // U+0110
    "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",  // U+0120
    "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l",  // U+0130
    "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",  // U+0140
    "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",  // U+0150
    "s", "s", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u",  // U+0160
    "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",  // U+0170
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // U+0180
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // U+0190
    "o", "o", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "u",  // U+01A0
    "u", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // U+01B0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "a", "a", "i",  // U+01C0
    "i", "o", "o", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", nullptr, "a", "a",  // U+01D0
    "a", "a", nullptr, nullptr, nullptr, nullptr, "g", "g", "k", "k", "o", "o", "o", "o", nullptr, nullptr,  // U+01E0
    "j", nullptr, nullptr, nullptr, "g", "g", nullptr, nullptr, "n", "n", "a", "a", nullptr, nullptr, nullptr, nullptr,  // U+01F0
    "a", "a", "a", "a", "e", "e", "e", "e", "i", "i", "i", "i", "o", "o", "o", "o",  // U+0200
    "r", "r", "r", "r", "u", "u", "u", "u", "s", "s", "t", "t", nullptr, nullptr, "h", "h",  // U+0210
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "a", "a", "e", "e", "o", "o", "o", "o", "o", "o",  // U+0220
    "o", "o", "y", "y", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // U+0230
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // U+0240
};

// The next code point of UTF-8 text, or U+FFFD for a malformed sequence
// (one byte of it).
char32_t next_code_point(std::string_view s, size_t& i, size_t& length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    size_t n = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    // n is 0 for a stray continuation byte or a lead byte of 0xF8 and up. Refusing a sequence that
    // runs past the end here keeps the reads below inside s.
    if (n == 0 || i + n > s.size()) {
        length = 1;
        return 0xFFFD;
    }
    // The lead byte gives its low bits and each later byte six more: é is C3 A9, so 0x03 shifted
    // by six, with 0x29 added, is 0xE9.
    char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1f) : n == 3 ? (b0 & 0x0f) : (b0 & 0x07);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) {
            // Only the lead byte is given up, so decoding resumes at the very next byte: C3
            // followed by "A" yields U+FFFD and then the letter.
            length = 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3f);
    }
    length = n;
    return cp;
}

bool is_space(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0; }

// Apostrophes of every kind (the ASCII one, the curly ones, the okina of
// Hawaiian names) and periods: "St. John's" is "st johns".
bool dropped(char32_t c) {
    // Dropping combining accents gives "e" followed by U+0301 the same key as the single character
    // é.
    return c == '\'' || c == '.' || c == '`' || c == 0x2018 || c == 0x2019 || c == 0x02BB || c == 0x02BC ||
           (c >= 0x0300 && c <= 0x036F);  // combining accents
}

// Levenshtein distance in one row of the table, counted in bytes rather than characters. Before
// row i is worked out, row[j] still holds the distance from the first i - 1 bytes of a to the
// first j of b; diagonal saves the entry that the previous step overwrote. From "ab" to "b" the
// row goes 0 1, then 1 1, then 2 1, and the answer is 1.
size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string describe(const Place& p) {
    return p.name + ", " + p.region + " (population " + std::to_string(p.population) + ")";
}

std::string listed(const std::vector<const Place*>& places) {
    std::string text;
    // Each entry brings its own line break, so the list can follow straight after a message's
    // colon.
    for (const Place* p : places) text += "\n  " + describe(*p);
    return text;
}

}  // namespace

std::string fold(std::string_view text) {
    std::string out;
    bool space = false;
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        const char32_t c = next_code_point(text, i, length);
        const std::string_view original = text.substr(i, length);
        i += length;
        if (is_space(c)) {
            // A space is only noted here and written before the next kept character, so leading
            // and trailing ones leave nothing behind.
            space = !out.empty();
            continue;
        }
        // This comes before the pending space is written, so "a ' b" still gets one space between
        // its letters.
        if (dropped(c)) continue;
        if (space) out += ' ', space = false;
        // Only ASCII capitals are lowered by arithmetic. Other letters go by the table, where Å,
        // U+00C5, is entry 5, "a"; a nullptr entry falls through to the last branch, which copies
        // the original bytes.
        if (c < 0x80) out += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        else if (c >= 0xC0 && c <= 0x24F && plain_letters[c - 0xC0]) out += plain_letters[c - 0xC0];
        else if (c == 0xFFFD) out += "\uFFFD";  // a malformed byte too, so that no two of them join into a letter
        else out += original;
    }
    return out;
}

const Place& community(const std::vector<Place>& list, std::string_view query) {
    // The last comma is the one that counts, so a name may hold commas itself: "A, B, NM" is the
    // name "A, B" in region "NM".
    const size_t comma = query.rfind(',');
    const std::string name = comma == std::string_view::npos ? std::string() : fold(query.substr(0, comma));
    const std::string region = comma == std::string_view::npos ? std::string() : fold(query.substr(comma + 1));
    // A query without a comma leaves both parts empty and is caught here, as is a part that folds
    // to nothing, such as a name made up of periods.
    if (name.empty() || region.empty())
        throw CommunityError(CommunityError::Kind::malformed,
                             "community '" + std::string(query) + "': give it as NAME, ST (\"Albuquerque, NM\")", {});
    // These pointers go into list and travel on in the exception, so list must outlive any handler
    // that reads the candidates. The region is compared first, which spares folding the names of
    // other regions.
    std::vector<const Place*> same;
    for (const Place& p : list)
        if (fold(p.region) == region && fold(p.name) == name) same.push_back(&p);
    if (same.size() == 1) return *same.front();
    if (same.size() > 1) {
        // Stable, so places of equal population keep the order they have in the list.
        std::stable_sort(same.begin(), same.end(),
                         [](const Place* a, const Place* b) { return a->population > b->population; });
        throw CommunityError(CommunityError::Kind::ambiguous,
                             "community '" + std::string(query) + "' names " + std::to_string(same.size()) +
                                 " places:" + listed(same),
                             same);
    }
    // The nearest by edit distance over "name, region", nearer first, then larger.
    const std::string key = name + ", " + region;
    // Tuples compare from left to right, so the negated population puts the larger of two equally
    // near places first: (1, -5000) sorts before (1, -2000). A full tie goes to the place earlier
    // in the list, by its address.
    std::vector<std::tuple<size_t, std::int64_t, const Place*>> scored;
    scored.reserve(list.size());
    for (const Place& p : list)
        scored.emplace_back(edit_distance(key, fold(p.name) + ", " + fold(p.region)), -p.population, &p);
    // A list of fewer than five places gives them all; an empty one gives none, and the message
    // then leaves out its list of names.
    const size_t keep = std::min<size_t>(5, scored.size());
    // Only the first keep entries need to be in order; the rest are never read.
    std::partial_sort(scored.begin(), scored.begin() + long(keep), scored.end());
    std::vector<const Place*> nearest;
    for (size_t i = 0; i < keep; ++i) nearest.push_back(std::get<2>(scored[i]));
    throw CommunityError(CommunityError::Kind::unknown,
                         "community '" + std::string(query) + "' is not a place of 1,000 or more in the list" +
                             (nearest.empty() ? std::string() : "; the nearest names:" + listed(nearest)),
                         nearest);
}

}  // namespace rarovar::places
