#include "maps/simplify.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

#include "maps/geos_api.h"

namespace rarovar::maps {

namespace {

const GeosApi& geos() { return geos_api(); }

// A shape GEOS could not thin says so through the null it returns; its
// messages would only repeat that.
void quiet(const char*, void*) {}

bool same(const PlanePoint& a, const double* b) { return a.x == b[0] && a.y == b[1]; }

// The indices of `ring` that `thinned` (a subset of its vertices, in the
// same order round the ring, maybe from another start) keeps; empty when
// it is not such a subset. The thinner copies the vertices it keeps, so
// they compare equal.
std::vector<size_t> matched(const std::vector<PlanePoint>& ring, const std::vector<double>& thinned) {
    const size_t n = ring.size() - 1, m = thinned.size() / 2;  // n distinct vertices
    if (m < 2) return {};
    size_t start = 0;
    while (start < n && !same(ring[start], &thinned[0])) ++start;
    if (start == n) return {};
    std::vector<size_t> kept{start};
    size_t step = 0;  // vertices walked past the start
    for (size_t j = 1; j < m; ++j) {
        do {
            if (++step > n) return {};
        } while (!same(ring[(start + step) % n], &thinned[2 * j]));
        kept.push_back((start + step) % n);
    }
    if (step != n) return {};  // the thinned ring did not close where it began
    return kept;
}

std::vector<size_t> every(size_t count) {
    std::vector<size_t> all(count);
    for (size_t i = 0; i < count; ++i) all[i] = i;
    return all;
}

}  // namespace

Simplifier::Simplifier() {
    const GeosApi& g = geos();
    GEOSContextHandle_t h = g.GEOS_init_r();
    if (!h) throw std::runtime_error("GEOS: cannot make a context");
    g.GEOSContext_setErrorMessageHandler_r(h, quiet, nullptr);
    context_ = h;
}

Simplifier::~Simplifier() { geos().GEOS_finish_r(static_cast<GEOSContextHandle_t>(context_)); }

std::vector<std::vector<size_t>> Simplifier::kept(const std::vector<std::vector<PlanePoint>>& rings, double tolerance) {
    std::vector<std::vector<size_t>> all;
    all.reserve(rings.size());
    bool thinnable = !rings.empty();
    for (const std::vector<PlanePoint>& r : rings) {
        all.push_back(every(r.size()));
        // GEOS takes only closed rings of four vertices or more.
        thinnable = thinnable && r.size() >= 4 && r.front().x == r.back().x && r.front().y == r.back().y;
        for (const PlanePoint& p : r) thinnable = thinnable && std::isfinite(p.x) && std::isfinite(p.y);
    }
    if (!thinnable) return all;

    const GeosApi& g = geos();
    GEOSContextHandle_t h = static_cast<GEOSContextHandle_t>(context_);
    std::vector<GEOSGeometry*> made;  // the rings, until the polygon owns them
    const auto drop = [&] {
        for (GEOSGeometry* ring : made) g.GEOSGeom_destroy_r(h, ring);
    };
    for (const std::vector<PlanePoint>& r : rings) {
        static_assert(sizeof(PlanePoint) == 2 * sizeof(double));
        GEOSCoordSequence* s = g.GEOSCoordSeq_copyFromBuffer_r(h, &r[0].x, unsigned(r.size()), 0, 0);
        GEOSGeometry* ring = s ? g.GEOSGeom_createLinearRing_r(h, s) : nullptr;  // owns s, made or not
        if (!ring) {
            drop();
            return all;
        }
        made.push_back(ring);
    }
    // The polygon owns its rings from here, made or not.
    GEOSGeometry* shape = g.GEOSGeom_createPolygon_r(h, made[0], made.data() + 1, unsigned(made.size() - 1));
    if (!shape) return all;
    GEOSGeometry* thin = g.GEOSTopologyPreserveSimplify_r(h, shape, tolerance);
    g.GEOSGeom_destroy_r(h, shape);
    if (!thin) return all;

    std::vector<std::vector<size_t>> chosen;
    const int holes = g.GEOSGeomTypeId_r(h, thin) == GEOS_POLYGON ? g.GEOSGetNumInteriorRings_r(h, thin) : -1;
    if (holes == int(rings.size()) - 1) {
        std::vector<double> xy;
        for (size_t i = 0; i < rings.size(); ++i) {
            const GEOSGeometry* ring =
                i == 0 ? g.GEOSGetExteriorRing_r(h, thin) : g.GEOSGetInteriorRingN_r(h, thin, int(i - 1));
            const GEOSCoordSequence* s = ring ? g.GEOSGeom_getCoordSeq_r(h, ring) : nullptr;
            unsigned size = 0;
            if (!s || !g.GEOSCoordSeq_getSize_r(h, s, &size)) break;
            xy.assign(2 * size_t(size), 0.0);
            if (size == 0 || !g.GEOSCoordSeq_copyToBuffer_r(h, s, xy.data(), 0, 0)) break;
            std::vector<size_t> k = matched(rings[i], xy);
            if (k.empty()) break;
            chosen.push_back(std::move(k));
        }
    }
    g.GEOSGeom_destroy_r(h, thin);
    return chosen.size() == rings.size() ? chosen : all;
}

size_t threads_for(const std::vector<PlaneShape>& shapes) {
    size_t vertices = 0;
    for (const PlaneShape& s : shapes)
        for (const std::vector<PlanePoint>& r : s) vertices += r.size();
    if (vertices < 2 * 20000) return 1;
    return std::clamp<size_t>(vertices / 20000, 1,
                              std::min<size_t>(shapes.size(), std::max(1u, std::thread::hardware_concurrency())));
}

std::vector<std::vector<std::vector<size_t>>> kept_all(const std::vector<PlaneShape>& shapes, double tolerance) {
    std::vector<std::vector<std::vector<size_t>>> kept(shapes.size());
    // No shapes, no threads: the count below would be none.
    if (shapes.empty()) return kept;
    const size_t threads = threads_for(shapes);
    std::vector<std::exception_ptr> failed(threads);
    const auto work = [&](size_t t) {
        try {
            Simplifier thin;
            for (size_t i = shapes.size() * t / threads; i < shapes.size() * (t + 1) / threads; ++i)
                kept[i] = thin.kept(shapes[i], tolerance);
        } catch (...) {
            failed[t] = std::current_exception();
        }
    };
    if (threads <= 1) {
        work(0);
    } else {
        std::vector<std::thread> pool;
        for (size_t t = 0; t < threads; ++t) pool.emplace_back(work, t);
        for (std::thread& th : pool) th.join();
    }
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
    return kept;
}

}  // namespace rarovar::maps
