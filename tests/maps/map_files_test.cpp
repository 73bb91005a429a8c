// The three map files as other programs read them: the GeoJSON parsed, the
// KML and SVG parsed as XML, the SVG rendered to an image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <png.h>
#include <tinyxml2.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "temp_dir.h"

#include <iterator>
#include <sstream>

namespace {

using nlohmann::json;

class MapFiles : public TempDir {
protected:
    // 8 radials of HAAT and a cardioid-like pattern, as an engineer would
    // give them; 36 radials computed.
    Run contour_of(double lat, double lon, const std::vector<std::string>& outputs) {
        write("haat.csv", "azimuth_deg,haat_m\n0,150\n45,120\n90,90\n135,60\n180,80\n225,110\n270,140\n315,160\n");
        write("pattern.csv", "0,1\n60,1\n120,0.7\n180,0.4\n240,0.5\n300,0.8\n");
        std::vector<std::string> args = {"--lat", std::to_string(lat), "--lon", std::to_string(lon),
                                         "--channel", "250", "--curve", "50,50", "--field", "60", "--erp", "6",
                                         "--haat-file", path("haat.csv"), "--pattern", path("pattern.csv"),
                                         "--radials", "36"};
        args.insert(args.end(), outputs.begin(), outputs.end());
        return run(args);
    }
};

// The most digits after a point in any number of a coordinate list: a
// number that follows '[' or ',' in the text.
size_t longest_decimals(const std::string& text) {
    size_t most = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '[' && text[k] != ',') continue;
        size_t i = k + 1;
        if (i < text.size() && text[i] == '-') ++i;
        const size_t whole = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        if (i == whole || i >= text.size() || text[i] != '.') continue;
        const size_t point = ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        most = std::max(most, i - point);
    }
    return most;
}

