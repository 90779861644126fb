// Numbered errors: every failure in the program is raised as one of these and
// unwinds to the single trap in the driver. Nothing returns an error status.
#pragma once

#include <string_view>

// The exception every failing operation raises. Only the number travels; the
// text is looked up from it.
struct NumberedError {
    int number;
};

// Raises error `number`. Never returns.
[[noreturn]] void raiseError(int number);

// The fixed message text of an error number ("File not found" for 53, ...);
// "Unprintable error" for a number without a text.
std::string_view errorText(int number);

// Thrown to end the program normally from deep inside the console (break key,
// end of input at the key poll, a hung-up terminal, a closed output, SIGTERM).
// It is not a numbered error: the trap lets it pass and `main` closes every
// channel, restores the terminal and exits with status 0.
struct ProgramEnd {};
