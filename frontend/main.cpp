// The program entry: with no arguments the interactive form on the
// terminal, with arguments the command line.
#include <iostream>

#include "cli/command_line.h"
#include "frontend/program.h"
#include "terminal/backend.h"
#include "terminal/terminal.h"

int main(int argc, char** argv) {
    if (argc > 1) return rarovar::cli::main_command_line(argc, argv);
    if (rarovar::terminal_is_dumb()) {
        // Escape sequences would show as noise there; say so instead.
        std::cerr << "rarovar: TERM=dumb cannot show the form; use the command line (rarovar --help)\n";
        return 2;
    }
    rarovar::cli::check_standard_output_at_exit(&rarovar::terminal_write_error);
    rarovar::set_backend(rarovar::open_terminal_backend());
    rarovar::run_program();
}
