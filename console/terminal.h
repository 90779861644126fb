// The process's own terminal: standard input and output, raw mode, and the
// signals that end the program. POSIX version in terminal_posix.cpp; in a web
// page the terminal is the page's (terminal_web.cpp).
#pragma once

#include "console/host.h"

// Puts a terminal on standard input into raw mode (no echo, no canonical
// input, no signals from keys, no flow control), saving its settings first,
// and installs the signal handling (SIGINT becomes a typed Ctrl-C, SIGTERM and
// SIGHUP end the program, SIGPIPE and SIGXFSZ are ignored, the job-control
// stops give the terminal back and take it again on continuing). Returns the
// host over standard input and output.
ConsoleHost openTerminal();

// Restores the saved terminal settings exactly; does nothing if they were
// never changed. Safe to call more than once.
void restoreTerminal();

// The console window is the program's alone and closes when it ends (Windows,
// started from Explorer). False elsewhere, and under wine, whose console is
// the terminal it was started from.
bool windowClosesWithProgram();

// For a run that ends with a line on standard error: where `windowCloses`,
// "Press any key to close this window." follows the line and a key is waited
// for, so that the line can be read before the window goes. The check is a
// parameter so that tests can take this path where no window closes. On the
// other platforms it does nothing.
void holdClosingWindow(bool windowCloses);
