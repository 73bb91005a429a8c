// The exhibit is drawn as pages of SVG, each rendered by librsvg onto one
// cairo PDF surface: the map page is the SVG writer's own picture placed
// under a title block, the table pages are laid out here. One renderer
// for everything keeps the PDF's text, lines and colours exactly the
// SVG's.
#include "maps/pdf.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "maps/map_files.h"
#include "maps/pdf_api.h"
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
constexpr double FOOTER = 18.0;  // the band of the page number, above the bottom margin
constexpr double TITLE_BLOCK = 50.0;

// The type of every word the pages add is one of the faces the map
// itself is set in (10 and 12 point, 12 and 16 point bold): text looks
// alike across the exhibit, and each new face would cost the renderer
// its own font lookup, a run of threads at each.
const char* const SMALL = "font-size=\"10\"";
const char* const HEADING = "font-size=\"12\" font-weight=\"bold\"";
const char* const TITLE = "font-size=\"16\" font-weight=\"bold\"";
constexpr double FONT = 10.0;  // a table's cells and headings

std::string n2(double v) { return number_text(v, 2); }

// Characters, not bytes, of UTF-8 text.
size_t characters(const std::string& s) {
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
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

// DejaVu Sans is about this wide a character, in ems, over digits and
// lower-case letters: a column is sized by its longest text at this rate.
constexpr double EM_PER_CHARACTER = 0.62;

std::string text(double x, double y, const std::string& body, const std::string& attributes) {
    return "<text x=\"" + n2(x) + "\" y=\"" + n2(y) + "\" " + attributes + ">" + xml_escaped(body) + "</text>\n";
}

// One page as SVG in points, its body given.
std::string page_svg(const PageSize& page, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           n2(page.width) + "pt\" height=\"" + n2(page.height) + "pt\" viewBox=\"0 0 " + n2(page.width) + " " +
           n2(page.height) + "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n" + body + "</svg>\n";
}

std::string footer(const PageSize& page, size_t number, size_t pages) {
    const double y = page.height - MARGIN;
    return "<path d=\"M" + n2(MARGIN) + " " + n2(y - 11) + "H" + n2(page.width - MARGIN) +
           "\" stroke=\"#b0b0b0\" stroke-width=\"0.5\"/>\n" +
           text(MARGIN, y, "RAROVAR", std::string(SMALL) + " fill=\"#707070\"") +
           text(page.width - MARGIN, y, "page " + std::to_string(number) + " of " + std::to_string(pages),
                std::string(SMALL) + " fill=\"#707070\" text-anchor=\"end\"");
}

// A table page's running head: the document's title over a rule.
std::string running_head(const PageSize& page, const std::string& title) {
    return text(MARGIN, MARGIN + 8, title, std::string(SMALL) + " fill=\"#505050\"") + "<path d=\"M" + n2(MARGIN) + " " +
           n2(MARGIN + 13) + "H" + n2(page.width - MARGIN) + "\" stroke=\"#b0b0b0\" stroke-width=\"0.5\"/>\n";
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
std::vector<std::string> table_pages(const MapDocument& doc, const PageSize& page) {
    std::vector<std::string> pages;
    std::string body;
    const double bottom = page.height - MARGIN - FOOTER;
    const double top = MARGIN + 32.0;
    double y = top;
    const auto new_page = [&] {
        if (!body.empty()) pages.push_back(body);
        body = running_head(page, doc.title);
        y = top;
    };
    new_page();
    const double width = page.width - 2 * MARGIN;
    for (const Table& t : doc.tables) {
        const Layout L = lay_out(t, width);
        const double row_h = FONT * 1.4;
        const auto heading = [&](bool continued) {
            body += text(MARGIN, y, t.title + (continued ? " (continued)" : ""), std::string(HEADING) + " fill=\"#202020\"");
            y += 18.0;
            // Headings of one line sit on the last line of the others.
            double x = MARGIN;
            for (size_t c = 0; c < t.columns.size(); ++c) {
                const bool right = t.columns[c].number;
                const std::vector<std::string>& lines = L.headings[c];
                for (size_t k = 0; k < lines.size(); ++k)
                    body += text(right ? x + L.widths[c] - 5 : x + 5,
                                 y + double(L.heading_rows - lines.size() + k) * row_h, cut(lines[k], L.longest[c]),
                                 std::string(SMALL) + " fill=\"#000000\"" + (right ? " text-anchor=\"end\"" : ""));
                x += L.widths[c];
            }
            y += double(L.heading_rows - 1) * row_h;
            body += "<path d=\"M" + n2(MARGIN) + " " + n2(y + 4) + "H" + n2(MARGIN + width) +
                    "\" stroke=\"#404040\" stroke-width=\"0.8\"/>\n";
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
            if (r % 2 == 1)
                body += "<rect x=\"" + n2(MARGIN) + "\" y=\"" + n2(y - FONT * 1.0) + "\" width=\"" + n2(width) +
                        "\" height=\"" + n2(row_h) + "\" fill=\"#eef1f5\"/>\n";
            double x = MARGIN;
            const std::vector<std::string>& row = t.rows[r];
            for (size_t c = 0; c < t.columns.size(); ++c) {
                const bool right = t.columns[c].number;
                const std::string cell = c < row.size() ? cut(row[c], L.longest[c]) : std::string();
                if (!cell.empty())
                    body += text(right ? x + L.widths[c] - 5 : x + 5, y, cell,
                                 std::string(SMALL) + " fill=\"#202020\"" + (right ? " text-anchor=\"end\"" : ""));
                x += L.widths[c];
            }
            y += row_h;
        }
        y += 2.0;
        for (const std::string& note : t.notes)
            for (const std::string& line : wrapped(note, size_t(width / (EM_PER_CHARACTER * FONT)))) {
                if (y > bottom) new_page();
                body += text(MARGIN, y, line, std::string(SMALL) + " fill=\"#505050\"");
                y += row_h;
            }
    }
    if (!doc.tables.empty()) pages.push_back(body);
    return pages;
}

// Page 1 around the map: the title block above, what the exhibit holds
// beneath the title.
std::string map_page(const MapDocument& doc, const PageSize& page, size_t pages) {
    std::string contents = "Map";
    for (const Table& t : doc.tables) contents += "; " + t.title;
    if (pages > 1) contents += " (pages 2 to " + std::to_string(pages) + ")";
    std::string body = "<rect x=\"" + n2(MARGIN) + "\" y=\"" + n2(MARGIN) + "\" width=\"" + n2(page.width - 2 * MARGIN) +
                       "\" height=\"" + n2(TITLE_BLOCK - 8) + "\" fill=\"#f2f4f7\" stroke=\"#808080\" stroke-width=\"0.6\"/>\n";
    body += text(MARGIN + 10, MARGIN + 19, doc.title, std::string(TITLE) + " fill=\"#202020\"");
    body += text(MARGIN + 10, MARGIN + 34, contents, std::string(SMALL) + " fill=\"#505050\"");
    return body;
}

// A number attribute of the SVG's root element (its width or height), 0
// when it has none.
double attribute(const std::string& svg, const std::string& name) {
    const size_t root = svg.find("<svg ");
    const size_t end = svg.find('>', root);
    const size_t at = svg.find(" " + name + "=\"", root);
    if (root == std::string::npos || at == std::string::npos || at > end) return 0.0;
    return std::atof(svg.c_str() + at + name.size() + 3);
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
        if (cr_) cairo_.cairo_destroy(cr_);
        if (surface_) cairo_.cairo_surface_destroy(surface_);
    }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the SVG fitted into the box, its proportions kept, centred.
    void draw(const std::string& svg, double x, double y, double width, double height) {
        GError* error = nullptr;
        auto handle = owned(rsvg_.rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(),
                                                            &error),
                            [this](RsvgHandle* h) { rsvg_.g_object_unref(h); });
        if (!handle) fail(error);
        rsvg_.rsvg_handle_set_dpi(handle.get(), 72.0);
        const RsvgRectangle box{x, y, width, height};
        if (!rsvg_.rsvg_handle_render_document(handle.get(), cr_, &box, &error)) fail(error);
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
            throw std::runtime_error(std::string("cairo cannot write the PDF: ") + cairo_.cairo_status_to_string(status));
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
};

}  // namespace

std::string pdf_bytes(const MapDocument& doc, Paper paper) {
    const PageSize page = page_size(paper);
    const std::vector<std::string> tables = table_pages(doc, page);
    const size_t pages = 1 + tables.size();

    Renderer out(page, doc.title);
    out.draw(page_svg(page, map_page(doc, page, pages) + footer(page, 1, pages)), 0, 0, page.width, page.height);
    // The map under the title block, as wide as the page allows and as
    // tall as its proportions then make it.
    const std::string map = svg_text(doc);
    const double map_top = MARGIN + TITLE_BLOCK, width = page.width - 2 * MARGIN;
    const double room = page.height - MARGIN - FOOTER - map_top;
    const double aspect = attribute(map, "height") / std::max(attribute(map, "width"), 1.0);
    out.draw(map, MARGIN, map_top, width, aspect > 0.0 ? std::min(room, width * aspect) : room);
    out.end_page();
    for (size_t i = 0; i < tables.size(); ++i) {
        out.draw(page_svg(page, tables[i] + footer(page, i + 2, pages)), 0, 0, page.width, page.height);
        out.end_page();
    }
    return out.finish();
}

}  // namespace rarovar::maps
