// The column model of the print forms, as pure rules: the number form, the
// fit test before an item and the zone ending after it.
#pragma once

#include <string>

// Sign position (blank or "-"), the decimal digits, one blank.
std::string numberForm(long long value);

// True when an item of `length` characters at `column` must start on a new
// line: it does not fit in what is left of the line and the line is not empty.
bool itemNeedsNewLine(int column, int length);

// Blanks that bring the cursor from `column` to the next print zone, or 0
// when the zone ending ends the line instead.
int zonePadding(int column);
