// The numbered errors and their fixed message texts.
#include "files/errors.h"

#include <array>
#include <utility>

namespace {

// Failures are thrown as a number plus an optional file text, and errorText finds the message in
// this table only when asked. The array size must grow with each added row, or the build fails.
constexpr std::array<std::pair<int, std::string_view>, 19> errorTexts{{
    {5, "Illegal function call"},
    {7, "Out of memory"},
    {50, "FIELD overflow"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
}};

}  // namespace

void raiseError(int number) { throw NumberedError{number, {}}; }

// Copies `about` into the error's own string, because the caller's text may be a local destroyed
// as the throw unwinds.
NumberedError fileError(int number, std::string_view about) { return NumberedError{number, std::string(about)}; }

void raiseFileError(int number, std::string_view about) { throw fileError(number, about); }

std::string_view errorText(int number) {
    for (const auto& [known, text] : errorTexts)
        if (known == number) return text;
    // Reached when no row matches, as for 51.
    return "Unprintable error";
}
