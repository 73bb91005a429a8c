#pragma once
// The back end for a real terminal: raw-mode keyboard input and the screen
// model mirrored with ECMA-48 escape sequences. When standard input is not
// a terminal, lines are read from it as if typed.
//
// - Input: bytes one by one; Ctrl-Z arrives as a byte (no suspend key), the
//   interrupt key still ends the program. End of input is -1.
// - Output: before every blocking read, the cells that changed since the
//   last flush, in one write; the first flush (and the first after the
//   terminal changed size) erases the display and draws every cell. Only
//   the top-left part of the model that fits in the terminal is written; a
//   terminal reporting no size is taken as 80 x 25. On a terminal of fewer
//   than 80 columns or 24 rows, its last row shows, in inverse video, a
//   notice of its size and the size needed in place of the form's cells,
//   until a resize makes room. The normal screen is used, never the
//   alternate one. Output that is not a terminal gets the same byte
//   stream, as for an 80 x 25 terminal.
// - Way out (restore, atexit, and every signal whose default effect ends
//   the program: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV,
//   SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGALRM, the real-time signals and
//   the rest): terminal modes as found, colours reset, cursor visible where
//   the model has it, no cell written; the signal then ends the program as
//   it would have (a fault goes on to the handler it had before, the
//   default or a sanitizer's).
// - A stop sent from outside (SIGTSTP) gives the terminal back while the
//   program is stopped; on continuing, and when the terminal is resized,
//   the raw modes are taken again and the whole screen is redrawn at once.
#include "terminal/backend.h"

namespace rarovar {

// True when standard output is a terminal that says it cannot move the
// cursor (TERM=dumb, as an editor's shell buffer does): the form cannot be
// drawn on it. Output that is not a terminal is never dumb: it takes the
// byte stream as it comes.
bool terminal_is_dumb();

// Opens the terminal back end on standard input and output, and makes
// sure the terminal is given back as it was found on every way out
// (normal exit, runtime report, every ending signal).
ConsoleBackend* open_terminal_backend();

// The errno of the first write to standard output that failed, 0 while
// none has.
int terminal_write_error();

}  // namespace rarovar
