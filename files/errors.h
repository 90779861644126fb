// Numbered errors: every failure in the program is raised as one of these and
// unwinds to the single trap in the driver. Nothing returns an error status.
#pragma once

#include <string>
#include <string_view>

// The exception every failure raises. The number travels, and for a failure
// of a named file the last component of the name as resolved; the text is
// looked up from the number. A failed save of a floppy image carries the
// image file's name whole, as given on the command line.
struct NumberedError {
    int number;
    std::string file;  // empty when no file is concerned
};

// Raises error `number`. Never returns.
[[noreturn]] void raiseError(int number);

// Error `number` met on the file of resolved name `path`: only its last
// component is kept.
NumberedError fileError(int number, std::string_view path);

// Raises `fileError(number, path)`. Never returns.
[[noreturn]] void raiseFileError(int number, std::string_view path);

// The fixed message text of an error number ("File not found" for 53, ...);
// "Unprintable error" for a number without a text.
std::string_view errorText(int number);
