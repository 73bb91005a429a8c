// The parameter state and the command loop.
#include "frontend/program.h"

#include "runtime/charvalue.h"
#include "runtime/checked_math.h"
#include "runtime/format.h"
#include "runtime/report.h"
#include "engine/delkor.h"
#include "frontend/form.h"
#include "frontend/getnum.h"
#include "terminal/line_input.h"

namespace {

ProgramState S;

// The single-key answer: the first character of the line, or nothing.
CharValue answer(1);

// An exact comparison: an empty answer equals no key.
bool answer_is(char key) { return answer.length() == 1 && answer.at(1) == key; }

void read_key() { read_formatted("(1A1)", answer); }

constexpr float CHAN_LOW = 2.0f, CHAN_HIGH = 300.0f;
constexpr float HAAT_LOW = 30.0f, HAAT_HIGH = 1600.0f;
constexpr float ERP_LOW = 0.01f, ERP_HIGH = 100.0f;
constexpr float DIST_LOW = 0.0f, DIST_HIGH = 500.0f;
constexpr float FIELD_LOW = 0.0f, FIELD_HIGH = 1000.0f;

constexpr uint16_t LOC_CHANNEL_TRUNCATION = 0x0101;

bool channel_in_bands(int16_t channel) {
  return channel >= 2 && channel <= 300 && !(channel > 83 && channel < 200);
}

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
  DELKOR(S.ERP, S.HAAT, S.CHANNEL, S.FIELD, S.DISTANCE, S.SWITCH, S.CURVE, S.IERR);
  draw_field_item(S.FIELD);
  draw_distance_item(S.DISTANCE);
  draw_height_item(S.HAAT);
  draw_status_line(S.IERR);
  write_prompt("(1X,'ENTER <1>CURVE <2>FIND <3>CHAN <4>HAAT <5>POWER <6>DIST/FLD <Q>QUIT: ' $");
}

void menu_step() {
  read_key();
  // Quitting is tested before the digits; only the first character counts.
  if (answer_is('Q') || answer_is('q')) stop_program();
  if (answer_is('1')) command_curve();
  else if (answer_is('2')) command_find();
  else if (answer_is('3')) command_chan();
  else if (answer_is('4')) command_haat();
  else if (answer_is('5')) command_power();
  else if (answer_is('6')) command_dist_fld();
}

void command_curve() {
  for (;;) {
    write_prompt("(1X,'Enter QAV CURVE <1> F50:50 <2> F50:10 : '$");
    read_key();
    if (answer.length() == 0) return;
    if (answer_is('1')) {
      S.CURVE = 0;
      break;
    }
    if (answer_is('2')) {
      S.CURVE = 1;
      break;
    }
  }
  draw_curve_item(S.CURVE);
}

void command_find() {
  for (;;) {
    write_prompt("(1X,'Enter FIND <1> FIELD at DISTANCE <2> DISTANCE to a FIELD: '$");
    read_key();
    if (answer.length() == 0) return;
    if (answer_is('1')) {
      S.SWITCH = 1;
      break;
    }
    if (answer_is('2')) {
      S.SWITCH = 2;
      break;
    }
  }
  draw_mode_item(S.SWITCH);
  // The sought quantity is cleared on every accepted answer, also when the
  // mode was already the one chosen, so the next call computes it afresh.
  if (S.SWITCH == 1) S.FIELD = 0.0f;
  if (S.SWITCH == 2) S.DISTANCE = 0.0f;
}

void command_chan() {
  for (;;) {
    write_prompt("(1X,'Enter CHANNEL <200-300> <6-13> <14-83>: '$");
    GETNUM(S.channel_entry, CHAN_LOW, CHAN_HIGH, S.entry_status);
    if (S.entry_status == -1) return;
    if (S.entry_status != 0) continue;
    // The whole-number part decides: 83.9 is channel 83, 199.5 is refused.
    const int16_t channel = checked_to_int(S.channel_entry, LOC_CHANNEL_TRUNCATION);
    if (!channel_in_bands(channel)) continue;
    S.CHANNEL = channel;
    draw_channel_item(S.CHANNEL);
    return;
  }
}

void command_haat() {
  for (;;) {
    write_prompt("(1X,'Enter HAAT <M> <30-1600>: '$");
    GETNUM(S.HAAT, HAAT_LOW, HAAT_HIGH, S.entry_status);
    if (S.entry_status == -1) return;
    if (S.entry_status == 0) break;
  }
  draw_height_item(S.HAAT);
}

void command_power() {
  for (;;) {
    write_prompt("(1X,'Enter POWER <KW> <0.010-100.0>: '$");
    GETNUM(S.ERP, ERP_LOW, ERP_HIGH, S.entry_status);
    if (S.entry_status == -1) return;
    if (S.entry_status == 0) break;
  }
  draw_power_item(S.ERP);
}

// The quantity entered is the one the mode leaves known.
void command_dist_fld() {
  if (S.SWITCH == 1) {
    for (;;) {
      write_prompt("(1X,'Enter DISTANCE <KM> : '$");
      GETNUM(S.DISTANCE, DIST_LOW, DIST_HIGH, S.entry_status);
      if (S.entry_status == -1) return;
      if (S.entry_status == 0) break;
    }
    draw_distance_item(S.DISTANCE);
  } else if (S.SWITCH == 2) {
    for (;;) {
      write_prompt("(1X,'Enter FIELD <DBU>   : '$");
      GETNUM(S.FIELD, FIELD_LOW, FIELD_HIGH, S.entry_status);
      if (S.entry_status == -1) return;
      if (S.entry_status == 0) break;
    }
    draw_field_item(S.FIELD);
    draw_distance_item(S.DISTANCE);
  }
}

void run_program() {
  start_up();
  for (;;) {
    recompute();
    menu_step();
  }
}
