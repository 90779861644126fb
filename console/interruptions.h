// The signals that end a run from outside while no terminal is read (the
// batch): SIGINT, SIGTERM and SIGHUP, on Windows Ctrl-C and Ctrl-Break. Each
// is only noted, so that the run ends at its next safe point, says so, and
// then ends as the signal would have ended it. A broken pipe and a file-size
// limit show as failed writes instead (SIGPIPE and SIGXFSZ ignored). POSIX
// version in interruptions_posix.cpp, Windows in interruptions_win32.cpp;
// nothing interrupts a web page's run (interruptions_web.cpp).
#pragma once

#include <functional>

struct Interruptions {
    // The signal that came first, 0 while none has (an empty function: none
    // ever comes).
    std::function<int()> arrived;
    // Ends the process as `signal` would have: its default action put back
    // and the signal raised again, so that the shell sees it. Returns only
    // where that cannot be done.
    std::function<void(int signal)> endBy;
};

// Starts noting the signals (a signal that was ignored when the program
// started stays ignored, as under nohup) and returns how to ask for them.
Interruptions watchInterruptions();
