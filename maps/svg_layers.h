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

// The picture of svg_text in two SVG documents of its size: `under` holds
// all that is drawn beneath the places, `over` all that is drawn above
// them (transparent elsewhere, clipped as the picture clips it); `places`
// the marks between, drawn in order, each dot filled in `fill` and ringed
// in white, each name set in PLACE_FONT_PX DejaVu Sans over a white
// halo. Drawn one over the other they are the picture svg_text draws.
struct SvgLayers {
    std::string under, over;
    std::vector<PlaceDrawn> places;
    double width = 0.0, height = 0.0;            // the picture's, in pixels
    double plot_width = 0.0, plot_height = 0.0;  // the map's, which clips the places
};
SvgLayers svg_layers(const MapDocument& doc);

}  // namespace rarovar::maps
