#pragma once
// The map picture split round its place marks, for a renderer that draws
// those itself (the PDF exhibit): each mark as numbers rather than SVG
// text, in the order the picture draws them.
#include <string>
#include <vector>

#include "maps/map_document.h"

namespace rarovar::maps {

// A place as the picture marks it, in its pixels: a dot of radius r, and
// for a named place its name with its baseline at (text_x, text_y), which
// is where the name starts, ends or has its middle as `anchor` says.
struct PlaceDrawn {
    enum class Anchor { start, end, middle };
    size_t place = 0;  // in doc.places
    double x = 0.0, y = 0.0, r = 0.0;
    bool named = false;
    std::string name;
    double text_x = 0.0, text_y = 0.0;
    Anchor anchor = Anchor::start;
};

// A text the picture writes, in its pixels: its baseline
// at (x, y), where it starts, ends or has its middle as `anchor` says; in
// DejaVu Sans of `size` pixels, bold or not, filled in `fill` (0xRRGGBB),
// over a white halo `halo` pixels wide when that is not 0.
struct TextDrawn {
    double x = 0.0, y = 0.0;
    std::string body;
    double size = 12.0;
    bool bold = false;
    unsigned fill = 0x000000;
    PlaceDrawn::Anchor anchor = PlaceDrawn::Anchor::start;
    double halo = 0.0;
};

// The picture of svg_text in SVG documents of its size, each transparent
// where it draws nothing and clipped as the picture clips it, and what
// goes between them, in the order drawn: `under`, the background, lines
// and graticule; `under_texts`, the graticule's labels; `areas`, the
// contours and overlaps; `places`, each dot filled in #303030 and ringed
// in white, each name set in PLACE_FONT_PX DejaVu Sans over a white halo
// 2.5 pixels wide; `over`, the marks, frame, arrow, scale and key without
// their texts; and `texts`, those texts (what the picture draws after a
// text does not cross it). Drawn one over another they are the picture
// svg_text draws, with no text left for an SVG renderer to lay out.
struct SvgLayers {
    std::string under;
    std::vector<TextDrawn> under_texts;
    std::string areas;
    std::vector<PlaceDrawn> places;
    std::string over;
    std::vector<TextDrawn> texts;
    double width = 0.0, height = 0.0;            // the picture's, in pixels
    double plot_width = 0.0, plot_height = 0.0;  // the map's, which clips the places and labels
};
SvgLayers svg_layers(const MapDocument& doc);

}  // namespace rarovar::maps
