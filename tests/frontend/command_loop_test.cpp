// The command loop driven by typed lines: dispatch, each command's prompt,
// acceptance, refusal and cancel, and what the state holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/form.h"
#include "program_run.h"
#include "terminal/headless.h"

using namespace rarovar;

namespace {

using Prompts = std::vector<std::string>;

// The expected prompts carry no trailing blank because prompts() returns row 23 trimmed. The blank
// that stands before the cursor on screen is not part of the comparison.
const std::string CURVE_P = "Enter QAV CURVE <1> F50:50 <2> F50:10 :";
const std::string FIND_P = "Enter FIND <1> FIELD at DISTANCE <2> DISTANCE to a FIELD:";
const std::string CHAN_P = "Enter CHANNEL <200-300> <6-13> <14-83>:";
const std::string HAAT_P = "Enter HAAT <M> <30-1600>:";
const std::string POWER_P = "Enter POWER <KW> <0.010-100.0>:";
const std::string DIST_P = "Enter DISTANCE <KM> :";
const std::string FIELD_P = "Enter FIELD <DBU>   :";

using CommandLoop = ProgramRun;

TEST_F(CommandLoop, QuitEndsAtOnceOnQOrQAsFirstCharacter) {
    for (const char* line : {"Q", "q", "QUIT", "q1"}) {
        SCOPED_TRACE(line);
        // The lines after the quit line are bait. If the loop read on, "5" and "10" would set the
        // power to 10 kW and add more prompts to the list.
        EXPECT_TRUE(run(std::string(line) + "\n5\n10\n"));
        EXPECT_EQ(prompts(), Prompts{MENU});
        expect_starting_parameters();
    }
}

TEST_F(CommandLoop, UnlistedAnswersRecomputeAndShowTheMenuAgain) {
    // Seven lines are read, each at the menu, so seven menus are expected. " Q" does not quit,
    // because its first character is a blank; only the last line ends the run.
    ASSERT_TRUE(run("\n \n7\nS\n0\n Q\nQ\n"));
    EXPECT_EQ(prompts(), Prompts(7, MENU));
    expect_starting_parameters();
}

TEST_F(CommandLoop, OnlyTheFirstCharacterOfTheMenuLineCounts) {
    // "1Q" opens the curve prompt and the empty line cancels it. "12" opens it again and "2" is
    // accepted, which is stored as CURVE 1, since the stored value is one less than the typed one.
    ASSERT_TRUE(run("1Q\n\n12\n2\nQ\n"));
    EXPECT_EQ(prompts(), (Prompts{MENU, CURVE_P, MENU, CURVE_P, MENU}));
    EXPECT_EQ(program_state().CURVE, 1);
}

struct CommandCase {
    const char* script;  // ends at the menu with Q
    // One entry for each line of the script, in reading order, the final Q included.
    Prompts prompts;
};

// Prints the script with its newlines escaped, so a failing case is named on a single line.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.script); }

// ProgramRun already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class CommandPrompts : public ProgramRun, public ::testing::WithParamInterface<CommandCase> {};

// Refusals write the same prompt again with nothing else; an empty line
// cancels back to the menu.
TEST_P(CommandPrompts, RepromptsOnRefusalAndCancelsOnEmptyLine) {
    ASSERT_TRUE(run(GetParam().script));
    EXPECT_EQ(prompts(), GetParam().prompts);
    expect_starting_parameters();
}

// In the channel case, 1.9 and 300.5 lie outside the overall range 2 to 300, while 100, 84 and
// 199.9 pass it but fall in no band. Six refusals after the first prompt make seven CHAN_P. For
// HAAT, a line of blanks is refused like any malformed number; only a truly empty line cancels.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, CommandPrompts,
    ::testing::Values(CommandCase{"1\n 1\n3\nx\n\nQ\n", {MENU, CURVE_P, CURVE_P, CURVE_P, CURVE_P, MENU}},
                      CommandCase{"2\n 2\n0\n\nQ\n", {MENU, FIND_P, FIND_P, FIND_P, MENU}},
                      CommandCase{"3\n100\n84\n199.9\n1.9\n300.5\nabc\n\nQ\n",
                                  {MENU, CHAN_P, CHAN_P, CHAN_P, CHAN_P, CHAN_P, CHAN_P, CHAN_P, MENU}},
                      CommandCase{"4\n29.99\n1601\n   \n\nQ\n", {MENU, HAAT_P, HAAT_P, HAAT_P, HAAT_P, MENU}},
                      CommandCase{"5\n0.009\n100.5\n\nQ\n", {MENU, POWER_P, POWER_P, POWER_P, MENU}},
                      CommandCase{"6\n-1\n500.5\n\nQ\n", {MENU, DIST_P, DIST_P, DIST_P, MENU}}));

