// The process's standard output and error as byte streams, for what is
// written outside the console: the answers before any terminal is opened
// (help, version, usage and start-up errors, the demo disk generator's) and
// the line after the program's end. POSIX version in
// standard_streams_posix.cpp, Windows in standard_streams_win32.cpp; in a web
// page, standard error is the page's status line (standard_streams_web.cpp).
#pragma once

#include <string_view>

enum class StandardStream { Output, Errors };

// How a write to a standard stream went. A pipe whose reader has gone is told
// apart from a failure (closed, a full device), which is worth a word.
enum class StreamWrite { Written, ReaderGone, Failed };

// Writes `bytes` to standard output or error exactly as they are (no C
// runtime text mode, which on Windows would turn "\n" into "\r\n"); a
// Windows console gets their text (UTF-8) as its characters.
StreamWrite writeStandard(StandardStream stream, std::string_view bytes);

// Writes one line (a line end added: CR LF on a Windows console) to standard
// error; a failure is ignored.
void writeErrorLine(std::string_view line);

// Standard error shows on the same screen as standard output: the same
// terminal device (POSIX), or both the console (Windows). A line there must
// start where standard output left the cursor.
bool errorsShareOutputTerminal();

// Standard error is a terminal (a console on Windows): a line there may be
// redrawn in place.
bool errorsAreTerminal();

// The columns of the terminal that standard error shows on (on Windows the
// console's line width); 0 where it is not a terminal or does not say.
int errorsTerminalColumns();
