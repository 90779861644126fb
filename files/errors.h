// Numbered errors: every failure in the program is raised as one of these and
// unwinds to the single trap in the driver. Nothing returns an error status.
#pragma once

#include <string>
#include <string_view>

// The program's error numbers, each named once here beside its text in
// errors.cpp. The values are the numbers the messages have always had.
enum class ErrorNumber {
    IllegalFunctionCall = 5,   // an argument out of its range (a voice number, a text position, a byte value)
    OutOfMemory = 7,           // an allocation failed (a record or write buffer, a voice in the batch)
    FieldOverflow = 50,        // a record's fields are wider than the record
    BadFileNameOrNumber = 52,  // an empty file name, or a channel that is not open
    FileNotFound = 53,         // a voice file missing, or a listing's pattern that matches nothing
    BadFileMode = 54,          // a channel used in a mode it was not opened in
    FileAlreadyOpen = 55,      // a channel or a file already in use
    DeviceIoError = 57,        // the medium failed while reading, writing or saving; a damaged image
    DiskFull = 61,             // no room left on the medium, or a file-size limit met
    InputPastEndOfFile = 62,   // the keyboard's input ended
    BadRecordNumber = 63,      // a record number below 1, or a record past the largest position
    BadFileName = 64,          // a name the file rules refuse, or too long
    TooManyFiles = 67,         // the system has no file handle left, at any opening or listing
    DeviceUnavailable = 68,    // a drive that does not exist or cannot tell its folder, or a drive in a name
    PermissionDenied = 70,     // locked, read-only or changed by another program; a refused save or --out folder
    DiskNotReady = 71,         // no disk in the drive
    DiskMediaError = 72,       // a medium of a kind the system cannot read
    PathFileAccessError = 75,  // a folder or special file where a file was needed, or an opening refused
    PathNotFound = 76,         // a file or folder on the way does not exist
};

// The exception every failure raises. The number travels, and what the
// failure is about: a file's name (as typed, or in full where the program
// made it), a listing's pattern and folder, a voice, the image file as given
// on the command line where its own save failed; the text is looked up from
// the number.
struct NumberedError {
    ErrorNumber number;
    std::string about;  // empty when nothing in particular is concerned
};

// Raises error `number`. Never returns.
[[noreturn]] void raiseError(ErrorNumber number);

// Error `number` about `about` (a file's name, kept whole).
NumberedError fileError(ErrorNumber number, std::string_view about);

// Raises `fileError(number, about)`. Never returns.
[[noreturn]] void raiseFileError(ErrorNumber number, std::string_view about);

// Runs `step`; a numbered error from it that names nothing yet is about
// `about` (the step's own errors named what they met more closely). Memory
// that runs out is about no name, wherever the step met it.
template <typename Step>
auto namingErrors(std::string_view about, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (NumberedError& error) {
        if (error.about.empty() && error.number != ErrorNumber::OutOfMemory) error.about = about;
        throw;
    }
}

// The fixed message text of an error number ("File not found" for
// FileNotFound, ...); "Unprintable error" for a number without a text.
std::string_view errorText(ErrorNumber number);