TEST_F(CommandLoop, AcceptedAnswersChangeTheirParameter) {
    // 1600 and 0.01 are the upper HAAT and lower power limits, so this also shows that the limits
    // themselves are accepted.
    ASSERT_TRUE(run("1\n2\n4\n1600\n5\n0.01\n6\n40\nQ\n"));
    const ProgramState& s = program_state();
    EXPECT_EQ(s.CURVE, 1);
    EXPECT_FLOAT_EQ(s.HAAT, 1600.0f);
    EXPECT_FLOAT_EQ(s.ERP, 0.01f);
    EXPECT_FLOAT_EQ(s.DISTANCE, 40.0f);
    EXPECT_EQ(prompts(), (Prompts{MENU, CURVE_P, MENU, HAAT_P, MENU, POWER_P, MENU, DIST_P, MENU}));
}

struct ChannelCase {
    const char* entries;  // lines typed at the CHAN prompt, the last accepted or empty
    int16_t channel;
};

void PrintTo(const ChannelCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.entries); }

class ChannelBands : public ProgramRun, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ChannelBands, TruncatedEntryMustFallInABand) {
    // Entries that end in a refusal need an extra empty line to cancel; otherwise the closing Q
    // would be read as another channel answer.
    ASSERT_TRUE(run(std::string("3\n") + GetParam().entries + "Q\n"));
    EXPECT_EQ(program_state().CHANNEL, GetParam().channel);
}

INSTANTIATE_TEST_SUITE_P(Entries, ChannelBands,
                         ::testing::Values(ChannelCase{"83.9\n", 83}, ChannelCase{"2\n", 2}, ChannelCase{"2.5\n", 2},
                                           ChannelCase{"300\n", 300}, ChannelCase{"200\n", 200},
                                           ChannelCase{"14\n", 14}, ChannelCase{"199.5\n\n", 265},
                                           ChannelCase{"84\n\n", 265}, ChannelCase{"100\n\n", 265},
                                           ChannelCase{"84\n199.9\n7\n", 7}));

TEST_F(CommandLoop, ChannelItemShowsTheNewChannelEndingInColumn78) {
    ASSERT_TRUE(run("3\n83\nQ\n"));
    // The number is right-aligned, so a two-digit channel fills columns 77 and 78, with column 79
    // left blank.
    EXPECT_EQ(row_text(4, 64, 79), "for CHANNEL  83 ");
}

// FIND clears the sought quantity on every accepted answer, before the
// next computation; an empty answer clears nothing.
TEST_F(CommandLoop, FindClearsTheSoughtQuantity) {
    // One line for each command_find() call below. The test calls the steps itself instead of
    // using run(), because the cleared value can only be seen before the next recompute() fills it
    // again.
    HeadlessBackend keyboard("2\n2\n1\n\n");
    set_backend(&keyboard);
    start_up();
    recompute();
    const float field = program_state().FIELD;
    // With a field of zero, the later check that FIELD is kept could not tell a kept value from a
    // cleared one.
    ASSERT_NE(field, 0.0f);

    command_find();  // 2 from mode 1
    EXPECT_EQ(program_state().SWITCH, 2);
    EXPECT_FLOAT_EQ(program_state().DISTANCE, 0.0f);
    EXPECT_FLOAT_EQ(program_state().FIELD, field);

    recompute();
    const float distance = program_state().DISTANCE;
    ASSERT_GT(distance, 0.0f);
    // Choosing the current mode again still clears the distance, so clearing does not depend on a
    // change of SWITCH.
    command_find();  // 2 again, while already in mode 2
    EXPECT_FLOAT_EQ(program_state().DISTANCE, 0.0f);

    recompute();
    command_find();  // 1
    EXPECT_EQ(program_state().SWITCH, 1);
    EXPECT_FLOAT_EQ(program_state().FIELD, 0.0f);
    EXPECT_FLOAT_EQ(program_state().DISTANCE, distance);

    recompute();
    // A copy, so that the values from before the command remain for comparison.
    const ProgramState before = program_state();
    command_find();  // empty line
    EXPECT_EQ(program_state().SWITCH, before.SWITCH);
    EXPECT_FLOAT_EQ(program_state().FIELD, before.FIELD);
    EXPECT_FLOAT_EQ(program_state().DISTANCE, before.DISTANCE);
}

