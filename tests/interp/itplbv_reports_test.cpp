// A rejected grid or point count: the reports on the screen, in order,
// and the results left as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/itplbv.h"
#include "terminal/screen.h"

using namespace rarovar;

namespace {

// Reads one row cell by cell and cuts the trailing blanks. On an all-blank row find_last_not_of
// gives npos, and npos + 1 wraps to 0, so the row comes back as "" and compares equal to an empty
// expected line.
std::string screen_row(int row) {
    std::string s;
    for (int16_t c = 0; c < SCREEN_COLS; ++c) s += static_cast<char>(screen_cell(c, static_cast<int16_t>(row)).ch);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// LX, LY and N go to the call as given, apart from the sizes of X and Y, so a case can pass a
// count its vectors do not match. The entries of lines are the screen rows from row 0 down, blank
// ones included.
struct Case {
    const char* name;
    int16_t LX, LY, N;
    std::vector<float> X, Y;
    std::vector<std::string> lines;
};

const std::vector<float> X4 = {0.0f, 1.0f, 2.0f, 4.0f};
const std::vector<float> Y3 = {0.0f, 1.0f, 3.0f};
const std::string ERROR_LINE = "ERROR DETECTEDIN ROUTINE    ITPLBV";

TEST(ItplbvReports, RejectedArgumentsAreReportedInOrder) {
    // A rejected count gives five rows; a rejected grid line gives six, the extra one naming the
    // later line of the offending pair, counted from 1. For X = 0, 1, 1, 2 that is IX = 3. Values
    // print as a fraction and a power of ten: -0.0025 is -.250E  -2.
    const Case cases[] = {
        {"LX = 1",
         1,
         13,
         1,
         X4,
         Y3,
         {"", "      LX = 1 OR LESS.", "", "  LX =     1          LY =    13          N =      1", ERROR_LINE}},
        {"LX and LY both 1: only LX is reported",
         1,
         1,
         1,
         X4,
         Y3,
         {"", "      LX = 1 OR LESS.", "", "  LX =     1          LY =     1          N =      1", ERROR_LINE}},
        {"LY = 0",
         4,
         0,
         5,
         X4,
         Y3,
         {"", "      LY = 1 OR LESS.", "", "  LX =     4          LY =     0          N =      5", ERROR_LINE}},
        {"N = 0",
         4,
         3,
         0,
         X4,
         Y3,
         {"", "      N = 0 OR LESS.", "", "  LX =     4          LY =     3          N =      0", ERROR_LINE}},
        {"N = -3",
         4,
         3,
         -3,
         X4,
         Y3,
         {"", "      N = 0 OR LESS.", "", "  LX =     4          LY =     3          N =     -3", ERROR_LINE}},
        {"identical X values",
         4,
         3,
         1,
         {0.0f, 1.0f, 1.0f, 2.0f},
         Y3,
         {"", "      IDENTICAL X VALUES.", "", "  IX =     3          X(IX) =   .100E   1",
          "  LX =     4          LY =     3          N =      1", ERROR_LINE}},
        {"X out of sequence, and Y too: only X is reported",
         4,
         3,
         1,
         {0.0f, 1.5f, 1.0f, 2.0f},
         {0.0f, -1.0f, 3.0f},
         {"", "      X VALUES OUT OF SEQUENCE.", "", "  IX =     3          X(IX) =   .100E   1",
          "  LX =     4          LY =     3          N =      1", ERROR_LINE}},
        {"identical Y values at the end",
         4,
         3,
         2,
         X4,
         {0.0f, 3.0f, 3.0f},
         {"", "      IDENTICAL Y VALUES.", "", "  IY =     3          Y(IY) =   .300E   1",
          "  LX =     4          LY =     3          N =      2", ERROR_LINE}},
        {"Y out of sequence",
         4,
         3,
         1,
         X4,
         {0.0f, 1.0f, -0.0025f},
         {"", "      Y VALUES OUT OF SEQUENCE.", "", "  IY =     3          Y(IY) =  -.250E  -2",
          "  LX =     4          LY =     3          N =      1", ERROR_LINE}},
    };
    const std::vector<float> Z(12, 1.0f);
    // Two points are enough although one case passes N = 5: its LY = 0 has to be rejected before
    // any point is read.
    const std::vector<float> U = {0.5f, 1.5f}, V = {0.5f, 0.5f};
    for (const Case& c : cases) {
        // The screen and cursor outlast a case, so both are reset to make each report start at row
        // 0.
        clear_screen();
        set_cursor(0, 0);
        // Marker values, set afresh for each case, show any write to the results.
        std::vector<float> W = {-7.0f, -8.0f};
        ITPLBV(1, c.LX, c.LY, c.X.data(), c.Y.data(), Z.data(), c.N, U.data(), V.data(), W.data());
        for (size_t row = 0; row < c.lines.size(); ++row) {
            EXPECT_EQ(screen_row(static_cast<int>(row)), c.lines[row]) << c.name << ", row " << row;
        }
        // Blank rows below the report prove that no second fault was reported, as when LX and LY
        // are both 1.
        for (int row = static_cast<int>(c.lines.size()); row < SCREEN_ROWS; ++row) {
            EXPECT_EQ(screen_row(row), "") << c.name << ", row " << row;
        }
        EXPECT_EQ(cursor_column(), 0) << c.name;
        EXPECT_EQ(cursor_row(), static_cast<int16_t>(c.lines.size())) << c.name;
        EXPECT_EQ(W, (std::vector<float>{-7.0f, -8.0f})) << c.name;
    }
}

// Two lines each way is the smallest grid accepted. The point is the centre of the single cell,
// where the surface gives the mean of the corners, (1 + 2 + 3 + 4) / 4 = 2.5.
TEST(ItplbvReports, TwoLinesEachWayAreAccepted) {
    clear_screen();
    set_cursor(0, 0);
    const std::vector<float> X = {1.0f, 2.0f}, Y = {5.0f, 6.0f}, Z = {1.0f, 2.0f, 3.0f, 4.0f};
    const float U = 1.5f, V = 5.5f;
    float W = 0.0f;
    ITPLBV(1, 2, 2, X.data(), Y.data(), Z.data(), 1, &U, &V, &W);
    EXPECT_FLOAT_EQ(W, 2.5f);
    for (int row = 0; row < SCREEN_ROWS; ++row) EXPECT_EQ(screen_row(row), "");
}

}  // namespace
