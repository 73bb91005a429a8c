// The HAAT and pattern files: values at and between the given azimuths,
// round 360, and every fault named by file, line and reason.
#include <gtest/gtest.h>

#include <cmath>

#include "contour/coordinates.h"
#include "contour/inputs.h"
#include "contour/radials.h"
#include "inputs/files.h"
#include "terrain/haat.h"

namespace {

using rarovar::contour::AzimuthTable;
using rarovar::contour::InputError;

TEST(AzimuthInterpolation, AtAndBetweenTheGivenAzimuthsRound360) {
    // Given out of order, with 360 standing for 0; the gap 300 -> 10 wraps.
    const AzimuthTable t({90.0, 360.0, 300.0, 10.0}, {200.0, 100.0, 40.0, 110.0});
    // The table is sorted and 360 is stored as 0. Each value moves with its azimuth, so the 100
    // given beside 360 is found at 0.
    EXPECT_EQ(t.azimuths(), (std::vector<double>{0.0, 10.0, 90.0, 300.0}));
    struct Case {
        double az, value;
    };
    // Worked values: 50 is halfway from 10 to 90, so (110 + 200) / 2 = 155. 330 is halfway from
    // 300 to 360, where the row for 0 stands again, so (40 + 100) / 2 = 70.
    const Case cases[] = {
        {0.0, 100.0},   {10.0, 110.0},  {90.0, 200.0},         {300.0, 40.0},  // at the given azimuths
        {50.0, 155.0},  {195.0, 120.0},                                        // between
        {330.0, 70.0},  {359.0, 99.0},  {5.0, 105.0},                          // across 360
        {360.0, 100.0}, {-30.0, 70.0},  {720.0 + 50.0, 155.0},                 // outside 0 to 360
    };
    for (const Case& c : cases) EXPECT_NEAR(t.at(c.az), c.value, 1e-9) << c.az;

    // Two rows: straight lines both ways round.
    const AzimuthTable two({0.0, 180.0}, {0.0, 1.0});
    EXPECT_NEAR(two.at(90.0), 0.5, 1e-12);
    // 270 lies on the arc from 180 back to 0, halfway down from 1 to 0.
    EXPECT_NEAR(two.at(270.0), 0.5, 1e-12);
}

TEST(AzimuthInterpolation, PatternAndPerRadialErp) {
    rarovar::contour::ContourRequest q;
    q.erp_kw = 10.0;
    q.pattern = rarovar::contour::parse_pattern_file("0,1\n90,0.5\n180,0.2\n270,0.5\n", "p.csv");
    EXPECT_DOUBLE_EQ(rarovar::contour::erp_toward(q, 0.0), 10.0);
    // A relative field of 0.5 gives a quarter of the power: 10 x 0.25 = 2.5.
    EXPECT_DOUBLE_EQ(rarovar::contour::erp_toward(q, 90.0), 2.5);
    // The field at 45 degrees is 0.75, which gives 5.625 kW. Interpolating the power itself would
    // give 6.25.
    EXPECT_NEAR(rarovar::contour::erp_toward(q, 45.0), 10.0 * 0.75 * 0.75,
                1e-12);  // field interpolated, ERP its square
    // The same field on the arc from 270 back to 0, so the interpolation has to wrap.
    EXPECT_NEAR(rarovar::contour::erp_toward(q, 315.0), 10.0 * 0.75 * 0.75, 1e-12);

    // The erp_kw column follows the same rule; a header may reorder columns.
    q.haat_file = rarovar::contour::parse_haat_file("erp_kw,azimuth_deg,haat_m\n4,0,100\n1,180,300\n", "h.csv");
    // The pattern and the 10 kW are still set in q, yet the file's own ERP is what comes back. At
    // 180 it is a plain 1 kW, not reduced by the pattern's 0.2.
    EXPECT_DOUBLE_EQ(rarovar::contour::erp_toward(q, 0.0), 4.0);
    EXPECT_DOUBLE_EQ(rarovar::contour::erp_toward(q, 180.0), 1.0);
    // The square roots 2 and 1 are interpolated to 1.5 and squared to 2.25; a straight line
    // between 4 and 1 kW would give 2.5.
    EXPECT_NEAR(rarovar::contour::erp_toward(q, 90.0), 1.5 * 1.5, 1e-12);
    EXPECT_NEAR(rarovar::contour::erp_toward(q, 270.0), 1.5 * 1.5, 1e-12);
    // Heights are interpolated directly, with no square: halfway between 300 and 100.
    EXPECT_DOUBLE_EQ(rarovar::contour::haat_toward(q, 270.0), 200.0);
}

TEST(AzimuthInterpolation, APatternTurnsClockwiseAsItIsRead) {
    // The main lobe at the boresight (0 degrees of the pattern), turned to
    // 90 degrees true; -270 and 450 - 360 are the same turn.
    const std::string text = "0,1\n90,0.5\n180,0.2\n270,0.5\n";
    for (const double turn : {90.0, -270.0}) {
        rarovar::contour::ContourRequest q;
        q.erp_kw = 10.0;
        // The last argument is added to each azimuth of the file, so the value for 0 ends up at
        // 90.
        q.pattern = rarovar::contour::parse_pattern_file(text, "p.csv", turn);
        const struct {
            double az, erp_kw;
        } cases[] = {{90.0, 10.0}, {180.0, 2.5}, {270.0, 0.4}, {0.0, 2.5}, {135.0, 10.0 * 0.75 * 0.75}};
        // A true azimuth reads the pattern 90 degrees earlier: 270 reads the 0.2 given for 180,
        // and 10 x 0.04 = 0.4 kW.
        for (const auto& c : cases) EXPECT_NEAR(rarovar::contour::erp_toward(q, c.az), c.erp_kw, 1e-12) << turn;
        // The row for 270 turns to 360 and is stored as 0, so the table stays sorted and within
        // one circle.
        EXPECT_EQ(q.pattern->azimuths(), (std::vector<double>{0.0, 90.0, 180.0, 270.0}));
    }
    // A turn that is not a multiple of the pattern's step, across 360.
    const AzimuthTable t = rarovar::contour::parse_pattern_file(text, "p.csv", 359.5);
    // 90 + 359.5 = 449.5, which is stored as 89.5; the row for 0 is now the last.
    EXPECT_EQ(t.azimuths(), (std::vector<double>{89.5, 179.5, 269.5, 359.5}));
    EXPECT_DOUBLE_EQ(t.at(359.5), 1.0);
    // North is half a degree past the main lobe, on a slope of 0.5 in 90 degrees.
    EXPECT_NEAR(t.at(0.0), 1.0 - 0.5 * 0.5 / 90.0, 1e-12);
}

TEST(InputFiles, CommentsBlankLinesCrLfAndSpacesAreAccepted) {
    const rarovar::contour::HaatFile f = rarovar::contour::parse_haat_file(
        "# radials\r\n\r\n azimuth_deg , haat_m \r\n0, 150.5\r\n180 ,-20\r\n", "h.csv");
    // Spaces round names and numbers are dropped, and so is the carriage return, which would
    // otherwise stick to the last field of each line.
    EXPECT_EQ(f.haat_m.values(), (std::vector<double>{150.5, -20.0}));
    // Without an ERP column the optional table stays empty, so it can be told apart from a file
    // that gives one.
    EXPECT_FALSE(f.erp_field);
}

TEST(InputFiles, AHaatInFeetByItsColumnOrByTheUnitOfAFileWithoutAHeader) {
    using rarovar::contour::parse_haat_file;
    using rarovar::inputs::HeightUnit;
    // One foot is 0.3048 m, so 100 and 1000 ft give these. Values are held in metres whichever
    // unit the file uses.
    const std::vector<double> metres = {30.48, 304.8};
    EXPECT_EQ(parse_haat_file("haat_ft,azimuth_deg\n100,0\n1000,90\n", "h.csv").haat_m.values(), metres);
    EXPECT_EQ(parse_haat_file("0,100\n90,1000\n", "h.csv", HeightUnit::FT).haat_m.values(), metres);
    // A header says the unit, whatever --ft says.
    EXPECT_EQ(parse_haat_file("azimuth_deg,haat_m\n0,100\n90,1000\n", "h.csv", HeightUnit::FT).haat_m.values(),
              (std::vector<double>{100, 1000}));
    try {
        // 40000 ft is 12192 m, beyond the limit of 12000 m.
        parse_haat_file("azimuth_deg,haat_ft\n0,100\n90,40000\n", "h.csv");
        ADD_FAILURE();
    } catch (const InputError& e) {
        // Value and limits are reported in the file's own unit: 12000 / 0.3048 rounds to 39370.1.
        EXPECT_EQ(e.reason(), "HAAT 40000 ft is outside -39370.1 to 39370.1 ft");
    }
}

TEST(InputFiles, FaultsNameTheLineAndTheReason) {
    struct Case {
        // Chooses the parser: true for the pattern file, false for the HAAT file.
        bool pattern;
        const char* text;
        int line;
        const char* reason;
    };
    // Without a header the columns go by position, so a short row is reported by the name of the
    // column it lacks. 360 is accepted as an azimuth but collides with 0. Heights of -1e308 and
    // 1e308 are finite, but their difference overflows a double, so the range check has to come
    // before interpolation.
    const Case cases[] = {
        {false, "0,100\n45\n", 2, "missing column 'haat_m'"},
        {false, "azimuth_deg,haat_m\n0,100\n45\n", 3, "missing column 'haat_m'"},
        {false, "azimuth_deg\n0\n", 1, "missing column 'haat_m'"},
        {false, "azimuth_deg,height\n", 1, "unknown column 'height'"},
        {false, "0,100,5,6\n", 1, "4 fields, at most 3 columns are known"},
        {false, "0,100\n90,100,5\n", 2, "3 fields, the rows before have 2"},
        {false, "0,100,5\n90,100\n", 2, "missing column 'erp_kw'"},
        {false, "0,100\n90,abc\n", 2, "'abc' is not a number in column 'haat_m'"},
        {false, "0,100\n90,\n", 2, "empty field in column 'haat_m'"},
        {false, "0,100\n90,nan\n", 2, "'nan' is not a number in column 'haat_m'"},
        {false, "0,100\n4o,100\n", 2, "'4o' is not a number in column 'azimuth_deg'"},
        {false, "0,100\n361,100\n", 2, "azimuth 361 is outside 0 to 360"},
        {false, "-1,100\n90,100\n", 1, "azimuth -1 is outside 0 to 360"},
        {false, "0,100\n# note\n90,100\n90,120\n", 4, "azimuth 90 repeats the one on line 3"},
        {false, "0,100\n360,100\n", 2, "azimuth 360 repeats the one on line 1"},
        {false, "0,100,1\n90,100,0\n", 2, "ERP 0 kW is not more than 0"},
        {false, "0,-1e308\n180,1e308\n", 1, "HAAT -1e+308 m is outside -12000 to 12000 m"},
        {false, "0,100\n180,12000.5\n", 2, "HAAT 12000.5 m is outside -12000 to 12000 m"},
        {false, "0,100,1\n90,100,1e300\n", 2, "ERP 1e+300 kW is outside 1e-09 to 1e+09 kW"},
        {false, "# only one\n0,100\n", 2, "1 row, at least 2 are needed"},
        {false, "", 0, "0 rows, at least 2 are needed"},
        {true, "0,1\n90,1.2\n", 2, "relative field 1.2 is outside 0 to 1"},
        {true, "0,1\n90,-0.1\n", 2, "relative field -0.1 is outside 0 to 1"},
        {true, "azimuth_deg,relative_field,relative_field\n", 1, "column 'relative_field' is named twice"},
    };
    for (const Case& c : cases) {
        // Each case has its own try block, so one text wrongly accepted is reported and the rest
        // still run.
        try {
            if (c.pattern) rarovar::contour::parse_pattern_file(c.text, "f.csv");
            else rarovar::contour::parse_haat_file(c.text, "f.csv");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InputError& e) {
            EXPECT_EQ(e.file(), "f.csv");
            // File, line and reason are checked apart, because callers can read them separately
            // from the message.
            EXPECT_EQ(e.line(), c.line) << c.text;
            EXPECT_EQ(e.reason(), c.reason) << c.text;
        }
    }
    // A file that cannot be opened raises a different type from a faulty one, as there is no line
    // to point to.
    try {
        rarovar::contour::read_haat_file("/nonexistent/haat.csv");
        ADD_FAILURE();
    } catch (const rarovar::inputs::FileError& e) {
        EXPECT_STREQ(e.what(), "/nonexistent/haat.csv: cannot be read: No such file or directory");
    }
}

TEST(Coordinates, DecimalAndDegreesMinutesSeconds) {
    struct Case {
        bool latitude;
        const char* text;
        // Empty where the text must be refused.
        std::optional<double> deg;
    };
    // S and W make the value negative, in either case of letter. Minutes and seconds must stay
    // below 60, a sign cannot go with a hemisphere letter, and the limit applies to the whole
    // angle: 90N passes but 90-00-01N does not.
    const Case cases[] = {
        {true, "40.7484", 40.7484},
        {true, "-33.5", -33.5},
        {true, "40-44-54.4N", 40.0 + 44.0 / 60.0 + 54.4 / 3600.0},
        {true, "33-52-10s", -(33.0 + 52.0 / 60.0 + 10.0 / 3600.0)},
        {true, "40-44.5N", 40.0 + 44.5 / 60.0},
        {true, "40.5N", 40.5},
        {true, "90N", 90.0},
        {false, "73-59-08.4W", -(73.0 + 59.0 / 60.0 + 8.4 / 3600.0)},
        {false, "179-59-59.9E", 179.0 + 59.0 / 60.0 + 59.9 / 3600.0},
        {false, "-180", -180.0},
        {true, "40-44-54.4E", std::nullopt},  // a longitude's hemisphere
        {true, "40-60-00N", std::nullopt},
        {true, "40-44-60N", std::nullopt},
        {true, "40.5-44N", std::nullopt},  // only the last part has a fraction
        {true, "-40-44N", std::nullopt},
        {true, "40-44-54-1N", std::nullopt},
        {true, "91", std::nullopt},
        {true, "90-00-01N", std::nullopt},
        {false, "180.5", std::nullopt},
        {true, "inf", std::nullopt},
        {true, "", std::nullopt},
        {true, "N", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> v =
            c.latitude ? rarovar::contour::parse_latitude(c.text) : rarovar::contour::parse_longitude(c.text);
        // Both must agree on whether there is a value before either is dereferenced below.
        ASSERT_EQ(v.has_value(), c.deg.has_value()) << c.text;
        if (v) {
            EXPECT_NEAR(*v, *c.deg, 1e-12) << c.text;
        }
    }
}

TEST(Radials, EvenAndSteppedAzimuths) {
    EXPECT_EQ(rarovar::terrain::radial_azimuths(8), (std::vector<double>{0, 45, 90, 135, 180, 225, 270, 315}));
    // 100 does not divide 360, so the last gap, from 300 back to 0, is only 60 degrees.
    EXPECT_EQ(rarovar::contour::stepped_azimuths(100.0), (std::vector<double>{0, 100, 200, 300}));
    const std::vector<double> tenth = rarovar::contour::stepped_azimuths(0.1);
    ASSERT_EQ(tenth.size(), 3600u);
    // A tenth has no exact binary form, so the last azimuth is compared with a tolerance.
    EXPECT_NEAR(tenth.back(), 359.9, 1e-9);
    // Steps whose last multiple falls a rounding short of 360 (9375 x
    // 0.0384 is 359.99999999999994): that azimuth is 0 again, not a radial.
    for (const auto& [step, n] : {std::pair{0.0384, 9375u}, std::pair{360.0 / 39, 39u}, std::pair{0.0192, 18750u}}) {
        const std::vector<double> az = rarovar::contour::stepped_azimuths(step);
        EXPECT_EQ(az.size(), n) << step;
        // The last azimuth should fall about one step short of 360. Anything within half a step
        // would be the radial at 0 over again.
        EXPECT_LT(az.back(), 360.0 - step / 2) << step;
    }
}

}  // namespace

namespace {

TEST(InputFiles, AnMsiPatternIsTheCsvPatternItStandsFor) {
    // Relative field 1 toward 0 degrees falling to 0.5 at 180: the MSI
    // file gives the loss 20 log10(1 / field) on every degree.
    std::string csv = "azimuth_deg,relative_field\n", msi = "NAME test\nGAIN 0 dBd\nHORIZONTAL 360\n";
    for (int a = 0; a < 360; ++a) {
        // Symmetrical about 0: both 90 and 270 give 0.75.
        const double f = 1.0 - 0.5 * (a <= 180 ? a : 360 - a) / 180.0;
        char line[64];
        // Seventeen significant digits let a double survive the trip through text, which the
        // tolerance of 1e-12 below depends on.
        std::snprintf(line, sizeof line, "%d,%.17g\n", a, f);
        csv += line;
        // The loss is positive, about 6.02 dB at 180 where the field is 0.5. At 0 degrees it is a
        // negative zero, printed as -0, which the reader has to accept.
        std::snprintf(line, sizeof line, "%d %.17g\n", a, -20.0 * std::log10(f));
        msi += line;
    }
    // The vertical cut gives other losses for 0 and 90 degrees, and they must not reach the
    // horizontal table.
    msi += "VERTICAL 2\n0 0\n90 20\n";
    rarovar::contour::ContourRequest from_csv, from_msi;
    from_csv.erp_kw = from_msi.erp_kw = 10.0;
    from_csv.pattern = rarovar::contour::parse_pattern_file(csv, "p.csv");
    from_msi.pattern = rarovar::contour::parse_pattern_file(msi, "p.pat");
    // Azimuths such as 45.5 fall between whole degrees. They agree only if losses become fields
    // before interpolation, since a straight line in decibels gives another value.
    for (double az : {0.0, 45.5, 90.0, 180.0, 271.25, 359.9})
        EXPECT_NEAR(rarovar::contour::erp_toward(from_msi, az), rarovar::contour::erp_toward(from_csv, az), 1e-12)
            << az;
    EXPECT_DOUBLE_EQ(rarovar::contour::erp_toward(from_msi, 180.0), 2.5);
    // Turned, the MSI form is the CSV form turned.
    from_csv.pattern = rarovar::contour::parse_pattern_file(csv, "p.csv", 30.0);
    from_msi.pattern = rarovar::contour::parse_pattern_file(msi, "p.pat", 30.0);
    for (double az : {0.0, 30.0, 210.0, 301.5})
        EXPECT_NEAR(rarovar::contour::erp_toward(from_msi, az), rarovar::contour::erp_toward(from_csv, az), 1e-12)
            << az;
    // The minimum at 180 moves to 210 with the turn of 30 degrees: 10 x 0.5 x 0.5 = 2.5.
    EXPECT_DOUBLE_EQ(rarovar::contour::erp_toward(from_msi, 210.0), 2.5);
}

}  // namespace