TEST_F(MapFiles, GeoJsonIsAFeatureCollectionOfTheContourAndTheStation) {
    const Run r = contour_of(40.748444, -73.985667, {"--geojson", path("c.geojson")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = read(path("c.geojson"));
    const json doc = json::parse(text);
    EXPECT_EQ(doc["type"], "FeatureCollection");
    ASSERT_EQ(doc["features"].size(), 2u);

    const json& contour = doc["features"][0];
    EXPECT_EQ(contour["type"], "Feature");
    EXPECT_EQ(contour["geometry"]["type"], "Polygon");
    const json& rings = contour["geometry"]["coordinates"];
    ASSERT_EQ(rings.size(), 1u);
    const json& ring = rings[0];
    ASSERT_EQ(ring.size(), 37u);
    EXPECT_EQ(ring.front(), ring.back());
    double twice_area = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        ASSERT_EQ(ring[i].size(), 2u);
        const double lon = ring[i][0], lat = ring[i][1];
        EXPECT_NEAR(lon, -73.99, 0.5) << "longitude first";
        EXPECT_NEAR(lat, 40.75, 0.5);
        if (i + 1 < ring.size()) twice_area += lon * double(ring[i + 1][1]) - double(ring[i + 1][0]) * lat;
    }
    EXPECT_GT(twice_area, 0.0) << "counter-clockwise";
    // No coordinate written with more than 6 decimals, and no input file
    // path in the file.
    EXPECT_LE(longest_decimals(text), 6u);
    EXPECT_EQ(text.find(dir_.string()), std::string::npos) << "an input path in the map";

    const json& p = contour["properties"];
    EXPECT_EQ(p["curve"], "F(50,50)");
    EXPECT_EQ(p["field_dbu"], 60.0);
    EXPECT_EQ(p["channel"], 250);
    EXPECT_EQ(p["kind"], "contour");
    EXPECT_EQ(p["erp_kw"], 6.0);
    EXPECT_EQ(p["directional"], true);
    EXPECT_EQ(p["haat"], "per radial, 62.2 to 158.9 m") << "the range over the 36 radials";
    EXPECT_EQ(p["radials"], 36);

    const json& station = doc["features"][1];
    EXPECT_EQ(station["geometry"]["type"], "Point");
    EXPECT_EQ(station["geometry"]["coordinates"], json::array({-73.985667, 40.748444}));
    EXPECT_EQ(station["properties"]["kind"], "station");
    EXPECT_EQ(station["properties"]["curve"], "F(50,50)");
}

TEST_F(MapFiles, GeoJsonAcrossTheAntimeridianIsAMultiPolygon) {
    const Run r = contour_of(-17.7, 179.95, {"--geojson", path("c.geojson")});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(read(path("c.geojson")));
    const json& g = doc["features"][0]["geometry"];
    ASSERT_EQ(g["type"], "MultiPolygon");
    ASSERT_EQ(g["coordinates"].size(), 2u);
    for (const json& polygon : g["coordinates"]) {
        const json& ring = polygon[0];
        EXPECT_EQ(ring.front(), ring.back());
        double lo = 180.0, hi = -180.0;
        for (const json& pos : ring) lo = std::min(lo, double(pos[0])), hi = std::max(hi, double(pos[0]));
        EXPECT_GE(lo, -180.0);
        EXPECT_LE(hi, 180.0);
        EXPECT_LT(hi - lo, 1.0) << "a piece on one side only";
    }
}

TEST_F(MapFiles, KmlHasTheStationAndTheStyledContourPolygon) {
    const Run r = contour_of(40.748444, -73.985667, {"--kml", path("c.kml")});
    ASSERT_EQ(r.status, 0) << r.err;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(path("c.kml").c_str()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
    const tinyxml2::XMLElement* kml = doc.RootElement();
    ASSERT_STREQ(kml->Name(), "kml");
    EXPECT_STREQ(kml->Attribute("xmlns"), "http://www.opengis.net/kml/2.2");
    const tinyxml2::XMLElement* d = kml->FirstChildElement("Document");
    ASSERT_NE(d, nullptr);
    const tinyxml2::XMLElement* style = d->FirstChildElement("Style");
    ASSERT_NE(style, nullptr);
    EXPECT_STREQ(style->Attribute("id"), "contour");
    EXPECT_NE(style->FirstChildElement("LineStyle"), nullptr);

    const tinyxml2::XMLElement* station = d->FirstChildElement("Placemark");
    ASSERT_NE(station, nullptr);
    ASSERT_NE(station->FirstChildElement("Point"), nullptr);
    EXPECT_STREQ(station->FirstChildElement("Point")->FirstChildElement("coordinates")->GetText(),
                 "-73.985667,40.748444,0");

    const tinyxml2::XMLElement* area = station->NextSiblingElement("Placemark");
    ASSERT_NE(area, nullptr);
    EXPECT_STREQ(area->FirstChildElement("styleUrl")->GetText(), "#contour");
    const tinyxml2::XMLElement* coords = area->FirstChildElement("Polygon")
                                             ->FirstChildElement("outerBoundaryIs")
                                             ->FirstChildElement("LinearRing")
                                             ->FirstChildElement("coordinates");
    ASSERT_NE(coords, nullptr);
    std::istringstream in(coords->GetText());
    std::vector<std::string> points{std::istream_iterator<std::string>(in), {}};
    ASSERT_EQ(points.size(), 37u);
    EXPECT_EQ(points.front(), points.back());
}

// The RGBA pixels of a PNG file.
std::vector<uint8_t> pixels(const std::string& file, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) return {};
    width = int(image.width);
    height = int(image.height);
    return buf;
}

TEST_F(MapFiles, SvgIsWellFormedAndRendersTheContour) {
    const Run r = contour_of(40.748444, -73.985667, {"--svg", path("c.svg")});
    ASSERT_EQ(r.status, 0) << r.err;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(path("c.svg").c_str()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
    EXPECT_STREQ(doc.RootElement()->Name(), "svg");
    EXPECT_STREQ(doc.RootElement()->Attribute("xmlns"), "http://www.w3.org/2000/svg");

    ASSERT_STRNE(RSVG_CONVERT, "") << "rsvg-convert (librsvg2-bin) is needed";
    const std::string png = path("c.png");
    ASSERT_EQ(std::system((std::string(RSVG_CONVERT) + " '" + path("c.svg") + "' -o '" + png + "'").c_str()), 0);
    int w = 0, h = 0;
    const std::vector<uint8_t> px = pixels(png, w, h);
    ASSERT_FALSE(px.empty());
    // The contour's outline colour, the fill's tint and the station's red
    // all show; the picture is mostly light.
    long outline = 0, tint = 0, red = 0, light = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const int R = px[i], G = px[i + 1], B = px[i + 2];
        outline += R < 60 && G < 110 && B > 140;
        tint += R > 170 && R < 235 && B > R + 20 && B > 220;
        red += R > 180 && G < 80 && B < 80;
        light += R > 200 && G > 200 && B > 200;
    }
    EXPECT_GT(outline, 1000);
    EXPECT_GT(tint, 20000);
    EXPECT_GT(red, 20);
    EXPECT_GT(light, long(w) * h / 2);
}

}  // namespace
