// The program entry: with no arguments the interactive form on the
// terminal, with arguments the command line (`rarovar contour ...` runs
// the contour command).
#include <iostream>
#include <string_view>

#include "cli/command_line.h"
#include "console/backend.h"
#include "console/terminal.h"
#include "contour/contour_command.h"
#include "frontend/program.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "contour") return contour::contour_command(argc - 1, argv + 1);
  if (argc > 1) return rarovar::cli::run_command_line(argc, argv, {std::cin, std::cout, std::cerr});
  set_backend(open_terminal_backend());
  run_program();
}
