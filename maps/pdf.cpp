// The exhibit is drawn on one cairo PDF surface. The map page is the SVG
// writer's own picture under a title block: librsvg renders its lines,
// areas and marks (svg_layers), and its texts and places are drawn here
// between those layers, so that librsvg lays out no text (pango's first
// font lookups alone cost more than the rest of the page) and each halo
// is written once a glyph rather than once a name. The table pages are
// laid out here and drawn straight onto the surface in the faces the map
// is set in, kerned as a text layout kerns them.
#include "maps/pdf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "maps/frame.h"
#include "maps/map_files.h"
#include "maps/outputs.h"
#include "maps/pdf_api.h"
#include "maps/svg_layers.h"
#include "maps/text.h"

namespace rarovar::maps {

std::optional<Paper> paper_named(const std::string& name) {
    std::string n;
    for (char c : name) n += char(std::tolower(static_cast<unsigned char>(c)));
    if (n == "letter") return Paper::Letter;
    if (n == "a4") return Paper::A4;
    return std::nullopt;
}

namespace {

// Sizes in PostScript points.
struct PageSize {
    double width, height;
};
PageSize page_size(Paper paper) { return paper == Paper::A4 ? PageSize{595.28, 841.89} : PageSize{612.0, 792.0}; }

constexpr double MARGIN = 40.0;
constexpr double FOOTER = 18.0;       // the band of the page number, above the bottom margin
constexpr double TITLE_BLOCK = 50.0;  // with a title of one line
constexpr double TITLE_LINE = 19.0;   // each line more of the title adds this

// The type of every word the pages add is one of the faces the map
// itself is set in (10 point, 12 and 16 point bold), so that text looks
// alike across the exhibit.
constexpr double FONT = 10.0;  // a table's cells and headings

// Characters, not bytes, of UTF-8 text.
size_t characters(const std::string& s) {
    return size_t(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first `n` characters, "…" in place of the rest.
std::string cut(const std::string& s, size_t n) {
    if (characters(s) <= n) return s;
    size_t i = 0, kept = 0;
    while (i < s.size() && kept + 1 < n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        ++kept;
    }
    return s.substr(0, i) + "\u2026";
}

// The character of UTF-8 text at byte `i`, `i` moved past it; a byte
// that begins no character is taken for U+FFFD.
char32_t next_character(const std::string& s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    i += n;
    return c;
}

std::string utf8_of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | c >> 6);
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | c >> 12);
        s += char(0x80 | (c >> 6 & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | c >> 18);
        s += char(0x80 | (c >> 12 & 0x3F));
        s += char(0x80 | (c >> 6 & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// DejaVu Sans is about this wide a character, in ems, over digits and
// lower-case letters: a column is sized by its longest text at this rate.
constexpr double EM_PER_CHARACTER = 0.62;

// What a page of the exhibit draws, in the order drawn: text, rules and
// filled bands. The pages are laid out first (the footer needs their
// count), then drawn onto the PDF surface.
// A face of DejaVu Sans, `size` points, bold or not; with a halo, the
// white outline `halo` points wide drawn under the text of that face.
struct Face {
    double size = 10.0;
    bool bold = false;
    double halo = 0.0;
    auto operator<=>(const Face&) const = default;
    Face without_halo() const { return {size, bold, 0.0}; }
};
// The faces the pages add, those the map itself is set in.
constexpr Face SMALL{10.0}, HEADING{12.0, true}, TITLE{16.0, true};
enum class Anchor { Start, End };  // text begins, or ends, at x

struct Mark {
    enum class Kind { Text, Rule, Band, Box } kind;
    double x, y;
    double width = 0.0;   // a rule's or a band's length
    double height = 0.0;  // a band's height; a rule's line width
    unsigned colour = 0;  // 0xRRGGBB: of the text, the rule, the band's fill
    Face face = SMALL;
    Anchor anchor = Anchor::Start;
    std::string body;
};
using Page = std::vector<Mark>;

void text(Page& p, double x, double y, std::string body, Face face, unsigned colour, Anchor anchor = Anchor::Start) {
    p.push_back({Mark::Kind::Text, x, y, 0.0, 0.0, colour, face, anchor, std::move(body)});
}
// A horizontal rule from x to x + length.
void rule(Page& p, double x, double y, double length, double line_width, unsigned colour) {
    p.push_back({Mark::Kind::Rule, x, y, length, line_width, colour, SMALL, Anchor::Start, {}});
}
void band(Page& p, double x, double y, double width, double height, unsigned colour) {
    p.push_back({Mark::Kind::Band, x, y, width, height, colour, SMALL, Anchor::Start, {}});
}

void footer(Page& p, const PageSize& page, size_t number, size_t pages) {
    const double y = page.height - MARGIN;
    rule(p, MARGIN, y - 11, page.width - 2 * MARGIN, 0.5, 0xb0b0b0);
    text(p, MARGIN, y, "RAROVAR", SMALL, 0x707070);
    text(p, page.width - MARGIN, y, "page " + std::to_string(number) + " of " + std::to_string(pages), SMALL, 0x707070,
         Anchor::End);
}

// A table page's running head: the document's title over a rule.
void running_head(Page& p, const PageSize& page, const std::string& title) {
    text(p, MARGIN, MARGIN + 8, title, SMALL, 0x505050);
    rule(p, MARGIN, MARGIN + 13, page.width - 2 * MARGIN, 0.5, 0xb0b0b0);
}

// A heading of two words or more in two lines, split at the blank that
// makes the longer line shortest: "interfering (dBu)" over a column of
// numbers takes the room of "interfering".
std::vector<std::string> heading_lines(const std::string& heading) {
    size_t best = std::string::npos, longest = characters(heading);
    for (size_t i = heading.find(' '); i != std::string::npos; i = heading.find(' ', i + 1)) {
        const size_t l = std::max(characters(heading.substr(0, i)), characters(heading.substr(i + 1)));
        if (l < longest) best = i, longest = l;
    }
    if (best == std::string::npos) return {heading};
    return {heading.substr(0, best), heading.substr(best + 1)};
}

// Text in lines of at most `width` characters, broken at blanks.
std::vector<std::string> wrapped(const std::string& words, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < words.size()) {
        size_t end = words.find(' ', at);
        if (end == std::string::npos) end = words.size();
        const std::string word = words.substr(at, end - at);
        if (!line.empty() && characters(line) + 1 + characters(word) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A table laid out for the page's width: each column's width, its
// heading's lines, and the cells cut to fit.
struct Layout {
    std::vector<double> widths;
    std::vector<size_t> longest;  // characters a cell of the column may have
    std::vector<std::vector<std::string>> headings;
    size_t heading_rows = 1;
};

Layout lay_out(const Table& t, double available) {
    Layout L;
    const size_t n = t.columns.size();
    L.longest.assign(n, 1);
    for (size_t c = 0; c < n; ++c) {
        L.headings.push_back(heading_lines(t.columns[c].heading));
        L.heading_rows = std::max(L.heading_rows, L.headings.back().size());
        for (const std::string& line : L.headings.back()) L.longest[c] = std::max(L.longest[c], characters(line));
    }
    for (const std::vector<std::string>& row : t.rows)
        for (size_t c = 0; c < n && c < row.size(); ++c) L.longest[c] = std::max(L.longest[c], characters(row[c]));
    constexpr double PAD = 10.0;
    const auto total = [&] {
        double w = 0.0;
        for (size_t c = 0; c < n; ++c) w += double(L.longest[c]) * EM_PER_CHARACTER * FONT + PAD;
        return w;
    };
    // The longest text columns are cut, widest first, until the table
    // fits; numbers are never cut.
    while (total() > available) {
        size_t widest = n;
        for (size_t c = 0; c < n; ++c)
            if (!t.columns[c].number && L.longest[c] > 8 && (widest == n || L.longest[c] > L.longest[widest]))
                widest = c;
        if (widest == n) break;
        --L.longest[widest];
    }
    for (size_t c = 0; c < n; ++c) L.widths.push_back(double(L.longest[c]) * EM_PER_CHARACTER * FONT + PAD);
    // What is left over spreads evenly, so a table of few columns spans
    // the page rather than bunching at its left.
    const double spare = std::max(0.0, available - total());
    for (double& w : L.widths) w += spare / double(std::max<size_t>(n, 1));
    return L;
}

// The table pages: each table starts on the page after the one before it
// when too little room is left for its heading and a few rows, and runs
// on, headings repeated, as far as it needs.
std::vector<Page> table_pages(const MapDocument& doc, const PageSize& page) {
    std::vector<Page> pages;
    const double bottom = page.height - MARGIN - FOOTER;
    const double top = MARGIN + 32.0;
    double y = top;
    const auto new_page = [&] {
        pages.emplace_back();
        running_head(pages.back(), page, doc.title);
        y = top;
    };
    if (doc.tables.empty()) return pages;
    new_page();
    const double width = page.width - 2 * MARGIN;
    for (const Table& t : doc.tables) {
        const Layout L = lay_out(t, width);
        const double row_h = FONT * 1.4;
        const auto heading = [&](bool continued) {
            Page& p = pages.back();
            text(p, MARGIN, y, t.title + (continued ? " (continued)" : ""), HEADING, 0x202020);
            y += 18.0;
            // Headings of one line sit on the last line of the others.
            double x = MARGIN;
            for (size_t c = 0; c < t.columns.size(); ++c) {
                const bool right = t.columns[c].number;
                const std::vector<std::string>& lines = L.headings[c];
                for (size_t k = 0; k < lines.size(); ++k)
                    text(p, right ? x + L.widths[c] - 5 : x + 5, y + double(L.heading_rows - lines.size() + k) * row_h,
                         cut(lines[k], L.longest[c]), SMALL, 0x000000, right ? Anchor::End : Anchor::Start);
                x += L.widths[c];
            }
            y += double(L.heading_rows - 1) * row_h;
            rule(p, MARGIN, y + 4, width, 0.8, 0x404040);
            y += 4.0 + row_h;
        };
        if (y > top && y + 18.0 + 4.0 + 4 * row_h > bottom) new_page();
        else if (y > top) y += 10.0;
        heading(false);
        for (size_t r = 0; r < t.rows.size(); ++r) {
            if (y > bottom) {
                new_page();
                heading(true);
            }
            Page& p = pages.back();
            if (r % 2 == 1) band(p, MARGIN, y - FONT * 1.0, width, row_h, 0xeef1f5);
            double x = MARGIN;
            const std::vector<std::string>& row = t.rows[r];
            for (size_t c = 0; c < t.columns.size(); ++c) {
                const bool right = t.columns[c].number;
                if (c < row.size() && !row[c].empty())
                    text(p, right ? x + L.widths[c] - 5 : x + 5, y, cut(row[c], L.longest[c]), SMALL, 0x202020,
                         right ? Anchor::End : Anchor::Start);
                x += L.widths[c];
            }
            y += row_h;
        }
        y += 2.0;
        for (const std::string& note : t.notes)
            for (const std::string& line : wrapped(note, size_t(width / (EM_PER_CHARACTER * FONT)))) {
                if (y > bottom) new_page();
                text(pages.back(), MARGIN, y, line, SMALL, 0x505050);
                y += row_h;
            }
    }
    // A row's band lies between the glyphs of the rows above and below
    // it, so drawing every band of a page before its text looks as
    // drawing each before its row does, and lets a page's cells be shown
    // in one run of glyphs.
    for (Page& p : pages)
        std::stable_partition(p.begin(), p.end(), [](const Mark& m) { return m.kind == Mark::Kind::Band; });
    return pages;
}

// The title as the title block sets it: in as many lines as it needs
// within the block, each word whole when it fits a line.
std::vector<std::string> title_lines(const MapDocument& doc, const PageSize& page) {
    return bold_lines(doc.title, page.width - 2 * MARGIN - 20, 16.0);
}

// How far the title's lines after its first push down what is below them.
double below_title(const std::vector<std::string>& title) { return TITLE_LINE * double(title.size() - 1); }

// Page 1 around the map: the title block above, what the exhibit holds
// beneath the title.
Page map_page(const MapDocument& doc, const PageSize& page, size_t pages) {
    std::string contents = "Map";
    for (const Table& t : doc.tables) contents += "; " + t.title;
    if (pages > 1) contents += " (pages 2 to " + std::to_string(pages) + ")";
    const std::vector<std::string> title = title_lines(doc, page);
    const double below = below_title(title);
    Page p;
    p.push_back({Mark::Kind::Box,
                 MARGIN,
                 MARGIN,
                 page.width - 2 * MARGIN,
                 TITLE_BLOCK - 8 + below,
                 0xf2f4f7,
                 SMALL,
                 Anchor::Start,
                 {}});
    for (size_t i = 0; i < title.size(); ++i)
        text(p, MARGIN + 10, MARGIN + 19 + TITLE_LINE * double(i), title[i], TITLE, 0x202020);
    text(p, MARGIN + 10, MARGIN + 34 + below, contents, SMALL, 0x505050);
    return p;
}

// Frees what a C library returned, by the function it gives for that.
template <class T, class Free>
std::unique_ptr<T, Free> owned(T* p, Free free) {
    return std::unique_ptr<T, Free>(p, free);
}

class Renderer {
public:
    Renderer(const PageSize& page, const std::string& title) : cairo_(cairo_api()), rsvg_(rsvg_api()) {
        surface_ = cairo_.cairo_pdf_surface_create_for_stream(&Renderer::append, &bytes_, page.width, page.height);
        check(cairo_.cairo_surface_status(surface_));
        cairo_.cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
        cairo_.cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "RAROVAR");
        cr_ = cairo_.cairo_create(surface_);
        check(cairo_.cairo_status(cr_));
    }
    ~Renderer() {
        for (auto& [face, f] : fonts_)
            if (f.scaled) cairo_.cairo_scaled_font_destroy(f.scaled);
        if (cr_) cairo_.cairo_destroy(cr_);
        if (surface_) cairo_.cairo_surface_destroy(surface_);
    }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the SVG fitted into the box, its proportions kept, centred.
    void draw(const std::string& svg, double x, double y, double width, double height) {
        GError* error = nullptr;
        auto handle =
            owned(rsvg_.rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error),
                  [this](RsvgHandle* h) { rsvg_.g_object_unref(h); });
        if (!handle) fail(error);
        rsvg_.rsvg_handle_set_dpi(handle.get(), 72.0);
        const RsvgRectangle box{x, y, width, height};
        if (!rsvg_.rsvg_handle_render_document(handle.get(), cr_, &box, &error)) fail(error);
        check(cairo_.cairo_status(cr_));
    }

    // Draws the page's marks in order. Text of one face and colour that
    // follows on is shown in one run of glyphs: a table row is one call,
    // not one a cell.
    void draw(const Page& page) {
        for (const Mark& m : page) {
            if (m.kind == Mark::Kind::Text) {
                if (!run_.empty() && (m.face != run_face_ || m.colour != run_colour_)) flush();
                run_face_ = m.face;
                run_colour_ = m.colour;
                set_text(m);
                continue;
            }
            flush();
            switch (m.kind) {
            case Mark::Kind::Rule:
                colour(m.colour);
                cairo_.cairo_set_line_width(cr_, m.height);
                cairo_.cairo_move_to(cr_, m.x, m.y);
                cairo_.cairo_line_to(cr_, m.x + m.width, m.y);
                cairo_.cairo_stroke(cr_);
                break;
            case Mark::Kind::Band:
            case Mark::Kind::Box:
                colour(m.colour);
                cairo_.cairo_rectangle(cr_, m.x, m.y, m.width, m.height);
                if (m.kind == Mark::Kind::Band) {
                    cairo_.cairo_fill(cr_);
                    break;
                }
                cairo_.cairo_fill_preserve(cr_);
                colour(0x808080);
                cairo_.cairo_set_line_width(cr_, 0.6);
                cairo_.cairo_stroke(cr_);
                break;
            case Mark::Kind::Text: break;
            }
        }
        flush();
        check(cairo_.cairo_status(cr_));
    }
    // The map's places over the layer beneath them, the picture's pixel
    // (x, y) drawn at (left + x * scale, top + y * scale) and clipped to
    // its plot. Dots that overlap no other dot of a run are filled in one
    // path and ringed in another, which draws them as one by one would;
    // a dot that overlaps one of the run starts the next run.
    void draw(const std::vector<PlaceDrawn>& places, double left, double top, double scale, double plot_width,
              double plot_height) {
        cairo_.cairo_save(cr_);
        cairo_.cairo_rectangle(cr_, left, top, plot_width * scale, plot_height * scale);
        cairo_.cairo_clip(cr_);
        constexpr double RING = 0.8;  // pixels
        std::vector<const PlaceDrawn*> run;
        const auto dots = [&] {
            if (run.empty()) return;
            cairo_.cairo_new_path(cr_);
            for (const PlaceDrawn* d : run) {
                cairo_.cairo_new_sub_path(cr_);
                cairo_.cairo_arc(cr_, left + d->x * scale, top + d->y * scale, d->r * scale, 0.0, 2 * std::numbers::pi);
                cairo_.cairo_close_path(cr_);
            }
            colour(0x303030);
            cairo_.cairo_fill_preserve(cr_);
            colour(0xffffff);
            cairo_.cairo_set_line_width(cr_, RING * scale);
            cairo_.cairo_stroke(cr_);
            run.clear();
        };
        for (const PlaceDrawn& d : places) {
            for (const PlaceDrawn* e : run)
                if (std::hypot(d.x - e->x, d.y - e->y) < d.r + e->r + RING) {
                    dots();
                    break;
                }
            run.push_back(&d);
            if (!d.named) continue;
            // A name: its dot, then the name over its halo.
            dots();
            TextDrawn t;
            t.x = d.text_x, t.y = d.text_y, t.body = d.name, t.size = PLACE_FONT_PX, t.fill = 0x303030;
            t.anchor = d.anchor, t.halo = 2.5;
            draw(t, left, top, scale);
        }
        dots();
        cairo_.cairo_restore(cr_);
        check(cairo_.cairo_status(cr_));
    }

    // Texts of the picture, placed as the places are, each over its
    // halo; clipped to the plot when its width is given.
    void draw(const std::vector<TextDrawn>& texts, double left, double top, double scale, double plot_width = 0.0,
              double plot_height = 0.0) {
        cairo_.cairo_save(cr_);
        if (plot_width > 0.0) {
            cairo_.cairo_rectangle(cr_, left, top, plot_width * scale, plot_height * scale);
            cairo_.cairo_clip(cr_);
        }
        for (const TextDrawn& t : texts) draw(t, left, top, scale);
        cairo_.cairo_restore(cr_);
        check(cairo_.cairo_status(cr_));
    }

    void end_page() {
        cairo_.cairo_show_page(cr_);
        check(cairo_.cairo_status(cr_));
    }
    std::string finish() {
        cairo_.cairo_destroy(cr_);
        cr_ = nullptr;
        cairo_.cairo_surface_finish(surface_);
        check(cairo_.cairo_surface_status(surface_));
        return std::move(bytes_);
    }

private:
    // A glyph of a face: its index in the font and how far it advances.
    struct Glyph {
        unsigned long index = 0;
        double advance = 0.0;
        bool found = false;
    };
    // A halo face's weight and the width of its stroke in ems.
    struct Halo {
        bool bold = false;
        double em_width = 0.0;
    };
    static inline const cairo_user_data_key_t HALO_KEY{};
    struct Font {
        cairo_scaled_font_t* scaled = nullptr;
        std::unordered_map<char32_t, Glyph> glyphs;
        Halo halo;  // of a halo face, read by halo_glyph
        // The font's kerning of a pair of glyphs (left << 32 | right), in
        // points; none when its font file has no kerning table.
        bool kerned = false;
        double points_per_unit = 0.0;
        std::unordered_map<std::uint64_t, double> kerning;
    };

    void colour(unsigned rgb) {
        cairo_.cairo_set_source_rgb(cr_, double(rgb >> 16 & 0xff) / 255.0, double(rgb >> 8 & 0xff) / 255.0,
                                    double(rgb & 0xff) / 255.0);
    }

    // One text of the picture: its halo, then the text.
    void draw(const TextDrawn& t, double left, double top, double scale) {
        const Face face{t.size * scale, t.bold, 0.0};
        Mark m{Mark::Kind::Text, left + t.x * scale, top + t.y * scale, 0.0, 0.0, t.fill, face, Anchor::Start, t.body};
        const double width = advance(face, t.body);
        if (t.anchor == PlaceDrawn::Anchor::end) m.x -= width;
        if (t.anchor == PlaceDrawn::Anchor::middle) m.x -= width / 2;
        Page marks;
        if (t.halo > 0.0) {
            Mark halo = m;
            halo.face.halo = t.halo * scale;
            halo.colour = 0xffffff;
            marks.push_back(std::move(halo));
        }
        marks.push_back(std::move(m));
        draw(marks);
    }

    Font& font(const Face& face) {
        Font& f = fonts_[face];
        if (f.scaled) return f;
        if (face.halo > 0.0) {
            // The halo's glyphs are stroked by halo_glyph, which reads the
            // face's weight and width from the font face.
            f.halo = {face.bold, face.halo / face.size};
            cairo_font_face_t* halo = cairo_.cairo_user_font_face_create();
            cairo_.cairo_user_font_face_set_render_glyph_func(halo, &Renderer::halo_glyph);
            cairo_.cairo_font_face_set_user_data(halo, &HALO_KEY, &f.halo, nullptr);
            cairo_.cairo_set_font_face(cr_, halo);
            cairo_.cairo_font_face_destroy(halo);
        } else {
            cairo_.cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                          face.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        }
        cairo_.cairo_set_font_size(cr_, face.size);
        f.scaled = cairo_.cairo_scaled_font_reference(cairo_.cairo_get_scaled_font(cr_));
        check(cairo_.cairo_scaled_font_status(f.scaled));
        if (cairo_.cairo_scaled_font_get_type(f.scaled) == CAIRO_FONT_TYPE_FT) {
            if (FT_Face ft = cairo_.cairo_ft_scaled_font_lock_face(f.scaled)) {
                f.kerned = FT_HAS_KERNING(ft) && ft->units_per_EM > 0;
                if (f.kerned) f.points_per_unit = face.size / double(ft->units_per_EM);
            }
            cairo_.cairo_ft_scaled_font_unlock_face(f.scaled);
        }
        return f;
    }

    // A glyph of a halo face: the outline of the same glyph of the text's
    // face, stroked as wide as the map strokes it (miter limit 4, as SVG
    // has it). As glyphs of a font of their own the halos are written into
    // the PDF once each, not once a text; shown with no text, they add
    // none to what the PDF's text reads.
    static cairo_status_t halo_glyph(cairo_scaled_font_t* scaled, unsigned long glyph, cairo_t* cr,
                                     cairo_text_extents_t*) {
        const CairoApi& c = cairo_api();
        const auto* halo = static_cast<const Halo*>(
            c.cairo_font_face_get_user_data(c.cairo_scaled_font_get_font_face(scaled), &HALO_KEY));
        if (!halo) return CAIRO_STATUS_USER_FONT_ERROR;
        cairo_font_face_t* face = c.cairo_toy_font_face_create(
            "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, halo->bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        c.cairo_set_font_face(cr, face);
        c.cairo_font_face_destroy(face);
        c.cairo_set_font_size(cr, 1.0);
        const cairo_glyph_t g{glyph, 0.0, 0.0};
        c.cairo_glyph_path(cr, &g, 1);
        c.cairo_set_line_width(cr, halo->em_width);
        c.cairo_set_miter_limit(cr, 4.0);
        c.cairo_stroke(cr);
        return c.cairo_status(cr);
    }

    // The glyph of one character, looked up in the font the first time. A
    // character the font lacks is drawn as the replacement character (the
    // font's glyph 0 has no advance, so it would be drawn over the next
    // character), which reads back as U+FFFD.
    const Glyph& glyph(Font& f, char32_t c) {
        auto [at, added] = f.glyphs.try_emplace(c);
        Glyph& slot = at->second;  // stays put as the map grows
        if (!added) return slot;
        const std::string utf8 = utf8_of(c);
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cairo_.cairo_scaled_font_text_to_glyphs(f.scaled, 0.0, 0.0, utf8.data(), int(utf8.size()), &glyphs, &count,
                                                    nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
            count > 0) {
            cairo_text_extents_t e;
            cairo_.cairo_scaled_font_glyph_extents(f.scaled, glyphs, 1, &e);
            slot = {glyphs[0].index, e.x_advance, true};
        }
        cairo_.cairo_glyph_free(glyphs);
        constexpr char32_t REPLACEMENT = 0xFFFD;
        if ((!slot.found || slot.index == 0) && c != REPLACEMENT) slot = glyph(f, REPLACEMENT);
        return slot;
    }

    // How far a text of a face advances.
    double advance(Face face, const std::string& body) {
        return place(font(face), body, [](unsigned long, double) {});
    }

    // Each glyph of a text in a font, with how far from the text's start
    // it is placed: the advances of those before it and the font's
    // kerning of each pair, as a text layout sets them. Returns the
    // text's advance.
    template <class Each>
    double place(Font& f, const std::string& body, const Each& each) {
        double x = 0.0;
        unsigned long before = 0;
        bool first = true;
        for (size_t i = 0; i < body.size();) {
            const Glyph& g = glyph(f, next_character(body, i));
            if (!g.found) continue;
            if (!first) x += kerning(f, before, g.index);
            each(g.index, x);
            x += g.advance;
            before = g.index, first = false;
        }
        return x;
    }

    double kerning(Font& f, unsigned long left, unsigned long right) {
        if (!f.kerned) return 0.0;
        const auto [at, added] = f.kerning.try_emplace(std::uint64_t(left) << 32 | (right & 0xffffffff), 0.0);
        if (!added) return at->second;
        FT_Face face = cairo_.cairo_ft_scaled_font_lock_face(f.scaled);
        FT_Vector v{0, 0};
        if (face && cairo_.FT_Get_Kerning(face, FT_UInt(left), FT_UInt(right), FT_KERNING_UNSCALED, &v) == 0)
            at->second = double(v.x) * f.points_per_unit;
        cairo_.cairo_ft_scaled_font_unlock_face(f.scaled);
        return at->second;
    }

    // Adds a text mark's glyphs to the run, placed as its anchor says. A
    // halo's glyphs are those of the place names' face.
    void set_text(const Mark& m) {
        font(m.face);
        Font& f = font(m.face.without_halo());
        const size_t first = run_.size();
        const double x = place(f, m.body, [&](unsigned long index, double at) {
            run_.push_back({index, m.x + at, m.y});
        });
        if (m.anchor == Anchor::End)
            for (size_t i = first; i < run_.size(); ++i) run_[i].x -= x;
    }

    void flush() {
        if (run_.empty()) return;
        colour(run_colour_);
        cairo_.cairo_set_scaled_font(cr_, font(run_face_).scaled);
        if (run_face_.halo > 0.0) {
            // One cluster of all the glyphs and no text.
            const cairo_text_cluster_t cluster{0, int(run_.size())};
            cairo_.cairo_show_text_glyphs(cr_, "", 0, run_.data(), int(run_.size()), &cluster, 1,
                                          cairo_text_cluster_flags_t(0));
        } else {
            cairo_.cairo_show_glyphs(cr_, run_.data(), int(run_.size()));
        }
        run_.clear();
    }

    static cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
        try {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        } catch (...) {
            return CAIRO_STATUS_NO_MEMORY;
        }
        return CAIRO_STATUS_SUCCESS;
    }
    void check(cairo_status_t status) const {
        if (status != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error(std::string("cairo cannot write the PDF: ") +
                                     cairo_.cairo_status_to_string(status));
    }
    [[noreturn]] void fail(GError* error) const {
        const std::string why = error && error->message ? error->message : "unknown error";
        if (error) rsvg_.g_error_free(error);
        throw std::runtime_error("librsvg cannot draw a page of the PDF: " + why);
    }

    const CairoApi& cairo_;
    const RsvgApi& rsvg_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::string bytes_;
    std::map<Face, Font> fonts_;
    std::vector<cairo_glyph_t> run_;  // glyphs to show, all of one face and colour
    Face run_face_ = SMALL;
    unsigned run_colour_ = 0;
};

std::string drawn_pdf(const MapDocument& doc, Paper paper) {
    const PageSize page = page_size(paper);
    std::vector<Page> tables = table_pages(doc, page);
    const size_t pages = 1 + tables.size();

    Renderer out(page, doc.title);
    Page first = map_page(doc, page, pages);
    footer(first, page, 1, pages);
    out.draw(first);
    // The map under the title block, as wide as the page allows and as
    // tall as its proportions then make it.
    const SvgLayers map = svg_layers(doc);
    const double map_top = MARGIN + TITLE_BLOCK + below_title(title_lines(doc, page)), width = page.width - 2 * MARGIN;
    const double room = page.height - MARGIN - FOOTER - map_top;
    const double aspect = map.height / std::max(map.width, 1.0);
    const double height = aspect > 0.0 ? std::min(room, width * aspect) : room;
    // Fitted into the box as librsvg fits the layers: its proportions
    // kept, centred.
    const double scale = std::min(width / std::max(map.width, 1.0), height / std::max(map.height, 1.0));
    const double left = MARGIN + (width - map.width * scale) / 2, top = map_top + (height - map.height * scale) / 2;
    out.draw(map.under, MARGIN, map_top, width, height);
    out.draw(map.under_texts, left, top, scale, map.plot_width, map.plot_height);
    out.draw(map.areas, MARGIN, map_top, width, height);
    out.draw(map.places, left, top, scale, map.plot_width, map.plot_height);
    out.draw(map.over, MARGIN, map_top, width, height);
    out.draw(map.texts, left, top, scale);
    out.end_page();
    for (size_t i = 0; i < tables.size(); ++i) {
        footer(tables[i], page, i + 2, pages);
        out.draw(tables[i]);
        out.end_page();
    }
    return out.finish();
}

// Drawn once ahead of the exhibit, so that the libraries are loaded and
// the fonts looked up before the exhibit needs them: an SVG for librsvg
// (which is left no text to draw) and text in the faces of the pages.
void warm_up() {
    const PageSize page = page_size(Paper::Letter);
    Renderer out(page, "");
    out.draw(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><path d=\"M0 0H8\" "
        "stroke=\"#000\"/></svg>",
        MARGIN, MARGIN, 8.0, 8.0);
    Page faces;
    for (const Face& f : {SMALL, HEADING, TITLE}) text(faces, MARGIN, MARGIN, "page 1 of 2", f, 0);
    out.draw(faces);
}

// The thread an exhibit is drawn on when prepare_pdf started it: it warms
// up first, then draws the one exhibit handed to it. pango keeps its fonts
// for each thread apart, so the exhibit is drawn on the thread that
// warmed them.
class Worker {
public:
    Worker() : thread_([this] { run(); }) {}
    ~Worker() {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The exhibit drawn on the worker; nothing when the worker has drawn
    // one already (or is drawing it), for the caller to draw its own.
    std::optional<std::string> draw(const MapDocument& doc, Paper paper) {
        std::future<std::string> result;
        {
            const std::lock_guard lock(mutex_);
            if (taken_) return std::nullopt;
            taken_ = true;
            doc_ = &doc;
            paper_ = paper;
            result = promise_.get_future();
        }
        wake_.notify_all();
        return result.get();
    }

private:
    void run() {
        try {
            warm_up();
        } catch (...) {
            // The exhibit reports what failed when it is drawn.
        }
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return doc_ || closing_; });
        if (!doc_) return;
        lock.unlock();
        try {
            promise_.set_value(drawn_pdf(*doc_, paper_));
        } catch (...) {
            promise_.set_exception(std::current_exception());
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool taken_ = false, closing_ = false;
    const MapDocument* doc_ = nullptr;
    Paper paper_ = Paper::Letter;
    std::promise<std::string> promise_;
    std::thread thread_;
};

std::mutex worker_mutex;
std::unique_ptr<Worker>& worker() {
    static std::unique_ptr<Worker> w;
    return w;
}

}  // namespace

void prepare_pdf() {
    const std::lock_guard lock(worker_mutex);
    if (!worker()) worker() = std::make_unique<Worker>();
}

std::string pdf_bytes(const MapDocument& doc, Paper paper) {
    Worker* w = nullptr;
    {
        const std::lock_guard lock(worker_mutex);
        w = worker().get();
    }
    if (w)
        if (std::optional<std::string> bytes = w->draw(doc, paper)) return std::move(*bytes);
    return drawn_pdf(doc, paper);
}

}  // namespace rarovar::maps
