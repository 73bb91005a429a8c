// The map files as other programs read them: the GeoJSON parsed, the KML,
// KMZ and SVG parsed as XML, the SVG rendered to an image, the GeoPackage
// and a Shapefile read back through GDAL.
#include <gtest/gtest.h>

#include <gdal.h>
#include <ogr_api.h>
#include <tinyxml2.h>
#include <zip.h>
#include <algorithm>
#include <cctype>

#include <cmath>
#include <nlohmann/json.hpp>

#include "maps/map_files.h"
#include "maps/text.h"
#include "page_rings.h"
#include "png_pixels.h"
#include "temp_dir.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace {

using nlohmann::json;

// Runs the mapping command against a fixed station, then reads each output file back with an
// independent parser, renderer or GDAL and checks geometry, text and escaping. Most tests go
// through contour_of, which writes the two input tables into the fixture's temporary directory,
// passes the caller's output options on, and returns status and error text; files are read only
// after the status has been asserted. The remaining tests build a MapDocument in memory and call
// the text functions directly. Expected point counts such as 37 follow from the 36 radials
// contour_of asks for, so a change to its inputs changes the numbers in many tests.
class MapFiles : public TempDir {
protected:
    // 8 radials of HAAT and a cardioid-like pattern, as an engineer would
    // give them; 36 radials computed.
    Run contour_of(double lat, double lon, const std::vector<std::string>& outputs) {
        // The table gives a height every 45 degrees while contours are computed every 10, so
        // values in between are interpolated. The range expected in the GeoJSON test depends on
        // these numbers.
        write("haat.csv", "azimuth_deg,haat_m\n0,150\n45,120\n90,90\n135,60\n180,80\n225,110\n270,140\n315,160\n");
        // Unlike the HAAT table this one has no header line. Its values differ by azimuth, which
        // is what makes the output say "directional".
        write("pattern.csv", "0,1\n60,1\n120,0.7\n180,0.4\n240,0.5\n300,0.8\n");
        // std::to_string writes exactly six decimals, so the test coordinates, given to at most
        // six, reach the command unchanged and can be compared exactly afterwards.
        std::vector<std::string> args = {"--lat",       std::to_string(lat),
                                         "--lon",       std::to_string(lon),
                                         "--channel",   "250",
                                         "--curve",     "50,50",
                                         "--field",     "60",
                                         "--erp",       "6",
                                         "--haat-file", path("haat.csv"),
                                         "--pattern",   path("pattern.csv"),
                                         "--radials",   "36"};
        args.insert(args.end(), outputs.begin(), outputs.end());
        return run(args);
    }
};

// The most digits after a point in any number of a coordinate list: a
// number that follows '[' or ',' in the text.
size_t longest_decimals(const std::string& text) {
    // Only a number directly after '[' or ',' is measured, so a property value, which follows a
    // colon, does not count. In "[-73.985667,40.7]" the bracket leads to 6 digits and the comma to
    // 1, and the result is 6. Text with no such number gives 0.
    size_t most = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '[' && text[k] != ',') continue;
        size_t i = k + 1;
        if (i < text.size() && text[i] == '-') ++i;
        const size_t whole = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        // Needs at least one digit before the point, so a comma followed by a quoted key or
        // another bracket is passed over, as is a whole number.
        if (i == whole || i >= text.size() || text[i] != '.') continue;
        // The increment steps past the point first, so i - point counts the decimals alone.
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

    // The contour comes before the station in GeoJSON; in KML the station's Placemark comes first.
    const json& contour = doc["features"][0];
    EXPECT_EQ(contour["type"], "Feature");
    EXPECT_EQ(contour["geometry"]["type"], "Polygon");
    const json& rings = contour["geometry"]["coordinates"];
    ASSERT_EQ(rings.size(), 1u);
    const json& ring = rings[0];
    // 36 radials give 36 points, and the first is repeated to close the ring.
    ASSERT_EQ(ring.size(), 37u);
    EXPECT_EQ(ring.front(), ring.back());
    // The shoelace sum: with longitude as x and latitude as y, it is twice the signed area,
    // positive when the ring runs counter-clockwise. The square (0,0), (1,0), (1,1), (0,1) gives 0
    // + 1 + 1 + 0 = 2.
    double twice_area = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        ASSERT_EQ(ring[i].size(), 2u);
        const double lon = ring[i][0], lat = ring[i][1];
        EXPECT_NEAR(lon, -73.99, 0.5) << "longitude first";
        EXPECT_NEAR(lat, 40.75, 0.5);
        // The closing point has no successor; since it repeats the first, the edge back to the
        // start has already been added by the point before it.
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
    // Both ends are interpolated at 10-degree radials, not read from the table. At 140 degrees,
    // between 60 m at 135 and 80 m at 180, the height is 60 + 20 * 5/45 = 62.2; at 320, between
    // 160 m at 315 and 150 m at 360, it is 160 - 10 * 5/45 = 158.9.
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
    // One polygon for each side of the 180-degree line, each with its own closed ring.
    ASSERT_EQ(g["coordinates"].size(), 2u);
    for (const json& polygon : g["coordinates"]) {
        const json& ring = polygon[0];
        EXPECT_EQ(ring.front(), ring.back());
        // Starting from the opposite limits lets the first position set both values.
        double lo = 180.0, hi = -180.0;
        for (const json& pos : ring) lo = std::min(lo, double(pos[0])), hi = std::max(hi, double(pos[0]));
        EXPECT_GE(lo, -180.0);
        EXPECT_LE(hi, 180.0);
        // A ring left uncut would hold longitudes near both 180 and -180 and span almost 360
        // degrees.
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
    // KML writes longitude, latitude, altitude, with no spaces inside a position; the altitude is
    // 0.
    EXPECT_STREQ(station->FirstChildElement("Point")->FirstChildElement("coordinates")->GetText(),
                 "-73.985667,40.748444,0");

    const tinyxml2::XMLElement* area = station->NextSiblingElement("Placemark");
    ASSERT_NE(area, nullptr);
    // The reference must match the id of the Style element checked above, otherwise a viewer would
    // draw the area in its default style.
    EXPECT_STREQ(area->FirstChildElement("styleUrl")->GetText(), "#contour");
    const tinyxml2::XMLElement* coords = area->FirstChildElement("Polygon")
                                             ->FirstChildElement("outerBoundaryIs")
                                             ->FirstChildElement("LinearRing")
                                             ->FirstChildElement("coordinates");
    ASSERT_NE(coords, nullptr);
    std::istringstream in(coords->GetText());
    // Positions are separated by white space, so each token the stream yields is one whole
    // position: 36 radials and the closing repeat.
    std::vector<std::string> points{std::istream_iterator<std::string>(in), {}};
    ASSERT_EQ(points.size(), 37u);
    EXPECT_EQ(points.front(), points.back());
}

