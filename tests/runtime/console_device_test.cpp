// The runtime on its own, as a library user has it: what it writes goes to
// the console device that is set, the ways out leave that device once and
// then end, and with no device set nothing is written anywhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/checked_math.h"
#include "runtime/console_device.h"
#include "runtime/format.h"
#include "runtime/report.h"

using namespace rarovar;

namespace {

// Characters and the leave marker go into one string, so a test sees not only what was written but
// also whether the device was left before or after it.
class RecordingDevice final : public ConsoleDevice {
public:
    void teletype(int16_t character) override { text += static_cast<char>(character); }
    void leave() override { text += "<leave>"; }
    std::string text;
};

class ConsoleDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_exit_hook([] { throw ProgramExit{}; });
    }
    // The devices are locals of the test bodies and are gone by now, so the runtime must not keep
    // a pointer to one.
    void TearDown() override {
        set_exit_hook(nullptr);
        set_console_device(nullptr);
    }
};

TEST_F(ConsoleDeviceTest, FormattedWritesAndReportsGoToTheDevice) {
    RecordingDevice device;
    set_console_device(&device);
    write_formatted("(1X,'AB',I3)", {int16_t(7)});
    // The blank of 1X is used up as carriage control, I3 sets 7 at the right of three columns, and
    // the closing parenthesis ends the line.
    EXPECT_EQ(device.text, "AB  7\r\n");

    device.text.clear();
    checked_div(1.0f, 0.0f, 0x0102);
    EXPECT_NE(device.text.find("**** ARITHMETIC ERROR DETECTED, INFORMATION FOLLOWS. ****\r\n"), std::string::npos);
    EXPECT_EQ(device.text.find("<leave>"), std::string::npos) << "computation goes on";
}

TEST_F(ConsoleDeviceTest, EveryWayOutLeavesTheDeviceOnceThenEnds) {
    RecordingDevice device;
    set_console_device(&device);
    EXPECT_THROW(stop_program(), ProgramExit);
    // The whole string is compared, so a second leave or any other output would fail.
    EXPECT_EQ(device.text, "<leave>");

    device.text.clear();
    EXPECT_THROW(runtime_error_stop(205, 0x0401, 1), ProgramExit);
    // The marker directly follows the last report line, so the device is left only once the report
    // is complete.
    const std::string ending = "**** END RUNTIME ERROR INFORMATION.                  ****\r\n<leave>";
    // A shorter text would make the unsigned subtraction below wrap, so the test stops here
    // instead.
    ASSERT_GE(device.text.size(), ending.size());
    EXPECT_EQ(device.text.substr(device.text.size() - ending.size()), ending);
}

TEST_F(ConsoleDeviceTest, WithNoDeviceNothingIsWrittenAndTheWaysOutStillEnd) {
    set_console_device(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    write_formatted("(1X,'AB',I3)", {int16_t(7)});
    arithmetic_error_report("floating point overflow.", 0x0103);
    EXPECT_THROW(runtime_error_stop(106, 0x0201, 0), ProgramExit);
    // Both standard streams were captured from before the first write, so a fallback to either
    // would show here.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
