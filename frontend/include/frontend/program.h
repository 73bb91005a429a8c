#pragma once
// The program: its parameter state for the whole run and the command loop
// that edits it. Each step can be called on its own, so that a driver can
// run the loop one cycle at a time on any back end and check the state
// between steps.
#include <cstdint>

namespace rarovar {

struct ProgramState {
    float ERP = 0.0f;            // kW, 0.01 to 100
    float HAAT = 0.0f;           // m, 30 to 1600
    int16_t CHANNEL = 0;         // 2 to 83 or 200 to 300
    int16_t CURVE = 0;           // 0 = F(50,50), 1 = F(50,10)
    int16_t SWITCH = 0;          // 1 = field at a distance, 2 = distance to a field
    float FIELD = 0.0f;          // dBu
    float DISTANCE = 0.0f;       // km
    int16_t IERR = 0;            // status of the last DELKOR call
    float channel_entry = 0.0f;  // the number typed at the CHAN prompt
    int16_t entry_status = 0;    // the last GETNUM status
};

const ProgramState& program_state();

// Paints the form, sets the starting parameters and draws them.
void start_up();
// Calls DELKOR, draws the results and the status line, writes the menu.
void recompute();
// Reads the menu answer and carries out its command; ends the program
// through stop_program on Q or q. Returns when the command is done or the
// answer names no command.
void menu_step();

// The six commands. Each re-prompts until its answer is accepted or the
// line is empty, draws its own item when accepted, and returns.
void command_curve();
void command_find();
void command_chan();
void command_haat();
void command_power();
void command_dist_fld();

// Start-up, then recompute and menu for ever. Ends only through
// stop_program or a runtime report.
[[noreturn]] void run_program();

}  // namespace rarovar
