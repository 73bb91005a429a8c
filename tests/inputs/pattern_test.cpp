// Pattern files in both forms, told apart by their content, and the
// azimuth checks of every table, linear in the rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "inputs/pattern.h"
#include "inputs/table.h"

namespace {

using rarovar::inputs::InputError;
using rarovar::inputs::read_pattern;

// An MSI file whose horizontal loss is `loss(azimuth)` dB and whose
// vertical loss is 0 at the horizon and 1 dB elsewhere.
std::string msi_file(double (*loss)(int), const char* line_end = "\n") {
    std::string t = "NAME Test antenna" + std::string(line_end) + "MAKE Nobody" + line_end + "FREQUENCY 98.1" +
                    line_end + "GAIN 7.5 dBd" + line_end + "TILT MECHANICAL" + line_end + "HORIZONTAL 360" + line_end;
    for (int a = 0; a < 360; ++a) t += std::to_string(a) + "\t" + std::to_string(loss(a)) + line_end;
    t += "VERTICAL 360" + std::string(line_end);
    for (int a = 0; a < 360; ++a) t += std::to_string(a) + " " + (a == 0 ? "0" : "1.0") + line_end;
    return t;
}

double cardioid(int a) { return a <= 180 ? a / 30.0 : (360 - a) / 30.0; }  // 0 dB at 0, 6 dB at 180

TEST(Pattern, MsiFormRelativeFieldFromTheLoss) {
    for (const char* line_end : {"\n", "\r\n"}) {
        const rarovar::inputs::Pattern p = read_pattern(msi_file(cardioid, line_end), "ant.msi");
        EXPECT_TRUE(p.msi);
        EXPECT_EQ(p.name, "Test antenna");
        EXPECT_EQ(p.frequency_mhz, 98.1);
        EXPECT_EQ(p.gain, 7.5);
        ASSERT_EQ(p.azimuth_deg.size(), 360u);
        ASSERT_EQ(p.vertical_angle_deg.size(), 360u);
        for (int a = 0; a < 360; ++a) {
            EXPECT_EQ(p.azimuth_deg[size_t(a)], a);
            // to_string writes six decimals, which the loss keeps exactly
            // enough for 1e-12 in the field.
            EXPECT_NEAR(p.relative_field[size_t(a)], std::pow(10.0, -cardioid(a) / 20.0), 1e-7) << a;
        }
        EXPECT_DOUBLE_EQ(p.relative_field[180], std::pow(10.0, -6.0 / 20.0));
        EXPECT_DOUBLE_EQ(p.vertical_relative_field[1], std::pow(10.0, -1.0 / 20.0));
    }
    // The CSV form is told apart by its content, not its name.
    const rarovar::inputs::Pattern csv = read_pattern("azimuth_deg,relative_field\n0,1\n180,0.5\n", "ant.msi");
    EXPECT_FALSE(csv.msi);
    EXPECT_EQ(csv.relative_field, (std::vector<double>{1.0, 0.5}));
}

TEST(Pattern, AMalformedMsiFileNamesTheLine) {
    const std::string good = msi_file(cardioid);
    // Line 7 is the first horizontal row; 366 the last; 367 VERTICAL.
    auto with_line = [&](int number, const std::string& replacement) {
        std::string t;
        size_t start = 0;
        for (int n = 1; start < good.size(); ++n) {
            const size_t end = good.find('\n', start);
            t += n == number ? replacement : good.substr(start, end - start);
            t += '\n';
            start = end + 1;
        }
        return t;
    };
    const struct {
        std::string text;
        int line;
        const char* reason;
    } cases[] = {
        {with_line(7, "0 x"), 7, "loss: not a finite number: 'x'"},
        {with_line(8, "1"), 8, "HORIZONTAL row 2 of 360: '1' is not an angle and a loss in dB"},
        {with_line(9, "2 -3"), 9, "loss -3 dB is below 0 (the losses are below the maximum)"},
        {with_line(10, "1 0"), 10, "azimuth 1 repeats the one on line 8"},
        {with_line(6, "HORIZONTAL"), 6, "HORIZONTAL needs the number of rows that follow"},
        {with_line(6, "HORIZONTAL 1"), 6, "HORIZONTAL 1: the rows must be 2 to 36000"},
        {with_line(3, "FREQUENCY ninety"), 3, "FREQUENCY: not a finite number: 'ninety'"},
        {with_line(4, "7.5 dBd"), 4, "'7.5 dBd' is not a keyword line"},
        {good.substr(0, good.find("100\t")), 106, "HORIZONTAL 360 (line 6): 100 rows, then the end of the file"},
        {"NAME x\nGAIN 3\n", 0, "no HORIZONTAL section"},
        {good + "HORIZONTAL 2\n0 0\n1 0\n", 728, "HORIZONTAL is given twice"},
    };
    for (const auto& c : cases) {
        try {
            read_pattern(c.text, "ant.msi");
            ADD_FAILURE() << "accepted: " << c.reason;
        } catch (const InputError& e) {
            EXPECT_EQ(e.file(), "ant.msi");
            EXPECT_EQ(e.line(), c.line) << c.reason;
            EXPECT_EQ(e.reason(), c.reason);
        }
    }
}

TEST(Table, ByteOrderMarkQuotesAndTheFirstRepeat) {
    // The batch reader's CSV: a mark, quoted cells, blanks round a value.
    const rarovar::inputs::Table t = rarovar::inputs::read_table(
        "\xEF\xBB\xBF"
        "azimuth_deg,\"haat_m\"\r\n\"0\", 150.5\r\n\"180\",-20\r\n",
        "h.csv", {"azimuth_deg", "haat_m"}, {});
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[1].value, (std::vector<double>{180.0, -20.0}));
    EXPECT_EQ(t.rows[1].line, 3);

    // Many rows: the earliest row that repeats one before it is named.
    std::string rows;
    for (int i = 0; i < 200000; ++i) rows += std::to_string(i % 100000 * 0.0036) + ",1\n";
    try {
        rarovar::inputs::check_azimuths(rarovar::inputs::read_table(rows, "h.csv", {"azimuth_deg", "haat_m"}, {}),
                                        "h.csv");
        ADD_FAILURE();
    } catch (const InputError& e) {
        EXPECT_EQ(e.line(), 100001);
        EXPECT_EQ(e.reason(), "azimuth 0 repeats the one on line 1");
    }
    // What was read is shown whole, NUL and stray bytes escaped.
    const struct {
        std::string text, reason;
    } faults[] = {
        {"0,1\n1,1e-400\n", "'1e-400' is out of range in column 'haat_m'"},
        {std::string("0,1\n1,1\0x\n", 10), "'1\\0x' is not a number in column 'haat_m'"},
        {"0,1\n1,\xEF\xBB\xBF"
         "5\n",
         "'\\xEF\\xBB\\xBF5' is not a number in column 'haat_m'"},
        {"0,1\n+-1,5\n", "'+-1' is not a number in column 'azimuth_deg'"},
    };
    for (const auto& f : faults) {
        try {
            rarovar::inputs::read_table(f.text, "h.csv", {"azimuth_deg", "haat_m"}, {});
            ADD_FAILURE() << f.reason;
        } catch (const InputError& e) {
            EXPECT_EQ(e.reason(), f.reason);
            EXPECT_EQ(std::string(e.what()), "h.csv:2: " + f.reason);
        }
    }
}

}  // namespace
