// The chart of the ground along a line: the axis rounded out to a tidy
// step, each part drawn where its heights and distances put it, and the
// words escaped.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

#include "maps/chart.h"

namespace {

using rarovar::maps::ChartDocument;

// The plot is 710 wide from x 70 and 320 high from y 50: 0 km at 70, the
// axis' end at 780, its top at 50 and its bottom at 370.
struct Parsed {
    tinyxml2::XMLDocument doc;
    explicit Parsed(const ChartDocument& chart) {
        const std::string svg = rarovar::maps::chart_svg_text(chart);
        EXPECT_EQ(doc.Parse(svg.c_str()), tinyxml2::XML_SUCCESS) << svg;
    }
    // The elements in the order drawn.
    std::vector<const tinyxml2::XMLElement*> elements() const {
        std::vector<const tinyxml2::XMLElement*> out;
        for (auto* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) out.push_back(e);
        return out;
    }
    // The height labels of the grid, bottom to top.
    std::vector<std::string> height_labels() const {
        std::vector<std::string> out;
        for (const auto* e : elements())
            if (e->Attribute("text-anchor", "end")) out.push_back(e->GetText());
        return out;
    }
    const tinyxml2::XMLElement* of_class(const char* cls) const {
        for (const auto* e : elements())
            if (e->Attribute("class", cls)) return e;
        return nullptr;
    }
    // Where the frame is among the elements, and where the first of a class.
    size_t index_of_frame() const {
        const auto all = elements();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->Attribute("fill", "none") && all[i]->Attribute("stroke", "black")) return i;
        return all.size();
    }
    size_t index_of(const char* cls) const {
        const auto all = elements();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->Attribute("class", cls)) return i;
        return all.size();
    }
};

TEST(Chart, TheHeightAxisIsRoundedOutToATidyStep) {
    struct Case {
        double low, high, headroom;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        // 68.5 m: steps of 10 m.
        {232.5, 301.0, 0.0, {"230", "240", "250", "260", "270", "280", "290", "300", "310"}},
        // A quarter step above 308 passes 310: one step more.
        {232.5, 308.0, 0.25, {"230", "240", "250", "260", "270", "280", "290", "300", "310", "320"}},
        {232.5, 301.0, 0.25, {"230", "240", "250", "260", "270", "280", "290", "300", "310"}},
        // Flat ground: at least 10 m shown, in steps of 2.
        {100.0, 100.5, 0.0, {"100", "102"}},
        // 1450 m: more than 8 steps of 100, so steps of 200.
        {-50.0, 1400.0, 0.0, {"-200", "0", "200", "400", "600", "800", "1000", "1200", "1400"}},
    };
    for (const Case& c : cases) {
        ChartDocument chart;
        chart.distance_km = 10.0;
        chart.low = c.low;
        chart.high = c.high;
        chart.headroom = c.headroom;
        EXPECT_EQ(Parsed(chart).height_labels(), c.labels) << c.low << " to " << c.high << " +" << c.headroom;
    }
}

TEST(Chart, EachPartIsDrawnWhereItsHeightsAndDistancesPutIt) {
    // An axis of 0 to 100 m (steps of 20) over 10 km: a metre is 3.2 units,
    // a km 71.
    ChartDocument line;
    line.caption = "a <b> & \"c\"";
    line.height_label = "elevation (ft)";
    line.distance_km = 10.0;
    line.low = 0.0;
    line.high = 100.0;
    line.shaded_from = 3.0;
    line.shaded_to = 16.0;  // past the axis' end: shaded to the end
    line.ground_runs = {{{0.0, 50.0}, {1.0, 25.0}}, {}, {{5.0, 100.0}}};
    line.span_level = rarovar::maps::ChartLevel{25.0, "average <25>"};
    line.level = rarovar::maps::ChartLevel{75.0, "antenna"};
    const Parsed l(line);
    EXPECT_STREQ(l.elements()[1]->GetText(), "a <b> & \"c\"") << "the caption, escaped and read back";
    EXPECT_STREQ(l.of_class("terrain")->Attribute("points"), "70.00,210.00 141.00,290.00");
    size_t runs = 0;
    for (const auto* e : l.elements()) runs += e->Attribute("class", "terrain") ? 1 : 0;
    EXPECT_EQ(runs, 2u) << "the empty run is not drawn";
    EXPECT_LT(l.index_of_frame(), l.index_of("terrain")) << "a line of ground over the frame";
    EXPECT_STREQ(l.of_class("averaging")->Attribute("x"), "283.00");
    EXPECT_STREQ(l.of_class("averaging")->Attribute("width"), "497.00");
    EXPECT_STREQ(l.of_class("average")->Attribute("y1"), "290.00");
    EXPECT_STREQ(l.of_class("average")->Attribute("x2"), "780.00");
    EXPECT_STREQ(l.of_class("average")->NextSiblingElement()->GetText(), "average <25>");
    EXPECT_STREQ(l.of_class("antenna")->Attribute("y1"), "130.00");
    EXPECT_STREQ(l.of_class("antenna")->Attribute("x1"), "70") << "across the whole plot";

    ChartDocument area;
    area.distance_km = 10.0;
    area.high = 100.0;
    area.ground_area = {{0.0, 50.0}, {10.0, 0.0}};
    area.zone_upper = {{0.0, 60.0}, {10.0, 20.0}};
    area.zone_lower = {{0.0, 40.0}, {10.0, 0.0}};
    area.sight = {{0.0, 50.0}, {10.0, 10.0}};
    area.masts = {{10.0, 0.0, 10.0}};
    const Parsed a(area);
    EXPECT_STREQ(a.of_class("terrain")->Attribute("points"), "70.00,370.00 70.00,210.00 780.00,370.00 780.00,370.00")
        << "closed down to the axis at both ends";
    EXPECT_STREQ(a.of_class("fresnel")->Attribute("points"), "70.00,178.00 780.00,306.00 780.00,370.00 70.00,242.00")
        << "out along the upper edge, back along the lower";
    EXPECT_STREQ(a.of_class("line-of-sight")->Attribute("y2"), "338.00");
    EXPECT_STREQ(a.of_class("antenna")->Attribute("y1"), "370.00");
    EXPECT_STREQ(a.of_class("antenna")->Attribute("y2"), "338.00");
    EXPECT_EQ(a.index_of_frame(), a.elements().size() - 1) << "the frame over a filled ground";
    EXPECT_EQ(a.of_class("averaging"), nullptr) << "nothing shaded unless asked";
}

}  // namespace