TEST_F(MapFiles, SvgIsWellFormedAndRendersTheContour) {
    const Run r = contour_of(40.748444, -73.985667, {"--svg", path("c.svg")});
    ASSERT_EQ(r.status, 0) << r.err;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(path("c.svg").c_str()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
    EXPECT_STREQ(doc.RootElement()->Name(), "svg");
    EXPECT_STREQ(doc.RootElement()->Attribute("xmlns"), "http://www.w3.org/2000/svg");

    // With no converter configured the test fails with this message; it does not skip.
    ASSERT_STRNE(RSVG_CONVERT, "") << "rsvg-convert (librsvg2-bin) is needed";
    const std::string png = path("c.png");
    ASSERT_EQ(std::system((std::string(RSVG_CONVERT) + " '" + path("c.svg") + "' -o '" + png + "'").c_str()), 0);
    int w = 0, h = 0;
    const std::vector<uint8_t> px = png_pixels(png, w, h);
    ASSERT_FALSE(px.empty());
    // The contour's outline colour, the fill's tint and the station's red
    // all show; the picture is mostly light.
    long outline = 0, tint = 0, red = 0, light = 0;
    // Four bytes a pixel: red, green, blue and alpha. The bound i + 3 keeps the last read inside
    // the buffer.
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const int R = px[i], G = px[i + 1], B = px[i + 2];
        // Each comparison adds 0 or 1. The classes are not exclusive: a pale blue pixel of 210,
        // 215, 240 counts as tint and as light. The limits are ranges because the fill is blended
        // with what lies under it and edges are smoothed.
        outline += R < 60 && G < 110 && B > 140;
        tint += R > 170 && R < 235 && B > R + 20 && B > 220;
        red += R > 180 && G < 80 && B < 80;
        light += R > 200 && G > 200 && B > 200;
    }
    EXPECT_GT(outline, 1000);
    EXPECT_GT(tint, 20000);
    EXPECT_GT(red, 20);
    // Widened to long before multiplying, so the pixel count is not computed in int.
    EXPECT_GT(light, long(w) * h / 2);
}

// Every element a style sheet may want, by class.
size_t count_class(const tinyxml2::XMLElement* e, const std::string& cls) {
    // Siblings are walked by the loop and children by recursion; a null element, as from a leaf,
    // gives 0. The whole attribute must equal cls, so an element with several classes in one
    // attribute would not be counted. Attribute returns null when there is no class, hence the
    // test before the comparison.
    size_t n = 0;
    for (; e; e = e->NextSiblingElement()) {
        const char* c = e->Attribute("class");
        n += c && cls == c;
        n += count_class(e->FirstChildElement(), cls);
    }
    return n;
}

// Returns the first match in document order, a parent before its children, or null. GetText is
// null unless an element's first child is text, so it is tested first. The pointer belongs to the
// parsed document and is valid only as long as that document is.
const tinyxml2::XMLElement* find_text(const tinyxml2::XMLElement* e, const std::string& body) {
    for (; e; e = e->NextSiblingElement()) {
        if (e->GetText() && body == e->GetText()) return e;
        if (const tinyxml2::XMLElement* inner = find_text(e->FirstChildElement(), body)) return inner;
    }
    return nullptr;
}

// A name with every markup character, and the contour in north central
// Kansas, where it crosses state and county lines.
const std::string MARKUP_NAME = "K<b>TST</b> & \"Q\" 'r' <!-- x -->";

