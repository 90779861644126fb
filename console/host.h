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
    // Returns the count (> 0), 0 at the end of the input, -1 when the timeout
    // passed with nothing to read, or `inputResumed` after the program was
    // stopped and has been continued in the foreground. A SIGINT from outside
    // arrives as the byte 3; SIGTERM, SIGHUP and a hung-up terminal throw
    // ProgramEnd with 128 + the signal's number.
    std::function<int(char* buffer, int capacity, int timeoutMs)> readInput;

    // Writes every byte, or throws ProgramEnd (status 1) when the output has
    // gone away: `outputFailed` set when it was closed or could not take the
    // bytes (a full device), not for a broken pipe.
    std::function<void(std::string_view bytes)> writeOutput;

    // The brief pause before the key wait after a break.
    std::function<void()> pauseBriefly;
};

// What `readInput` returns after the program was stopped and continued: the
// screen may have been written over meanwhile, so the line being edited is
// drawn again.
inline constexpr int inputResumed = -2;

// Attaches the console to `host` and resets its state: column 0, insert mode
// off, nothing buffered, no key waiting.
void attachConsole(ConsoleHost host);
