#pragma once
// The part of the earth a map shows: an azimuthal equidistant projection
// about the document's centre (WGS84; distances and azimuths from the
// centre are true, north is up at the centre), framed round every contour,
// overlap and station with a margin.
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "maps/boundaries.h"
#include "maps/map_document.h"

namespace GeographicLib {
class AzimuthalEquidistant;
}

namespace rarovar::maps {

// The picture's map, in pixels (the SVG's; the legend goes below it). The
// other writers choose the places they label on this frame too, so that
// every file of a run labels the same places.
constexpr double PICTURE_WIDTH = 800.0;
constexpr double PICTURE_HEIGHT = 640.0;

struct FrameProjection;

class Frame {
public:
    // A frame of `width` by `height` pixels round the document's geometry.
    // With `keep_projected`, the projection of every position made to size
    // the frame is kept, for pixel_at: contours first, then overlaps
    // (polygon by polygon, ring by ring, as stored), then the stations.
    // While a SharedProjection of the document lives, its frames share one
    // projection (see there). Frames may be made on several threads at once.
    Frame(const MapDocument& doc, double width, double height, bool keep_projected = false);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    struct Pixel {
        double x, y;
    };
    // Where a position is drawn, in pixels from the top left.
    Pixel pixel(const LonLat& p) const;
    // The pixel of the k-th position in that order, projected already.
    Pixel pixel_at(size_t k) const;
    // The position drawn at a pixel.
    LonLat position(double x, double y) const;
    double metres_per_pixel() const { return metres_per_pixel_; }
    double width() const { return width_; }
    double height() const { return height_; }
    // The box of longitude and latitude the frame shows (a little more).
    const Extent& extent() const { return extent_; }

private:
    LonLat centre_;
    double width_, height_, metres_per_pixel_;
    Extent extent_;
    std::unique_ptr<GeographicLib::AzimuthalEquidistant> projection_;
    std::shared_ptr<const FrameProjection> projected_;  // x, y in metres, as pixel_at reads them
};

// While one lives, the frames made of `doc` (that very object, which does
// not change meanwhile), on any thread, project its positions once: the
// first frame projects them and the others, waiting for it if need be,
// take its extremes, so that each is the frame it would be made afresh.
// The projection of every position is kept too (16 bytes a position) for
// the `pixels` frames to come that keep theirs (the picture's and the
// PDF's), and goes with the last of them; without, only a frame that keeps
// its own holds one.
class SharedProjection {
public:
    SharedProjection(const MapDocument& doc, int pixels);
    ~SharedProjection();
    SharedProjection(const SharedProjection&) = delete;
    SharedProjection& operator=(const SharedProjection&) = delete;
    struct Share;

private:
    std::unique_ptr<Share> share_;
};

// An area cut at the antimeridian into pieces, joined again into the
// closed rings of one shape, without the edges along the cut. Nothing when
// the area is not cut there, or when its pieces do not close up.
std::optional<std::vector<Ring>> joined_at_antimeridian(const Area& a);

// A place's name on the map: which place (an index into doc.places) and on
// which side of its dot the name is written.
struct PlaceLabel {
    enum class Side { right, left, above, below };
    size_t place = 0;
    Side side = Side::right;
};

// The size of a place's name on the picture, in pixels.
constexpr double PLACE_FONT_PX = 11.0;

// The places a map names: the largest first (then by name), each whose name
// (in text of `font_px`, to the right of its dot, else to the left, above
// or below) lies inside the frame and overlaps neither a name already
// placed nor a station's mark or the name labelled_stations gives it.
// Places outside the frame are neither named nor drawn.
std::vector<PlaceLabel> labelled_places(const MapDocument& doc, const Frame& f, double font_px = PLACE_FONT_PX);

// The stations a map names, as indices into doc.stations: in the
// document's order, each with a name whose text (to the right of its mark,
// as the picture draws it) lies inside the frame and overlaps neither a
// name already chosen nor any station's mark, so that no name is drawn over another or over a mark
// however many stations stand together. The other stations are marked only.
std::vector<size_t> labelled_stations(const MapDocument& doc, const Frame& f);

// Whether a place lies inside the frame (it is drawn, labelled or not).
bool in_frame(const Frame& f, const LonLat& p);

// The box of longitude and latitude round the document's geometry with a
// margin, as the web page frames it and clips its boundaries.
Extent document_extent(const MapDocument& doc);

}  // namespace rarovar::maps
