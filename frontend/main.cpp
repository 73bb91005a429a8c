// The program entry: `rarovar contour ...` runs the contour command; with
// no arguments the terminal back end is wired to the command loop.
#include <string_view>

#include "console/backend.h"
#include "console/terminal.h"
#include "contour/contour_command.h"
#include "frontend/program.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "contour") return contour::contour_command(argc - 1, argv + 1);
  set_backend(open_terminal_backend());
  run_program();
}
