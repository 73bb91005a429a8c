#pragma once
// A chart of the ground along a line from a site (one radial's profile, a
// path to a receiver), drawn as SVG: distance across in km from 0 at the
// site, height up. Like a map it is given finished: every height is in the
// unit its axis is labelled in, and what a command computes from the
// ground (the HAAT's average, a line of sight, a zone about it) comes as
// heights and points to draw. The writer only lays them out.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "maps/outputs.h"

namespace rarovar::maps {

struct ChartPoint {
    double km = 0.0;
    double height = 0.0;
};

// A level drawn across part of the chart, with its words above its start.
struct ChartLevel {
    double height = 0.0;
    std::string words;
};

// A vertical line at a distance, from one height up to another (an
// antenna's mast).
struct ChartMast {
    double km = 0.0;
    double from = 0.0, to = 0.0;
};

struct ChartDocument {
    std::string caption;       // the line above the chart
    std::string height_label;  // the height axis' words: "elevation (m)"
    double distance_km = 0.0;  // the distance axis runs from 0 to here (above 0)
    // The heights the axis must show. It is rounded out from them to a
    // tidy step (1, 2 or 5 times a power of ten, four to twenty of them),
    // with `headroom` of a step more above the highest height, for words
    // written over the line there.
    double low = 0.0, high = 0.0;
    double headroom = 0.0;

    // A span of distance shaded over the chart's height (the HAAT's
    // averaging), from `shaded_from` to `shaded_to` km, cut at the axis'
    // end; none unless it is then longer than nothing.
    double shaded_from = 0.0, shaded_to = 0.0;
    // The ground as lines, one for each run of points (broken where the
    // ground is not known), or as one area filled down to the axis. A
    // filled ground is drawn under the chart's frame, a line of ground
    // over it.
    std::vector<std::vector<ChartPoint>> ground_runs;
    std::vector<ChartPoint> ground_area;
    // A zone about a line (the first Fresnel zone): its upper and its lower
    // edge at the same distances, drawn over the ground, translucent, so
    // that what the ground takes of it shows.
    std::vector<ChartPoint> zone_upper, zone_lower;
    // A straight line between two points (the line of sight), and masts.
    std::optional<std::pair<ChartPoint, ChartPoint>> sight;
    std::vector<ChartMast> masts;
    // A level over the shaded span (the average terrain there), and one
    // dashed across the whole chart (the antenna's height).
    std::optional<ChartLevel> span_level;
    std::optional<ChartLevel> level;
};

// The chart as SVG, 800 by 420. The classes: `averaging` (the shaded
// span), `terrain`, `fresnel`, `line-of-sight`, `antenna` (the masts and
// the level across), `average` (the level over the span). The words are
// the user's and the command's: markup in them is escaped.
void write_chart_svg(const ChartDocument& chart, std::ostream& out);
std::string chart_svg_text(const ChartDocument& chart);

// Writes the chart's SVG where --svg names (`given`), checked and written
// as a map file is (maps/outputs.h): a file replaced whole, or standard
// output for "-" and the other names of it. Returns the refusal, under
// "--svg", with nothing written, for a target that is not a regular file,
// a file that is standard output or error or one of `input_paths`, or a
// file that cannot be written; an empty reason is a failed standard
// output, which the caller reports.
std::optional<MapRefusal> write_chart(const ChartDocument& chart, const std::string& given,
                                      const std::vector<std::string>& input_paths, std::ostream& out);

}  // namespace rarovar::maps
