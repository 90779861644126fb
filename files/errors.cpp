// The numbered errors and their fixed message texts.
#include "files/errors.h"

#include <array>
#include <utility>

namespace {

// The size has to match the rows: a row too many does not compile, while a size too large would
// add entries with number 0 and an empty text.
constexpr std::array<std::pair<ErrorNumber, std::string_view>, 19> errorTexts{{
    {ErrorNumber::IllegalFunctionCall, "Illegal function call"},
    {ErrorNumber::OutOfMemory, "Out of memory"},
    {ErrorNumber::FieldOverflow, "FIELD overflow"},
    {ErrorNumber::BadFileNameOrNumber, "Bad file name or number"},
    {ErrorNumber::FileNotFound, "File not found"},
    {ErrorNumber::BadFileMode, "Bad file mode"},
    {ErrorNumber::FileAlreadyOpen, "File already open"},
    {ErrorNumber::DeviceIoError, "Device I/O error"},
    {ErrorNumber::DiskFull, "Disk full"},
    {ErrorNumber::InputPastEndOfFile, "Input past end of file"},
    {ErrorNumber::BadRecordNumber, "Bad record number"},
    {ErrorNumber::BadFileName, "Bad file name"},
    {ErrorNumber::TooManyFiles, "Too many files"},
    {ErrorNumber::DeviceUnavailable, "Device unavailable"},
    {ErrorNumber::PermissionDenied, "Permission denied"},
    {ErrorNumber::DiskNotReady, "Disk not ready"},
    {ErrorNumber::DiskMediaError, "Disk-media error"},
    {ErrorNumber::PathFileAccessError, "Path/File access error"},
    {ErrorNumber::PathNotFound, "Path not found"},
}};

}  // namespace

// `about` stays empty, which lets namingErrors fill in a name as the error unwinds, unless the
// number is OutOfMemory.
void raiseError(ErrorNumber number) { throw NumberedError{number, {}}; }

// Copies `about`, so the error can outlive the caller's buffer while it unwinds.
NumberedError fileError(ErrorNumber number, std::string_view about) {
    return NumberedError{number, std::string(about)};
}

void raiseFileError(ErrorNumber number, std::string_view about) { throw fileError(number, about); }

// The view points into string literals and stays valid for the whole run.
std::string_view errorText(ErrorNumber number) {
    for (const auto& [known, text] : errorTexts)
        if (known == number) return text;
    // Reached only by a value outside the table, such as a number cast to ErrorNumber.
    return "Unprintable error";
}
