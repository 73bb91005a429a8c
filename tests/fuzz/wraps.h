#pragma once
// What the program did below the screen, seen by wrapping a few calls at
// link time (-Wl,--wrap): the reports written and every DELKOR call with
// its arguments and the code it returned.
#include <cstdint>
#include <string>

struct Observed {
    int arithmetic_reports = 0;   // arithmetic reports, wherever they came from
    std::string last_arithmetic;  // the message of the last one
    int engine_writes = 0;        // write_formatted calls made inside DELKOR
    int16_t runtime_code = 0;     // the code of the runtime report, 0 if none
    bool stopped = false;         // stop_program was called
    int delkor_calls = 0;
    int16_t last_IERR = -1;  // what the last DELKOR call returned
    bool in_delkor = false;
};

extern Observed observed;

// Every report counts, so a target can tell whether one has run.
inline int reports_so_far() { return observed.arithmetic_reports + observed.engine_writes; }

// Called by the DELKOR wrapper after each call, with its arguments, when set.
using DelkorObserver = void (*)(float ERP, float HAAT, int16_t CHANNEL, float FIELD, float DISTANCE, int16_t SWITCH,
                                int16_t CURVE, int16_t IERR);
extern DelkorObserver after_delkor;
