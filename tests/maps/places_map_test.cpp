// Places on the maps: every place in the frame marked, the largest that
// fit named without overlapping one another or the station, the same
// places named in the picture, the page and the KML, and files without
// places exactly as before.
#include <gtest/gtest.h>

#include <gdal.h>
#include <ogr_api.h>
#include <stdlib.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "maps/frame.h"
#include "maps/map_files.h"
#include "maps/svg_layers.h"
#include "maps/text.h"

namespace {

using namespace rarovar::maps;

// A station at the middle of a 40 km box, and places: a crowd of ten at
// one spot 10 km east (only the largest of them can be named there),
// two far apart in the box, one a long way outside the frame, and one
// whose name is markup.
MapDocument document(bool with_places) {
    MapDocument d;
    d.title = "KPLC contour";
    d.centre = {-106.0, 35.0};
    d.stations.push_back({"KPLC", d.centre, {}});
    d.contours.push_back({"KPLC",
                          "contour",
                          {Polygon{{{{-106.2, 34.8}, {-105.8, 34.8}, {-105.8, 35.2}, {-106.2, 35.2}, {-106.2, 34.8}}}}},
                          {}});
    if (!with_places) return d;
    for (int i = 0; i < 10; ++i)
        d.places.push_back({"Crowd " + std::to_string(i), "NM", 1000 + 100 * i, {-105.89, 35.0 + 0.0005 * i}});
    d.places.push_back({"North Town", "NM", 20000, {-106.0, 35.15}});
    d.places.push_back({"South Town", "NM", 3000, {-106.05, 34.85}});
    d.places.push_back({"Faraway", "TX", 900000, {-97.0, 32.0}});
    d.places.push_back({"<b>Tag</b> & Co", "NM", 1500, {-106.15, 35.05}});
    return d;
}

std::vector<std::string> names(const std::vector<PlaceLabel>& labels, const MapDocument& d) {
    std::vector<std::string> out;
    for (const PlaceLabel& l : labels) out.push_back(d.places[l.place].name);
    return out;
}

const std::vector<std::string> LABELLED = {"North Town", "South Town", "Crowd 9", "<b>Tag</b> & Co"};

TEST(PlacesOnMaps, TheLargestThatFitAreLabelledAndTheSameInEveryFile) {
    const MapDocument d = document(true);
    const Frame f(d, PICTURE_WIDTH, PICTURE_HEIGHT);
    EXPECT_EQ(names(labelled_places(d, f), d), LABELLED);

    // The picture: every place in the frame a dot with its hover text, the
    // chosen ones with their names, the one outside not drawn at all.
    const std::string svg = svg_text(d);
    tinyxml2::XMLDocument x;
    ASSERT_EQ(x.Parse(svg.c_str()), tinyxml2::XML_SUCCESS);
    std::set<std::string> shown, hover;
    size_t dots = 0;
    std::vector<const tinyxml2::XMLElement*> todo = {x.RootElement()};
    while (!todo.empty()) {
        const tinyxml2::XMLElement* e = todo.back();
        todo.pop_back();
        const char* cls = e->Attribute("class");
        if (cls && std::string(cls).rfind("place", 0) == 0 && std::string(cls) != "places") {
            ++dots;
            if (e->FirstChildElement("text")) shown.insert(e->FirstChildElement("text")->GetText());
            hover.insert(e->FirstChildElement("title")->GetText());
        }
        for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) todo.push_back(c);
    }
    EXPECT_EQ(dots, 13u) << "every place but the one outside the frame";
    EXPECT_EQ(shown, std::set<std::string>(LABELLED.begin(), LABELLED.end()));
    EXPECT_TRUE(hover.count("Crowd 3, NM: population 1,300"));
    EXPECT_TRUE(hover.count("North Town, NM: population 20,000"));
    EXPECT_EQ(svg.find("Faraway"), std::string::npos);
    EXPECT_NE(svg.find("GeoNames, CC BY 4.0"), std::string::npos);

