// How the program ends from below its entry, and the exit statuses it ends
// with. Shared by the console (its terminal hosts end the program on a
// signal, a hang-up or a lost output) and the program above it.
#pragma once

// Thrown to end the program from deep inside the console (break key, end of
// input at the key poll, a hung-up terminal, a closed output, SIGTERM). It is
// not a numbered error: the trap lets it pass and `main` closes every
// channel, restores the terminal and exits with `status`.
struct ProgramEnd {
    int status = 0;
    // Standard output could not be written (closed, a full device, a size
    // limit): `main` says so on standard error. A broken pipe leaves it
    // false, as a pipeline's reader that has had enough expects silence.
    bool outputFailed = false;
};

// The exit status of a run that ends on the error screen, or whose standard
// output failed.
inline constexpr int exitFailure = 1;

// The end of a run whose standard output could not be written.
inline constexpr ProgramEnd outputFailure{exitFailure, true};

// The exit status after signal `signal` ended the program, as a shell gives it.
constexpr int exitAfterSignal(int signal) { return 128 + signal; }
