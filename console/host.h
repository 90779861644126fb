// The seam between the console and the operating system: where input bytes
// come from and where output bytes go. The POSIX terminal version lives in
// terminal_posix.cpp; tests attach an in-memory host (tests/support).
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct ConsoleHost {
    // Standard input / output is the console (a terminal). Decides key
    // decoding, echo and rendering, and the pause after a break.
    bool inputIsTerminal = false;
    bool outputIsTerminal = false;

    // Reads up to `capacity` bytes. `timeoutMs` < 0 waits without limit.
    // Returns the count (> 0), 0 at the end of the input (or a hung-up
    // terminal), or -1 when the timeout passed with nothing to read. A SIGINT
    // from outside arrives as the byte 3; SIGTERM and SIGHUP throw ProgramEnd.
    std::function<int(char* buffer, int capacity, int timeoutMs)> readInput;

    // Writes every byte, or throws ProgramEnd when the output has gone away
    // (closed, broken pipe).
    std::function<void(std::string_view bytes)> writeOutput;

    // The brief pause before the key wait after a break.
    std::function<void()> pauseBriefly;
};

// Attaches the console to `host` and resets its state: column 0, insert mode
// off, nothing buffered, no key waiting.
void attachConsole(ConsoleHost host);