    // The page: each place with its hover text and whether it is named.
    const std::string page = html_text(d, "");
    const size_t at = page.find("id=\"map-data\">") + 14;
    const nlohmann::json data = nlohmann::json::parse(page.substr(at, page.find("</script>", at) - at));
    ASSERT_EQ(data["places"].size(), d.places.size());
    std::set<std::string> page_named;
    for (const auto& p : data["places"])
        if (p["label"] != "") page_named.insert(p["name"]);
    EXPECT_EQ(page_named, shown);
    EXPECT_EQ(data["places"][13]["text"], "<b>Tag</b> & Co, NM: population 1,500");
    EXPECT_EQ(page.find("<b>Tag"), std::string::npos) << "the name goes in as text";

    // The KML: a folder of every place, the named ones in the style that shows the label.
    const std::string kml = kml_text(d);
    tinyxml2::XMLDocument k;
    ASSERT_EQ(k.Parse(kml.c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* folder = k.RootElement()->FirstChildElement("Document")->FirstChildElement("Folder");
    ASSERT_NE(folder, nullptr);
    std::set<std::string> kml_named;
    size_t placemarks = 0;
    for (const auto* p = folder->FirstChildElement("Placemark"); p; p = p->NextSiblingElement("Placemark")) {
        ++placemarks;
        if (std::string(p->FirstChildElement("styleUrl")->GetText()) == "#place")
            kml_named.insert(p->FirstChildElement("name")->GetText());
    }
    EXPECT_EQ(placemarks, d.places.size());
    EXPECT_EQ(kml_named, shown);

    // GeoJSON: a point of kind "place" each.
    const nlohmann::json g = nlohmann::json::parse(geojson_text(d));
    size_t points = 0;
    for (const auto& feature : g["features"])
        if (feature["properties"]["kind"] == "place") {
            ++points;
            EXPECT_TRUE(feature["properties"].contains("region"));
            EXPECT_TRUE(feature["properties"]["population"].is_number_integer());
        }
    EXPECT_EQ(points, d.places.size());
}

// The picture split round its places (as the PDF draws it): two SVG
// documents, what lies beneath the places and what lies over them, and
// between them the places the picture draws, in its order and at its
// positions.
TEST(PlacesOnMaps, ThePictureSplitRoundItsPlacesHasThemInTheOrderAndAtThePlacesDrawn) {
    const MapDocument d = document(true);
    const std::string svg = svg_text(d);
    const SvgLayers layers = svg_layers(d);
    for (const std::string* layer : {&layers.under, &layers.areas, &layers.over}) {
        tinyxml2::XMLDocument x;
        EXPECT_EQ(x.Parse(layer->c_str()), tinyxml2::XML_SUCCESS) << *layer;
        EXPECT_EQ(layer->find("class=\"place"), std::string::npos);
        EXPECT_EQ(layer->find("<text"), std::string::npos) << "no text is left to an SVG renderer";
    }
    EXPECT_NE(layers.under.find("class=\"county"), std::string::npos);
    EXPECT_EQ(layers.under.find("class=\"contour"), std::string::npos);
    EXPECT_NE(layers.areas.find("class=\"contour"), std::string::npos);
    EXPECT_EQ(layers.over.find("class=\"contour"), std::string::npos);
    EXPECT_NE(layers.over.find("class=\"station\""), std::string::npos);
    // The texts over the places come apart from the SVG, in the picture's
    // order and at its positions; the station's name over its halo.
    std::vector<std::string> over_texts, split_texts;
    const std::regex text_element("<text x=\"([^\"]*)\" y=\"([^\"]*)\"[^>]*>([^<]*)</text>");
    const std::string after = svg.substr(svg.find("<g class=\"station\">"));
    for (std::sregex_iterator it(after.begin(), after.end(), text_element), end; it != end; ++it)
        over_texts.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
    for (const TextDrawn& t : layers.texts)
        split_texts.push_back(number_text(t.x, 1) + " " + number_text(t.y, 1) + " " + xml_escaped(t.body));
    EXPECT_EQ(split_texts, over_texts);
    // The graticule's labels, likewise, over halos.
    std::vector<std::string> labels, split_labels;
    const size_t from = svg.find("<g class=\"graticule-label\""), to = svg.find("</g>", from);
    const std::string label_group = svg.substr(from, to - from);
    for (std::sregex_iterator it(label_group.begin(), label_group.end(), text_element), end; it != end; ++it)
        labels.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
    for (const TextDrawn& t : layers.under_texts) {
        split_labels.push_back(number_text(t.x, 1) + " " + number_text(t.y, 1) + " " + xml_escaped(t.body));
        EXPECT_EQ(t.halo, 3.0);
    }
    EXPECT_FALSE(labels.empty());
    EXPECT_EQ(split_labels, labels);
    ASSERT_FALSE(layers.texts.empty());
    EXPECT_EQ(layers.texts.front().body, "KPLC");
    EXPECT_GT(layers.texts.front().halo, 0.0);
    EXPECT_NE(layers.texts.back().body.find("GeoNames"), std::string::npos);
    EXPECT_EQ(layers.width, PICTURE_WIDTH);
    EXPECT_NE(svg.find("height=\"" + number_text(layers.height, 1) + "\""), std::string::npos);

    // The dots and names the picture draws, in its order.
    std::string drawn;
    for (size_t at = svg.find("<g class=\"place"); at != std::string::npos; at = svg.find("<g class=\"place", at + 1))
        if (svg.compare(at, 18, "<g class=\"places\">") != 0)
            drawn += svg.substr(at, svg.find("<title>", at) - at) + "\n";
    std::string split;
    std::vector<std::string> named;
    for (const PlaceDrawn& p : layers.places) {
        split += std::string(p.named ? "<g class=\"place labelled\">" : "<g class=\"place\">") + "<circle cx=\"" +
                 number_text(p.x, 1) + "\" cy=\"" + number_text(p.y, 1) + "\" r=\"" + number_text(p.r, 1) + "\"/>";
        if (p.named) {
            const char* anchor = p.anchor == PlaceDrawn::Anchor::end      ? "text-anchor=\"end\""
                                 : p.anchor == PlaceDrawn::Anchor::middle ? "text-anchor=\"middle\""
                                                                          : "";
            split += "<text x=\"" + number_text(p.text_x, 1) + "\" y=\"" + number_text(p.text_y, 1) + "\" " + anchor +
                     ">" + xml_escaped(p.name) + "</text>\n";
            named.push_back(p.name);
        }
        split += "\n";
    }
    EXPECT_EQ(split, drawn);
    EXPECT_EQ(layers.places.size(), 13u);
    // The largest is drawn last, on top.
    EXPECT_EQ(named, std::vector<std::string>(LABELLED.rbegin(), LABELLED.rend()));
}

TEST(PlacesOnMaps, ADocumentWithoutPlacesMentionsNone) {
    const MapDocument d = document(false);
    const std::pair<std::string, const char*> files[] = {{svg_text(d), "class=\"place"},
                                                         {kml_text(d), "place"},
                                                         {html_text(d, ""), "places"},
                                                         {geojson_text(d), "place"}};
    for (const auto& [text, mark] : files) {
        EXPECT_EQ(text.find(mark), std::string::npos) << mark;
        EXPECT_EQ(text.find("GeoNames"), std::string::npos);
    }
}

TEST(PlacesOnMaps, AStationsNameIsNeverCoveredByAPlaceLabel) {
    MapDocument d = document(false);
    d.places.push_back({"Right Under The Station", "NM", 500000, {-105.999, 35.0}});
    d.places.push_back({"Clear", "NM", 1000, {-106.1, 34.9}});
    const Frame f(d, PICTURE_WIDTH, PICTURE_HEIGHT);
    EXPECT_EQ(names(labelled_places(d, f), d), std::vector<std::string>{"Clear"});
}

// Station names never overlap one another or a mark and stay inside the
// map: of ten stations at one spot only the first is named, and of a grid
// of 120 with long names (more than the picture once named at all) only
// those with room. The page
// names on its map the stations the picture names, the others on hover.
TEST(PlacesOnMaps, StationNamesAreCulledSoThatNoneOverlaps) {
    MapDocument d;
    d.title = "many stations";
    d.centre = {-100.0, 40.0};
    for (int i = 0; i < 10; ++i) d.stations.push_back({"KSPOT" + std::to_string(i), {-99.5, 39.6}, {}});
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 12; ++col)
            d.stations.push_back(
                {"GRID STATION " + std::to_string(row * 12 + col), {-100.3 + 0.05 * col, 39.75 + 0.05 * row}, {}});
    d.stations.push_back({"", {-99.5, 39.5}, {}});  // no name to draw
    const Frame f(d, PICTURE_WIDTH, PICTURE_HEIGHT);
    const std::vector<size_t> named = labelled_stations(d, f);
    EXPECT_EQ(std::count_if(named.begin(), named.end(), [](size_t i) { return i < 10; }), 1);
    EXPECT_EQ(named.front(), 0u);
    EXPECT_GT(named.size(), 10u);
    EXPECT_LT(named.size(), 120u);

    // The picture: every station marked, the names its text elements, none
    // over another or over a mark (a name measured as the labeller does).
    tinyxml2::XMLDocument x;
    ASSERT_EQ(x.Parse(svg_text(d).c_str()), tinyxml2::XML_SUCCESS);
    struct Drawn {
        double left, top, right, bottom;
    };
    std::vector<Drawn> names, marks;
    std::vector<const tinyxml2::XMLElement*> todo = {x.RootElement()};
    while (!todo.empty()) {
        const tinyxml2::XMLElement* e = todo.back();
        todo.pop_back();
        if (e->Attribute("class", "station")) {
            const auto* c = e->FirstChildElement("circle");
            const double cx = c->DoubleAttribute("cx"), cy = c->DoubleAttribute("cy"), r = c->DoubleAttribute("r");
            marks.push_back({cx - r, cy - r, cx + r, cy + r});
            if (const auto* t = e->FirstChildElement("text")) {
                const double tx = t->DoubleAttribute("x"), ty = t->DoubleAttribute("y");
                names.push_back({tx, ty - 12, tx + 0.6 * 12 * std::strlen(t->GetText()), ty});
            }
        }
        for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) todo.push_back(c);
    }
    EXPECT_EQ(marks.size(), d.stations.size());
    EXPECT_EQ(names.size(), named.size());
    const auto overlap = [](const Drawn& a, const Drawn& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(names[i].left >= 0 && names[i].right <= PICTURE_WIDTH && names[i].top >= 0 &&
                    names[i].bottom <= PICTURE_HEIGHT)
            << i << ": inside the map";
        for (size_t j = i + 1; j < names.size(); ++j) EXPECT_FALSE(overlap(names[i], names[j])) << i << " " << j;
        for (const Drawn& m : marks) EXPECT_FALSE(overlap(names[i], m)) << i;
    }

