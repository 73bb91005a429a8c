// The program entry: the terminal back end wired to the command loop.
#include "console/backend.h"
#include "console/terminal.h"
#include "frontend/program.h"

int main() {
  set_backend(open_terminal_backend());
  run_program();
}
