// The places: a list of any bytes, any names asked for, any areas.
// Findings: a crash or undefined behaviour; a malformed list that throws
// anything but the parser's error; a fold that is not settled (folding the
// folded text changes it); a community found whose name or region does not
// fold to the query's, or an error that is not a CommunityError; places
// inside an area out of order, or with a bearing outside [0, 360) or a
// distance below 0.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "places/places.h"

using namespace rarovar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string query = in.ConsumeRandomLengthString(40);
    const std::string text = in.ConsumeRandomLengthString(2048);
    const std::string folded = places::fold(query);
    if (places::fold(folded) != folded) fail("folding the folded text changes it", query);

    std::vector<places::Place> list;
    try {
        list = places::parse_places(text);
    } catch (const std::runtime_error&) {
        return 0;
    }
    try {
        const places::Place& p = places::community(list, query);
        const size_t comma = query.rfind(',');
        if (comma == std::string::npos || places::fold(p.name) != places::fold(query.substr(0, comma)) ||
            places::fold(p.region) != places::fold(query.substr(comma + 1)))
            fail("a community found that the query does not name", query + " -> " + p.name + ", " + p.region);
    } catch (const places::CommunityError&) {
    }

    maps::Polygon polygon;
    for (int r = 0, rings = in.ConsumeIntegralInRange(0, 2); r < rings; ++r) {
        maps::Ring ring;
        for (int i = 0, n = in.ConsumeIntegralInRange(0, 8); i < n; ++i)
            ring.push_back({in.ConsumeFloatingPointInRange(-540.0, 540.0), in.ConsumeFloatingPointInRange(-90.0, 90.0)});
        if (!ring.empty()) ring.push_back(ring.front());
        polygon.rings.push_back(ring);
    }
    const maps::LonLat from{in.ConsumeFloatingPointInRange(-180.0, 180.0), in.ConsumeFloatingPointInRange(-90.0, 90.0)};
    const std::vector<places::PlaceInside> found = places::inside(list, {polygon}, from);
    for (size_t i = 0; i < found.size(); ++i) {
        if (!(found[i].bearing_deg >= 0 && found[i].bearing_deg < 360)) fail("a bearing outside [0, 360)");
        if (!(found[i].distance_km >= 0)) fail("a negative or undefined distance");
        if (i > 0 && found[i - 1].place->population < found[i].place->population) fail("places out of order");
    }
    return 0;
}
