// The console: the program's whole user interface. Print forms with the
// column model (fit test, zone ending, wrap at 80), prompted input through the
// line editor, the key poll and the bell. One console per program, so these
// are free functions over one long-lived state; `attachConsole` (host.h)
// chooses where its bytes come from and go to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen_size.h"

// Clears the screen and puts the cursor at the top-left corner; column 0.
void clearScreen();

// Fit test, the text, line end.
void printLine(std::string_view text);
// Fit test, the text, the cursor stays behind it.
void printText(std::string_view text);
// Fit test, the text, the zone ending (next print zone, or a new line).
void printZoned(std::string_view text);
// Prints one line of the host's own text (the current folder's path, the one
// text that does not come from the sampler's files): UTF-8 characters are
// shown as they are, one column each; a control character never reaches the
// terminal as one.
void printHostLine(std::string_view text);
// Fit test on the number form (sign position, digits, one blank), then it.
void printInteger(long long value);

// Prompted input: the prompt, "? ", one edited line; asks again after
// "Redo from start" until the line can be taken. The break key ends the
// program (throws ProgramEnd); input that ends first raises InputPastEndOfFile.
std::string promptText(std::string_view prompt);
std::int16_t promptInteger(std::string_view prompt);

// The next waiting key without waiting and without echo: empty when none
// waits, one byte for a character, two bytes (0, scan code) for other keys.
// At the end of piped input it ends the program (throws ProgramEnd).
std::string pollKey();

// Blocks until a key is waiting (no busy loop), so a caller polling for "any
// key" does not spin. Returns at once when one is already waiting.
void waitForKey();

// Sounds the bell once; the column does not change.
void beep();

// Characters already on the current line (0 after a line end).
int consoleColumn();

// Writes out everything gathered for the screen.
void flushConsole();
