#pragma once
// Outlines thinned to the resolution they are drawn at. A vertex that lies
// closer than the tolerance (half a pixel) to the line through the
// vertices kept on either side of it changes nothing a reader can see, and
// on a map of thousands of contours most vertices are such. The picture
// and the web page draw their areas thinned; the GIS formats keep every
// vertex.
//
// The thinning keeps the outline's topology: no ring is made to cross
// itself or another ring of its shape, and no ring shrinks below a
// triangle. GEOS's topology-preserving simplifier does the work; its C
// library is opened with dlopen when a map is first drawn.
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace rarovar::maps {

// A vertex on the plane a map is drawn on, in pixels.
struct PlanePoint {
    double x = 0.0, y = 0.0;
};

class Simplifier {
public:
    // Opens GEOS (throws std::runtime_error naming the library when it
    // cannot be loaded) and a context of its own: one Simplifier a thread.
    Simplifier();
    ~Simplifier();
    Simplifier(const Simplifier&) = delete;
    Simplifier& operator=(const Simplifier&) = delete;

    // The vertices of one shape that a drawing at `tolerance` needs:
    // `rings` are its closed rings (the last vertex repeats the first),
    // the outer one and its holes, in pixels; the answer gives for each
    // ring the indices of the vertices kept, in order round the ring, the
    // first repeated at the end (the thinned ring may start at another
    // vertex than the ring did). Every vertex of the shape lies within
    // `tolerance` of the thinned outline and every point of the thinned
    // outline within `tolerance` of the shape. A ring too short to thin
    // (under five vertices), a shape with a vertex that is not finite, and
    // one GEOS cannot thin keep every vertex.
    std::vector<std::vector<size_t>> kept(const std::vector<std::vector<PlanePoint>>& rings, double tolerance);

private:
    void* context_;  // GEOS's handle
};

// A shape on that plane: its closed rings, the outer one first.
using PlaneShape = std::vector<std::vector<PlanePoint>>;

// The threads for work on the vertices of `shapes`: one for every 20,000
// vertices or so (a thread costs about what thinning or projecting that
// many does), at most one a shape and one a core. The cores are counted
// only when there is work for more than one: counting them reads the
// system's files.
size_t threads_for(const std::vector<PlaneShape>& shapes);

// Simplifier::kept for each of `shapes`, on every core (a Simplifier a
// thread), the answers in the order of the shapes and the same whatever
// the number of threads. Throws as the Simplifier does.
std::vector<std::vector<std::vector<size_t>>> kept_all(const std::vector<PlaneShape>& shapes, double tolerance);

// Half a pixel: a vertex nearer than that to its neighbours' line is not drawn.
inline constexpr double HALF_PIXEL = 0.5;

}  // namespace rarovar::maps
