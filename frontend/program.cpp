// The parameter state and the command loop.
#include "frontend/program.h"

#include <string_view>

#include "engine/delkor.h"
#include "engine/limits.h"
#include "frontend/form.h"
#include "frontend/getnum.h"
#include "runtime/charvalue.h"
#include "runtime/checked_math.h"
#include "runtime/format.h"
#include "runtime/report.h"
#include "terminal/line_input.h"

namespace rarovar {

namespace {

ProgramState S;

// The single-key answer: the first character of the line, or nothing.
CharValue answer(1);

// An exact comparison: an empty answer equals no key.
bool answer_is(char key) { return answer.length() == 1 && answer.at(1) == key; }

void read_key() { read_formatted("(1A1)", answer); }

constexpr float CHAN_LOW = rarovar::TV_CHANNEL_FIRST, CHAN_HIGH = rarovar::FM_CHANNEL_LAST;
constexpr float HAAT_LOW = rarovar::HAAT_M_MIN, HAAT_HIGH = rarovar::HAAT_M_MAX;
constexpr float ERP_LOW = rarovar::FORM_ERP_KW_MIN, ERP_HIGH = rarovar::FORM_ERP_KW_MAX;
constexpr float DIST_LOW = 0.0f, DIST_HIGH = float(rarovar::DISTANCE_KM_MAX);
constexpr float FIELD_LOW = rarovar::FORM_FIELD_DBU_MIN, FIELD_HIGH = rarovar::FORM_FIELD_DBU_MAX;

constexpr uint16_t LOC_CHANNEL_TRUNCATION = 0x0101;

bool channel_in_bands(int16_t channel) { return rarovar::valid_channel(channel); }

}  // namespace

const ProgramState& program_state() { return S; }

void start_up() {
    paint_frame();
    S.CURVE = 0;
    draw_curve_item(S.CURVE);
    S.SWITCH = 1;
    draw_mode_item(S.SWITCH);
    S.ERP = 6.0f;
    draw_power_item(S.ERP);
    S.HAAT = 100.0f;
    draw_height_item(S.HAAT);
    S.CHANNEL = 265;
    draw_channel_item(S.CHANNEL);
    S.FIELD = 0.0f;
    S.DISTANCE = 28.0f;
}

void recompute() {
    rarovar::DELKOR(S.ERP, S.HAAT, S.CHANNEL, S.FIELD, S.DISTANCE, S.SWITCH, S.CURVE, S.IERR);
    draw_field_item(S.FIELD);
    draw_distance_item(S.DISTANCE);
    draw_height_item(S.HAAT);
    draw_status_line(S.IERR);
    write_prompt("(1X,'ENTER <1>CURVE <2>FIND <3>CHAN <4>HAAT <5>POWER <6>DIST/FLD <Q>QUIT: ' $");
}

// The commands by their menu key.
struct Command {
    char key;
    void (*run)();
};
constexpr Command COMMANDS[] = {
    {'1', command_curve}, {'2', command_find},  {'3', command_chan},
    {'4', command_haat},  {'5', command_power}, {'6', command_dist_fld},
};

void menu_step() {
    read_key();
    // Quitting is tested before the digits; only the first character counts.
    if (answer_is('Q') || answer_is('q')) stop_program();
    for (const Command& command : COMMANDS) {
        if (answer_is(command.key)) {
            command.run();
            return;
        }
    }
}

namespace {

// The prompt of a single-key command, asked until the answer is 1 or 2.
// Returns 1 or 2, or 0 when the line was empty (the command is cancelled).
int16_t choose_one_or_two(std::string_view prompt) {
    for (;;) {
        write_prompt(prompt);
        read_key();
        if (answer.length() == 0) return 0;
        if (answer_is('1')) return 1;
        if (answer_is('2')) return 2;
    }
}

// The prompt of a numeric command, asked until GETNUM accepts a number in
// low..high, which it stores in value. False when the line was empty.
bool enter_number(std::string_view prompt, float& value, float low, float high) {
    for (;;) {
        write_prompt(prompt);
        GETNUM(value, low, high, S.entry_status);
        if (S.entry_status == -1) return false;
        if (S.entry_status == 0) return true;
    }
}

}  // namespace

void command_curve() {
    const int16_t choice = choose_one_or_two("(1X,'Enter QAV CURVE <1> F50:50 <2> F50:10 : '$");
    if (choice == 0) return;
    S.CURVE = static_cast<int16_t>(choice - 1);
    draw_curve_item(S.CURVE);
}

void command_find() {
    const int16_t choice = choose_one_or_two("(1X,'Enter FIND <1> FIELD at DISTANCE <2> DISTANCE to a FIELD: '$");
    if (choice == 0) return;
    S.SWITCH = choice;
    draw_mode_item(S.SWITCH);
    // The sought quantity is cleared on every accepted answer, also when the
    // mode was already the one chosen, so the next call computes it afresh.
    if (S.SWITCH == 1) S.FIELD = 0.0f;
    if (S.SWITCH == 2) S.DISTANCE = 0.0f;
}

void command_chan() {
    // A number in range that names no channel is asked for again.
    while (enter_number("(1X,'Enter CHANNEL <200-300> <6-13> <14-83>: '$", S.channel_entry, CHAN_LOW, CHAN_HIGH)) {
        // The whole-number part decides: 83.9 is channel 83, 199.5 is refused.
        const int16_t channel = checked_to_int(S.channel_entry, LOC_CHANNEL_TRUNCATION);
        if (channel_in_bands(channel)) {
            S.CHANNEL = channel;
            draw_channel_item(S.CHANNEL);
            return;
        }
    }
}

void command_haat() {
    if (enter_number("(1X,'Enter HAAT <M> <30-1600>: '$", S.HAAT, HAAT_LOW, HAAT_HIGH)) draw_height_item(S.HAAT);
}

void command_power() {
    if (enter_number("(1X,'Enter POWER <KW> <0.010-100.0>: '$", S.ERP, ERP_LOW, ERP_HIGH)) draw_power_item(S.ERP);
}

// The quantity entered is the one the mode leaves known.
void command_dist_fld() {
    if (S.SWITCH == 1) {
        if (enter_number("(1X,'Enter DISTANCE <KM> : '$", S.DISTANCE, DIST_LOW, DIST_HIGH))
            draw_distance_item(S.DISTANCE);
    } else if (S.SWITCH == 2) {
        if (enter_number("(1X,'Enter FIELD <DBU>   : '$", S.FIELD, FIELD_LOW, FIELD_HIGH)) {
            draw_field_item(S.FIELD);
            draw_distance_item(S.DISTANCE);
        }
    }
}

void run_program() {
    start_up();
    for (;;) {
        recompute();
        menu_step();
    }
}

}  // namespace rarovar
