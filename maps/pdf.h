#pragma once
// The printed exhibit: a PDF of the map and the document's tables, to
// attach to a report or an application.
#include <optional>
#include <string>

#include "maps/map_document.h"

namespace rarovar::maps {

enum class Paper { Letter, A4 };

// "letter" or "a4", any case; nothing for another name.
std::optional<Paper> paper_named(const std::string& name);

// The PDF's bytes. Page 1 is the title block over the map as svg_text
// draws it (caption, the station's facts in the legend lines, the key);
// the pages after it hold doc.tables in order, each table's column
// headings repeated on every page it runs onto, its notes under its last
// row; every page is numbered "page N of M". Text is real text (it can be
// searched and copied), in DejaVu Sans where fontconfig has it.
//
// Drawn on a cairo PDF surface, the map's lines and areas by librsvg, both
// loaded on first use (maps/pdf_api.h); on the thread prepare_pdf started,
// when it did (maps/outputs.h). Throws std::runtime_error naming the library when one
// cannot be loaded or fails.
std::string pdf_bytes(const MapDocument& doc, Paper paper);

}  // namespace rarovar::maps