    // The page: the same stations named.
    const std::string page = html_text(d, "");
    const size_t at = page.find("id=\"map-data\">") + 14;
    const nlohmann::json data = nlohmann::json::parse(page.substr(at, page.find("</script>", at) - at));
    std::vector<size_t> page_named;
    for (size_t i = 0; i < data["stations"].size(); ++i)
        if (data["stations"][i].value("label", false)) page_named.push_back(i);
    EXPECT_EQ(page_named, named);
}

// The GIS formats carry the places as a point layer: in the GeoPackage a
// layer "places", in a format of one layer a file the file STEM_places.
TEST(PlacesOnMaps, GisFormatsCarryThePlacesAsPoints) {
    char dir[] = "/tmp/places-ogr-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const MapDocument d = document(true);
    struct Case {
        const char* format;
        std::string file, places_file;
        const char* layer;
    };
    const Case cases[] = {{"GPKG", std::string(dir) + "/m.gpkg", std::string(dir) + "/m.gpkg", "places"},
                          {"ESRI Shapefile", std::string(dir) + "/m.shp", std::string(dir) + "/m_places.shp", nullptr}};
    GDALAllRegister();
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(write_ogr(d, c.format, c.file, error)) << c.format << ": " << error;
        GDALDatasetH ds = GDALOpenEx(c.places_file.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        ASSERT_NE(ds, nullptr) << c.places_file;
        OGRLayerH layer = c.layer ? GDALDatasetGetLayerByName(ds, c.layer) : GDALDatasetGetLayer(ds, 0);
        ASSERT_NE(layer, nullptr) << c.format;
        EXPECT_EQ(OGR_L_GetFeatureCount(layer, TRUE), GIntBig(d.places.size())) << c.format;
        OGR_L_ResetReading(layer);
        OGRFeatureH f = OGR_L_GetNextFeature(layer);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(OGR_F_GetFieldAsString(f, OGR_F_GetFieldIndex(f, "id")), "Crowd 0") << c.format;
        EXPECT_EQ(OGR_F_GetFieldAsInteger64(f, OGR_F_GetFieldIndex(f, "population")), 1000) << c.format;
        OGR_F_Destroy(f);
        GDALClose(ds);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
