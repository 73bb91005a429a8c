#pragma once
// The back end for a real terminal: raw-mode keyboard input and the screen
// model mirrored with ECMA-48 escape sequences. When standard input is not
// a terminal, lines are read from it as if typed.
#include "console/backend.h"

// Opens the terminal back end on standard input and output, and makes
// sure the terminal is given back as it was found on every way out
// (normal exit, runtime report, SIGINT, SIGTERM, SIGHUP).
ConsoleBackend* open_terminal_backend();
