#pragma once
// The ways out of the program and the reports below the system's own
// status codes.
#include <cstdint>
#include <string_view>

namespace rarovar {

// Ends the program at once with exit status 0; writes nothing.
[[noreturn]] void stop_program();

// Writes the arithmetic report at the cursor and returns; computation goes on.
void arithmetic_error_report(std::string_view message, uint16_t location);

// Writes the runtime report at the cursor and ends the program with exit
// status 0.
[[noreturn]] void runtime_error_stop(int16_t code, uint16_t location, int16_t unit);

// How the program ends once the terminal has been restored. The default
// exits the process with status 0; tests install a hook that throws
// ProgramExit so that they can look at the screen afterwards. A hook that
// returns is followed by the default.
struct ProgramExit {};
using ExitHook = void (*)();
void set_exit_hook(ExitHook hook);

}  // namespace rarovar