// Switching modes keeps the last answer as the next question: the field
// found at 28 km gives back a distance near 28 km.
TEST_F(CommandLoop, SwitchingModesKeepsTheLastAnswer) {
    ASSERT_TRUE(run("2\n2\nQ\n"));
    EXPECT_EQ(program_state().SWITCH, 2);
    EXPECT_NEAR(program_state().DISTANCE, 28.0f, 0.5f);
    // Both wordings of this item are 43 characters wide, so neither leaves remains of the other.
    EXPECT_EQ(row_text(4, 21, 63), "to FIND the DISTANCE (km) to a FIELD (dbu) ");
    EXPECT_EQ(prompts(), (Prompts{MENU, FIND_P, MENU}));
}

TEST_F(CommandLoop, DistFldAsksForTheFieldInDistanceMode) {
    // Key 6 asks for whichever quantity is the given one, here the field. 1000.5 is over the limit
    // of 1000 and brings the prompt back; 60 is accepted.
    ASSERT_TRUE(run("2\n2\n6\n1000.5\n60\nQ\n"));
    EXPECT_EQ(prompts(), (Prompts{MENU, FIND_P, MENU, FIELD_P, FIELD_P, MENU}));
    EXPECT_FLOAT_EQ(program_state().FIELD, 60.0f);
    EXPECT_EQ(row_text(7, 39, 58), " FIELD<DBU> =  60.00");
}

struct StatusCase {
    const char* script;
    int16_t IERR;
    const char* text;  // row 20 without trailing blanks
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.script); }

class StatusThroughTheProgram : public ProgramRun, public ::testing::WithParamInterface<StatusCase> {};

// Every code the engine can return for parameters the commands accept.
TEST_P(StatusThroughTheProgram, StatusLineTextAndColour) {
    ASSERT_TRUE(run(GetParam().script));
    EXPECT_EQ(program_state().IERR, GetParam().IERR);
    EXPECT_EQ(row_trimmed(20), GetParam().text);
    const int16_t colour = GetParam().IERR == 0 ? ATTR_BODY : ATTR_ALERT;
    for (int c = 0; c < 80; ++c) ASSERT_EQ(screen_cell(c, 20).attr, colour) << "column " << c;
}

// Codes 3 to 8 are absent because the prompts refuse the channels, curves, powers and heights that
// cause them. Distance 0 passes its prompt, whose range starts at 0, and is rejected only by the
// engine, as code 9.
INSTANTIATE_TEST_SUITE_P(
    Codes, StatusThroughTheProgram,
    ::testing::Values(StatusCase{"Q\n", 0, ""},
                      StatusCase{"6\n1\nQ\n", 1, "** FREE SPACE EQUATION USED TO FIND REQUESTED ARGUMENT. **"},
                      StatusCase{"2\n2\n6\n200\nQ\n", 1, "** FREE SPACE EQUATION USED TO FIND REQUESTED ARGUMENT. **"},
                      StatusCase{"6\n500\nQ\n", 2, "** DISTANCE EXCEEDS GREATEST VALUE ON CURVES. **"},
                      StatusCase{"5\n100\n4\n1600\n2\n2\n6\n0\nQ\n", 2,
                                 "** DISTANCE EXCEEDS GREATEST VALUE ON CURVES. **"},
                      StatusCase{"6\n0\nQ\n", 9, "** INVALID \"DISTANCE\" VALUE FOR SWITCH = 1. **"},
                      // The whole row is repainted: an alert followed by code 0 leaves a quiet bar.
                      StatusCase{"6\n0\n6\n500\n6\n28\nQ\n", 0, ""}));

TEST_F(CommandLoop, ResultsOfAnAlertAreShownAsTheyAre) {
    ASSERT_TRUE(run("6\n1\nQ\n"));
    // Free space gives about 106.92 dBu for 1 kW at 1 km; 6 kW adds 10 log 6, or 7.78, which makes
    // 114.70.
    EXPECT_EQ(row_text(7, 39, 58), " FIELD<DBU> = 114.70");
    ASSERT_TRUE(run("6\n0\nQ\n"));
    EXPECT_EQ(row_text(7, 60, 78), "  DIST<KM> =    .00");
}

TEST_F(CommandLoop, EndOfInputEndsThroughTheRuntimeReport) {
    // The input runs out at the power prompt, before any answer, so ERP must still hold its
    // starting 6 kW.
    EXPECT_FALSE(run("5\n"));
    EXPECT_TRUE(screen_shows(">>>morvane runtime error: ENDFILE ON UNIT"));
    EXPECT_FLOAT_EQ(program_state().ERP, 6.0f);
}

}  // namespace