TEST_F(MapFiles, TheNameIsShownAsWrittenInEveryFileAndNoInputPathIs) {
    const Run r = contour_of(39.95, -98.5,
                             {"--name", MARKUP_NAME, "--svg", path("c.svg"), "--kml", path("c.kml"), "--geojson",
                              path("c.geojson"), "--html", path("c.html")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The title is the name followed by the level and curve; the name alone labels the station.
    // Both must come back from the parsers exactly as given on the command line.
    const std::string title = MARKUP_NAME + " 60 dBu F(50,50) contour";

    tinyxml2::XMLDocument svg;
    ASSERT_EQ(svg.LoadFile(path("c.svg").c_str()), tinyxml2::XML_SUCCESS) << svg.ErrorStr();
    EXPECT_STREQ(svg.RootElement()->FirstChildElement("title")->GetText(), title.c_str());
    EXPECT_NE(find_text(svg.RootElement(), title), nullptr) << "the caption";
    EXPECT_NE(find_text(svg.RootElement(), MARKUP_NAME), nullptr) << "the station's label";

    tinyxml2::XMLDocument kml;
    ASSERT_EQ(kml.LoadFile(path("c.kml").c_str()), tinyxml2::XML_SUCCESS) << kml.ErrorStr();
    const tinyxml2::XMLElement* d = kml.RootElement()->FirstChildElement("Document");
    EXPECT_STREQ(d->FirstChildElement("name")->GetText(), title.c_str());
    EXPECT_STREQ(d->FirstChildElement("Placemark")->FirstChildElement("name")->GetText(), MARKUP_NAME.c_str());

    const json geo = json::parse(read(path("c.geojson")));
    EXPECT_EQ(geo["name"], title);
    EXPECT_EQ(geo["features"][0]["properties"]["title"], title);
    EXPECT_EQ(geo["features"][1]["properties"]["name"], MARKUP_NAME);

    const std::string html = read(path("c.html"));
    // The page's title element holds the name as HTML entities, with both kinds of quote escaped
    // as well.
    EXPECT_NE(html.find("<title>K&lt;b&gt;TST&lt;/b&gt; &amp; &quot;Q&quot; &#39;r&#39; &lt;!-- x --&gt;"),
              std::string::npos);
    // In the page's data too: no markup, and nothing that would end its
    // script element or open a comment in it.
    EXPECT_EQ(html.find("<b>TST"), std::string::npos);
    EXPECT_EQ(html.find("<!-- x"), std::string::npos);
    // A browser does not decode entities inside a script element, so there the markup characters
    // are written as JSON escapes instead, which the JSON parser turns back into the original
    // characters.
    EXPECT_NE(html.find("K\\u003cb\\u003eTST\\u003c/b\\u003e \\u0026"), std::string::npos);

    for (const char* f : {"c.svg", "c.kml", "c.geojson", "c.html"}) {
        EXPECT_EQ(read(path(f)).find(dir_.string()), std::string::npos) << f << " holds an input path";
        // The bare file name is looked for too, since the directory check alone would miss a name
        // written without its path.
        EXPECT_EQ(read(path(f)).find("haat.csv"), std::string::npos) << f << " names an input file";
    }
}

// A name that is not UTF-8 (a Latin-1 "é", a stray byte) is written as
// U+FFFD, so that a strict XML reader (librsvg's) still opens the file.
TEST_F(MapFiles, ANameThatIsNotUtf8StillMakesFilesStrictReadersOpen) {
    // The byte E9 would open a three-byte UTF-8 sequence, but a space follows, so that byte alone
    // is replaced and the space kept. FF never occurs in UTF-8. C3 A9 is a valid pair and must
    // pass through untouched.
    const std::string latin1 = "Caf\xe9 \xff K\xc3\xa9";  // the last is a valid UTF-8 "é"
    const Run r =
        contour_of(40.748444, -73.985667,
                   {"--name", latin1, "--svg", path("c.svg"), "--kml", path("c.kml"), "--geojson", path("c.geojson")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = read(path("c.svg"));
    EXPECT_NE(svg.find("Caf\uFFFD \uFFFD K\u00E9"), std::string::npos);
    EXPECT_NE(read(path("c.kml")).find("<name>Caf\uFFFD \uFFFD K\u00E9</name>"), std::string::npos);
    // The parse is a check in itself: nlohmann's parser throws on a string that is not valid
    // UTF-8.
    EXPECT_EQ(json::parse(read(path("c.geojson")))["features"][1]["properties"]["name"], "Caf\uFFFD \uFFFD K\u00E9");
    ASSERT_STRNE(RSVG_CONVERT, "") << "rsvg-convert (librsvg2-bin) is needed";
    EXPECT_EQ(std::system((std::string(RSVG_CONVERT) + " '" + path("c.svg") + "' -o '" + path("c.png") + "'").c_str()),
              0);
}

TEST_F(MapFiles, SvgIsAMapWithBoundariesGraticuleScaleAndLegend) {
    const Run r = contour_of(39.95, -98.5, {"--name", "KTST", "--svg", path("c.svg")});
    ASSERT_EQ(r.status, 0) << r.err;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(path("c.svg").c_str()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
    const tinyxml2::XMLElement* root = doc.RootElement();
    EXPECT_EQ(count_class(root, "contour"), 1u);
    EXPECT_EQ(count_class(root, "station"), 1u);
    EXPECT_GT(count_class(root, "state"), 0u) << "the Kansas-Nebraska line";
    EXPECT_GT(count_class(root, "county"), 3u);
    EXPECT_EQ(count_class(root, "graticule"), 1u);
    // One station has nothing to overlap with, so no element of that class may appear.
    EXPECT_EQ(count_class(root, "overlap"), 0u);
    EXPECT_NE(find_text(root, "40\u00B0N"), nullptr) << "a labelled parallel";
    // A word passes either as the whole text of an element or as the last word of a longer text: "
    // mi<" would match a label that ends in "mi" after a number.
    for (const char* legend : {"km", "mi", "N", "station", "contour", "state line", "county line"})
        EXPECT_TRUE(find_text(root, legend) ||
                    read(path("c.svg")).find(std::string(" ") + legend + "<") != std::string::npos)
            << legend;
    EXPECT_NE(read(path("c.svg")).find("Channel 250; ERP 6 kW, directional; HAAT"), std::string::npos);
    EXPECT_LT(read(path("c.svg")).size(), 200u * 1024) << "boundaries only within the extent";
}

TEST_F(MapFiles, KmzIsTheKmlZipped) {
    const Run r = contour_of(40.748444, -73.985667, {"--name", "KTST", "--kml", path("c.kml"), "--kmz", path("c.kmz")});
    ASSERT_EQ(r.status, 0) << r.err;
    int error = 0;
    // ZIP_CHECKCONS makes libzip compare the archive's directory with its local headers and refuse
    // to open it on a mismatch.
    zip_t* z = zip_open(path("c.kmz").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(z, nullptr) << "libzip error " << error;
    EXPECT_EQ(zip_get_num_entries(z, 0), 1);
    EXPECT_STREQ(zip_get_name(z, 0, 0), "doc.kml");
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    // st.size is the uncompressed size, so the buffer holds the whole entry and one read should
    // fill it.
    std::string kml(size_t(st.size), '\0');
    zip_file_t* f = zip_fopen_index(z, 0, 0);
    ASSERT_NE(f, nullptr);
    // zip_fread returns the number of bytes read, or -1 on failure, so the comparison is made in
    // the signed type.
    EXPECT_EQ(zip_fread(f, kml.data(), st.size), zip_int64_t(st.size));
    zip_fclose(f);
    zip_close(z);
    // Byte for byte the same text as the plain KML written by the same run.
    EXPECT_EQ(kml, read(path("c.kml")));
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(kml.c_str()), tinyxml2::XML_SUCCESS);
    // The station's description is a table of its parameters.
    const char* description = doc.RootElement()
                                  ->FirstChildElement("Document")
                                  ->FirstChildElement("Placemark")
                                  ->FirstChildElement("description")
                                  ->GetText();
    // The table's tags are character data to the XML parser, not elements, so GetText returns the
    // whole table as one string with its angle brackets restored.
    ASSERT_NE(description, nullptr);
    EXPECT_NE(std::string(description).find("<tr><th align=\"left\">channel</th><td>250</td></tr>"), std::string::npos)
        << description;
    EXPECT_NE(std::string(description).find("contour farthest (km)"), std::string::npos);
    EXPECT_NE(std::string(description).find("erp (kW)"), std::string::npos);
}

TEST_F(MapFiles, GeoPackageAndShapefileReadBackThroughGdal) {
    // The --ogr option takes two values, a GDAL driver's name and the output path.
    const Run r = contour_of(40.748444, -73.985667,
                             {"--name", "KTST", "--gpkg", path("c.gpkg"), "--ogr", "ESRI Shapefile", path("c.shp")});
    // A Shapefile holds its text in UTF-8 and says so (ISO-8859-1 would
    // have no room for the radio).
    const Run named = contour_of(40.748444, -73.985667, {"--name", "Emoji \xF0\x9F\x93\xBB \xC3\x91", "--ogr",
                                                         "ESRI Shapefile", path("u.shp")});
    ASSERT_EQ(named.status, 0) << named.err;
    // The .cpg file beside a Shapefile names the encoding of its text. A Shapefile holds one kind
    // of geometry, so contours and stations go into separate files, the second with "_stations"
    // added to its name, and each has its own .cpg.
    EXPECT_EQ(read(path("u.cpg")), "UTF-8");
    EXPECT_EQ(read(path("u_stations.cpg")), "UTF-8");
    ASSERT_EQ(r.status, 0) << r.err;
    // Drivers must be registered before GDALOpenEx can recognise a file.
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx(path("c.gpkg").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    ASSERT_NE(ds, nullptr);
    EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(ds)), "GPKG");
    // The overlaps layer is written even when it has no features, as the count of 0 below shows.
    ASSERT_EQ(GDALDatasetGetLayerCount(ds), 3);
    OGRLayerH contours = GDALDatasetGetLayerByName(ds, "contours");
    OGRLayerH stations = GDALDatasetGetLayerByName(ds, "stations");
    OGRLayerH overlaps = GDALDatasetGetLayerByName(ds, "overlaps");
    ASSERT_TRUE(contours && stations && overlaps);
    EXPECT_EQ(OGR_L_GetFeatureCount(contours, TRUE), 1);
    EXPECT_EQ(OGR_L_GetFeatureCount(stations, TRUE), 1);
    EXPECT_EQ(OGR_L_GetFeatureCount(overlaps, TRUE), 0);
    // The caller owns a feature from OGR_L_GetNextFeature and destroys it before the dataset is
    // closed. The geometry taken from it is only borrowed and must not be used after that.
    OGRFeatureH c = OGR_L_GetNextFeature(contours);
    ASSERT_NE(c, nullptr);
    OGRGeometryH g = OGR_F_GetGeometryRef(c);
    // wkbFlatten drops any Z or M flag from the type. The layer holds multipolygons even for a
    // contour in one piece.
    EXPECT_EQ(wkbFlatten(OGR_G_GetGeometryType(g)), wkbMultiPolygon);
    // The inner call takes the first polygon and the outer one its first ring: 36 points and the
    // closing repeat.
    EXPECT_EQ(OGR_G_GetPointCount(OGR_G_GetGeometryRef(OGR_G_GetGeometryRef(g, 0), 0)), 37) << "the outer ring";
    EXPECT_STREQ(OGR_F_GetFieldAsString(c, OGR_F_GetFieldIndex(c, "id")), "KTST");
    OGR_F_Destroy(c);
    OGRFeatureH s = OGR_L_GetNextFeature(stations);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(OGR_F_GetFieldAsInteger(s, OGR_F_GetFieldIndex(s, "channel")), 250);
    EXPECT_DOUBLE_EQ(OGR_G_GetX(OGR_F_GetGeometryRef(s), 0), -73.985667);
    EXPECT_DOUBLE_EQ(OGR_G_GetY(OGR_F_GetGeometryRef(s), 0), 40.748444);
    OGR_F_Destroy(s);
    GDALClose(ds);

    GDALDatasetH shp = GDALOpenEx(path("c.shp").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    ASSERT_NE(shp, nullptr);
    EXPECT_EQ(OGR_L_GetFeatureCount(GDALDatasetGetLayer(shp, 0), TRUE), 1);
    GDALClose(shp);
    GDALDatasetH shp_stations =
        GDALOpenEx(path("c_stations.shp").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    ASSERT_NE(shp_stations, nullptr);
    EXPECT_EQ(OGR_L_GetFeatureCount(GDALDatasetGetLayer(shp_stations, 0), TRUE), 1);
    GDALClose(shp_stations);

    GDALDatasetH utf8 =
        GDALOpenEx(path("u_stations.shp").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    ASSERT_NE(utf8, nullptr);
    OGRFeatureH u = OGR_L_GetNextFeature(GDALDatasetGetLayer(utf8, 0));
    ASSERT_NE(u, nullptr);
    // The first character after the space takes four bytes in UTF-8, the last one two; both must
    // survive the trip through the attribute table.
    EXPECT_STREQ(OGR_F_GetFieldAsString(u, OGR_F_GetFieldIndex(u, "id")), "Emoji \xF0\x9F\x93\xBB \xC3\x91");
    OGR_F_Destroy(u);
    GDALClose(utf8);
}

// The page reaches no server unless asked: with --tiles the template is
// its one tile layer, without it there is none.
TEST_F(MapFiles, ThePageHasATileLayerOnlyWhenAsked) {
    const std::string url = "https://tile.example.org/{z}/{x}/{y}.png";
    Run r = contour_of(40.748444, -73.985667, {"--html", path("plain.html")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = contour_of(40.748444, -73.985667, {"--html", path("tiles.html"), "--tiles", url});
    ASSERT_EQ(r.status, 0) << r.err;
    // Cuts the JSON out of its script element: from the end of the opening tag to the next closing
    // script tag. That tag cannot occur earlier inside the data, because '<' is written there as
    // an escape.
    const auto data = [&](const std::string& file) {
        const std::string page = read(path(file));
        const size_t begin = page.find('>', page.find("id=\"map-data\"")) + 1;
        return json::parse(page.substr(begin, page.find("</script>", begin) - begin));
    };
    EXPECT_EQ(data("plain.html")["tiles"], "");
    EXPECT_EQ(data("tiles.html")["tiles"], url);
    // The whole page is searched here, not just its data, so the address cannot sit in the page's
    // own script either.
    EXPECT_EQ(read(path("plain.html")).find("tile.example.org"), std::string::npos);
}

// A contour cut at the antimeridian is drawn whole on the page: its two
// pieces joined again in longitudes near the station's (past 180), and the page opens
// on it, not on the whole world.
TEST_F(MapFiles, ThePageDrawsAContourAcrossTheAntimeridianInOnePlace) {
    const Run r = contour_of(-17.7, 179.95, {"--html", path("c.html")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = read(path("c.html"));
    const size_t begin = page.find('>', page.find("id=\"map-data\"")) + 1;
    const json d = json::parse(page.substr(begin, page.find("</script>", begin) - begin));
    ASSERT_EQ(d["contours"][0]["rings"].size(), 1u) << "one polygon again";
    // The rings are stored encoded, in plane coordinates at the page's zoom. They are decoded and
    // turned back into longitudes, which must all lie within a degree of 179.95; a piece left on
    // the far side would show up near -180.
    for (const json& polygon : d["contours"][0]["rings"])
        for (const rarovar::maps::PlanePoint& p : page_rings::decode(polygon[0]))
            EXPECT_NEAR(page_rings::lon_lat(p, d["zoom"]).lon, 179.95, 1.0) << p.x << " " << p.y;
    const json& e = d["extent"];
    // Entries 0 and 2 are the west and east longitudes. The east one may pass 180: had it been
    // wrapped to about -179.6, the width would be negative and the last check would fail.
    EXPECT_LT(double(e[2]) - double(e[0]), 5.0) << e;
    EXPECT_LT(double(e[0]), 179.95);
    EXPECT_GT(double(e[2]), 179.95);
}

TEST_F(MapFiles, PopupsAndDescriptionsRoundNumbersAsTheTablesDo) {
    // The property's name decides the rounding: a latitude keeps six decimals, a field in mV/m
    // four. Zeros left at the end are trimmed, so 148.995 shows as "149", and a list is rounded
    // item by item and joined with commas.
    const std::pair<std::pair<const char*, rarovar::maps::Value>, const char*> cases[] = {
        {{"station_haat_m", 148.99511085955493}, "149"},
        {{"overlap_km2", 3067.4968136722155}, "3067.5"},
        {{"contour_farthest_km", 28.290000915527344}, "28.29"},
        {{"latitude_deg", 40.74844444444}, "40.748444"},
        {{"field_mvm", 3.1622776601683795}, "3.1623"},
        {{"azimuths_left_out_deg", std::vector<double>{90.00000001, 180.5}}, "90, 180.5"},
        {{"channel", std::int64_t(250)}, "250"},
    };
    for (const auto& [property, shown] : cases)
        EXPECT_EQ(rarovar::maps::shown_text(property.first, property.second), shown) << property.first;
    // The files say so too; GeoJSON keeps every digit for machines.
    const Run r = contour_of(40.748444, -73.985667, {"--kml", path("c.kml"), "--geojson", path("c.geojson")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string kml = read(path("c.kml"));
    const size_t at = kml.find("contour farthest (km)&lt;/th&gt;&lt;td&gt;");
    ASSERT_NE(at, std::string::npos);
    // The searched text is 42 characters long, 21 for the label and 21 for the escaped tags after
    // it, so the value starts there and runs to the next escaped '<'.
    const std::string value = kml.substr(at + 42, kml.find("&lt;", at + 42) - at - 42);
    // The difference counts the point itself, so 4 allows three decimals: for "28.29" it is 5 - 2
    // = 3.
    EXPECT_TRUE(value.find('.') == std::string::npos || value.size() - value.find('.') <= 4) << value;
}

TEST_F(MapFiles, TheGraticuleIsDrawnAcrossTheAntimeridianAndRoundAPole) {
    for (const auto& [lat, lon] : {std::pair{-17.7, 179.95}, std::pair{89.4, 10.0}}) {
        const Run r = contour_of(lat, lon, {"--svg", path("c.svg"), "--html", path("c.html")});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string svg = read(path("c.svg"));
        // The labels are in the group right after the graticule's, so the end of one is the start
        // of the search for the other.
        const size_t from = svg.find("<g class=\"graticule\""), to = svg.find("</g>", from);
        const std::string grid = svg.substr(from, to - from);
        size_t meridians = 0, parallels = 0;
        // A meridian's label is at the top edge (y="14"), a parallel's at
        // the left (x="6").
        const std::string labels = svg.substr(to, svg.find("</g>", to + 4) - to);
        // Starting the end search at to + 4 steps over the graticule's own closing tag. Each label
        // is told apart by its first 12 characters, which include the x attribute and the space
        // after it.
        for (size_t at = labels.find("<text"); at != std::string::npos; at = labels.find("<text", at + 1))
            (labels.compare(at, 12, "<text x=\"6\" ") == 0 ? parallels : meridians)++;
        EXPECT_GE(std::count(grid.begin(), grid.end(), '\n'), 5) << lat << " " << grid;
        EXPECT_GE(meridians, 2u) << lat << " " << labels;
        if (lat < 0) {
            EXPECT_GE(parallels, 2u) << labels;
        }
        // Near a pole the page says what Web Mercator cannot draw.
        const bool polar = lat > 85;
        // Compared as two booleans, so the notice must be present near the pole and absent
        // elsewhere. The command's warning is held to the same rule.
        EXPECT_EQ(read(path("c.html")).find("<div id=\"notice\">") != std::string::npos, polar) << lat;
        EXPECT_EQ(r.err.find("warning: --html: The map reaches") != std::string::npos, polar) << r.err;
        if (polar) {
            EXPECT_GE(std::count(grid.begin(), grid.end(), '\n'), 8) << "meridians and parallels";
        }
    }
}

TEST(PageNotice, ARasterCellBeyondWebMercatorIsNoticedOnlyWhenItIsColoured) {
    // A station at 84.8N and a raster of two rows, 85.5 to 85 and 85 to
    // 84.5: only the north-east cell lies beyond 85.05.
    rarovar::maps::MapDocument doc;
    doc.centre = {10.0, 84.8};
    doc.stations.push_back({"X", doc.centre, {}});
    rarovar::maps::Raster r;
    // Two cells wide from 9 to 11 degrees east, with rows running south from 85.5.
    r.west = 9.0, r.north = 85.5, r.cell_lon = 1.0, r.cell_lat = 0.5, r.width = 2, r.height = 2;
    for (const auto& [cell, noticed] : {std::pair{60.0f, true}, std::pair{NAN, false}, std::pair{10.0f, false}}) {
        // Values run row by row from the north-west corner, so the second is the north-east cell.
        // NAN means no value, and 10 is a value too low to be coloured; neither brings a notice.
        // The lower row is coloured in every case but ends at 85.0, under the limit.
        r.values = {NAN, cell, 60.0f, 60.0f};
        doc.raster = r;
        const std::string notice = rarovar::maps::html_notice(doc);
        // The notice gives the north edge of the coloured cell, 85.5, not the limit it passes.
        EXPECT_EQ(notice.starts_with("The map reaches 85.5\u00B0N"), noticed) << cell << ": " << notice;
        EXPECT_EQ(notice.empty(), !noticed) << cell;
    }
}

// The picture drawn by rsvg-convert unclipped, with a band of 100 pixels
// added left and right of it: how many dark pixels (a station's name is
// near black) fall in the bands, where nothing of the picture should.
long dark_beside(std::string svg, const std::string& svg_file, const std::string& png) {
    // Changes the first occurrence only and reports whether there was one, so a change in how the
    // SVG is written cannot leave the picture silently unaltered.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = svg.find(from);
        if (at != std::string::npos) svg.replace(at, from.size(), to);
        return at != std::string::npos;
    };
    // Without the clip path, text that overruns the picture stays visible. Width and view box both
    // grow by 200, so the scale stays at one pixel a unit, and the old picture fills columns 100
    // to 899. A replacement that finds nothing gives -1, which the caller's comparison with 0
    // rejects.
    if (!replace(" clip-path=\"url(#plot)\"", "") || !replace("width=\"800\"", "width=\"1000\"") ||
        !replace("viewBox=\"0 0 800 ", "viewBox=\"-100 0 1000 "))
        return -1;
    // The temporary stream is flushed and closed at the end of this statement, before the
    // converter opens the file.
    std::ofstream(svg_file) << svg;
    if (std::system((std::string(RSVG_CONVERT) + " '" + svg_file + "' -o '" + png + "'").c_str()) != 0) return -1;
    int w = 0, h = 0;
    const std::vector<uint8_t> px = png_pixels(png, w, h);
    if (w != 1000) return -1;
    long dark = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        // The pixel's column: with w 1000, pixel 1005 is column 5 of the second row, in the left
        // band.
        const size_t x = (i / 4) % size_t(w);
        // Alpha is tested because a fully transparent pixel can hold 0, 0, 0 and would otherwise
        // count as dark.
        dark += (x < 100 || x >= 900) && px[i + 3] > 128 && px[i] < 80 && px[i + 1] < 80 && px[i + 2] < 80;
    }
    return dark;
}

TEST_F(MapFiles, AStationsNameStaysInsideThePicture) {
    // Stations out at sea, where no state line reaches the picture's
    // edges: a name of wide capitals from the centre, and one far wider
    // than the picture from near its left edge, beside a second station.
    const auto square = [](double lon, double lat) {
        return rarovar::maps::Polygon{{{{lon - 0.3, lat - 0.3},
                                        {lon + 0.3, lat - 0.3},
                                        {lon + 0.3, lat + 0.3},
                                        {lon - 0.3, lat + 0.3},
                                        {lon - 0.3, lat - 0.3}}}};
    };
    const auto station = [&](rarovar::maps::MapDocument& doc, const std::string& id, double lon, double lat) {
        doc.stations.push_back({id, {lon, lat}, {}});
        doc.contours.push_back({id, "", {square(lon, lat)}, {}});
    };
    // The parentheses matter: in braces, 85 and 'W' would be taken as two characters, not as a
    // count and a letter.
    const std::string wide = "WMUW-FM MEMPHIS WOMENS WORLD MUSIC NETWORK INC", widest(85, 'W');
    rarovar::maps::MapDocument one, two;
    one.title = "One", one.centre = {-30.0, 0.0};
    station(one, wide, -30.0, 0.0);
    two.title = "Two", two.centre = {-29.0, -0.5};
    station(two, widest, -30.0, 0.0);
    station(two, "E", -28.0, -1.0);
    // Pointers, so the documents are not copied into the list. The flag says whether the name is
    // expected to be shortened.
    for (const auto& [doc, cut] : {std::pair{&one, false}, std::pair{&two, true}}) {
        const std::string svg = rarovar::maps::svg_text(*doc);
        const size_t at = svg.find('>', svg.find("<text", svg.find("<g class=\"station\">"))) + 1;
        const std::string name = svg.substr(at, svg.find("</text>", at) - at);
        const std::string& id = doc->stations[0].id;
        if (cut) {
            // The ellipsis takes three bytes in UTF-8; with those removed, the rest must be an
            // unchanged beginning of the name.
            EXPECT_TRUE(name.size() < id.size() && name.ends_with("\u2026") &&
                        id.starts_with(name.substr(0, name.size() - 3)))
                << name;
        } else {
            EXPECT_EQ(name, id);
        }
        EXPECT_EQ(dark_beside(svg, path("s.svg"), path("s.png")), 0) << name << " runs off the picture";
    }
}

TEST(SvgCaption, LongLinesWrapWithinTheirColumn) {
    rarovar::maps::MapDocument doc;
    doc.title = "A station with a long name 60 dBu F(50,50) contour";
    const std::string line =
        "Channel 251; ERP 6 kW, directional; HAAT -27.8 to 279.4 m by radial from terrain (station HAAT 149 m, "
        "RCAMSL 586 m)";
    doc.legend = {"Station X", line};
    doc.centre = {-90, 40};
    doc.stations.push_back({"X", {-90, 40}, {}});
    const std::string svg = rarovar::maps::svg_text(doc);
    std::vector<std::string> texts;
    // The searched text is 15 characters long and ends with the tag's '>', so the element's text
    // starts 15 further on.
    for (size_t at = svg.find("font-size=\"12\">"); at != std::string::npos; at = svg.find("font-size=\"12\">", at + 1)) {
        const size_t from = at + 15;
        texts.push_back(svg.substr(from, svg.find("</text>", from) - from));
    }
    // The line in two or more pieces, in order, none as long as the whole.
    const auto first = std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("Channel"); });
    ASSERT_NE(first, texts.end());
    std::string joined = *first;
    // Pieces are joined with a single space, the one dropped at each break, until the original
    // length is reached. That leaves out later texts of the same size, and a lost or reordered
    // piece makes the comparison fail.
    for (auto t = first + 1; joined.size() < line.size() && t != texts.end(); ++t) joined += " " + *t;
    EXPECT_EQ(joined, line);
    EXPECT_LT(first->size(), line.size());
    EXPECT_LE(first->size(), 90u);
}


// The numbers every map file writes: rounded as printf's %.*f rounds (the
// value itself, so 0.25 to one decimal is 0.2), no sign on what rounds to
// zero, and number_text without trailing zeros or a bare point.
TEST(NumberText, RoundsAndTrimsAsTheFilesWriteNumbers) {
    using rarovar::maps::fixed_text;
    using rarovar::maps::number_text;
    // fixed is the text with its decimals kept, number the trimmed one. Since texts are compared,
    // the nan row can be checked like the others, although a nan never equals itself.
    struct Case {
        double v;
        int decimals;
        const char* fixed;
        const char* number;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, 1, "0.0", "0"},
        {-0.0, 1, "0.0", "0"},
        {-0.0, 0, "0", "0"},
        {-0.04, 1, "0.0", "0"},
        {-0.05, 1, "-0.1", "-0.1"},  // -0.05000000000000000277 rounds away from zero
        {0.25, 1, "0.2", "0.2"},
        {0.35, 1, "0.3", "0.3"},  // 0.34999999999999997780
        {-12.0, 1, "-12.0", "-12"},
        {120.5, 1, "120.5", "120.5"},
        {100.0, 0, "100", "100"},
        {-73.9856670, 6, "-73.985667", "-73.985667"},
        {0.0920, 6, "0.092000", "0.092"},
        {-0.0000004, 6, "0.000000", "0"},
        {-0.0000005, 6, "0.000000", "0"},  // -4.99999999999999977e-07
        {-0.00000051, 6, "-0.000001", "-0.000001"},
        {1e21, 1, "1000000000000000000000.0", "1000000000000000000000"},
        {1.5, 70, "1.500000000000000000000000000000000000000000000000000000000000", "1.5"},
        {inf, 1, "inf", "inf"},
        {-inf, 1, "-inf", "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), 1, "nan", "nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixed_text(c.v, c.decimals), c.fixed) << c.v << " to " << c.decimals;
        // Zeros are trimmed only after a point: 100 to 0 decimals stays "100", while -12.0 becomes
        // "-12".
        EXPECT_EQ(number_text(c.v, c.decimals), c.number) << c.v << " to " << c.decimals;
    }
    // The largest double in full: 309 digits before the point.
    EXPECT_EQ(number_text(std::numeric_limits<double>::max(), 3).size(), 309u);
    // A sign, 309 digits, the point and two decimals: 1 + 309 + 1 + 2 = 313, so no digit is cut
    // off by a buffer of fixed size.
    EXPECT_EQ(fixed_text(-std::numeric_limits<double>::max(), 2).size(), 313u);
}

}  // namespace
