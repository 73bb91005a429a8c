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

class Frame {
public:
    // A frame of `width` by `height` pixels round the document's geometry.
    // With `keep_projected`, the projection of every position made to size
    // the frame is kept, for pixel_at: contours first, then overlaps
    // (polygon by polygon, ring by ring, as stored), then the stations.
    Frame(const MapDocument& doc, double width, double height, bool keep_projected = true);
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
    // The box of longitude and latitude the frame shows (a little more).
    const Extent& extent() const { return extent_; }

private:
    LonLat centre_;
    double width_, height_, metres_per_pixel_;
    Extent extent_;
    std::unique_ptr<GeographicLib::AzimuthalEquidistant> projection_;
    std::vector<double> projected_;  // x, y in metres, as pixel_at reads them
};

// An area cut at the antimeridian into pieces, joined again into the
// closed rings of one shape, without the edges along the cut. Nothing when
// the area is not cut there, or when its pieces do not close up.
std::optional<std::vector<Ring>> joined_at_antimeridian(const Area& a);

// The box of longitude and latitude round the document's geometry with a
// margin, as the web page frames it and clips its boundaries.
Extent document_extent(const MapDocument& doc);

}  // namespace rarovar::maps
