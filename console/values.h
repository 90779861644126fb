// Taking a value from an accepted input line: pure functions over the typed
// bytes, so every rule can be checked without a console.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text value of a line: leading blanks, tabs and line feeds skipped; a
// quoted value runs to the closing quote (or the end) and only blanks may
// follow it; otherwise the value runs to the end with trailing blanks removed,
// and a comma (a second value) makes the line unacceptable (nullopt).
std::optional<std::string> readTextValue(std::string_view line);

enum class IntegerStatus { Accepted, Unacceptable, Overflow, TypeMismatch };

struct IntegerReading {
    IntegerStatus status = IntegerStatus::Unacceptable;
    std::int16_t value = 0;
};

// The 16-bit integer of a line: decimal (blanks inside ignored, "." and an
// E or D exponent allowed, rounded half to even), "&H" hexadecimal, "&O" or
// "&" octal, one optional type mark (% & ! #). Exact for any length of digits
// or exponent: a value too large for 16 bits is Overflow, never a wrong number.
IntegerReading readIntegerValue(std::string_view line);
