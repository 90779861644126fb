// Numbered errors: every failure in the program is raised as one of these and
// unwinds to the single trap in the driver. Nothing returns an error status.
#pragma once

#include <string>
#include <string_view>

// The exception every failure raises. The number travels, and what the
// failure is about: a file's name (as typed, or in full where the program
// made it), a listing's pattern and folder, a voice, the image file as given
// on the command line where its own save failed; the text is looked up from
// the number.
struct NumberedError {
    int number;
    std::string about;  // empty when nothing in particular is concerned
};

// Raises error `number`. Never returns.
[[noreturn]] void raiseError(int number);

// Error `number` about `about` (a file's name, kept whole).
NumberedError fileError(int number, std::string_view about);

// Raises `fileError(number, about)`. Never returns.
[[noreturn]] void raiseFileError(int number, std::string_view about);

// Runs `step`; a numbered error from it that names nothing yet is about
// `about` (the step's own errors named what they met more closely).
template <typename Step>
auto namingErrors(std::string_view about, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (NumberedError& error) {
        if (error.about.empty()) error.about = about;
        throw;
    }
}

// The fixed message text of an error number ("File not found" for 53, ...);
// "Unprintable error" for a number without a text.
std::string_view errorText(int number);
