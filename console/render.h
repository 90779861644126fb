// The bytes of one refresh of the line being edited on a terminal. The line
// starts behind the prompt and may run over several screen lines; the
// refresh goes back to its start with relative moves, rewrites it and puts
// the cursor in place.
//
// Sequences written: "ESC [ n A" (cursor up n lines), CR (to column 0),
// "ESC [ n C" (cursor right n columns), "ESC [ J" (erase to the end of the
// screen). Lines are broken with CR LF at each 80th column rather than by the
// terminal's own wrap, so the cursor position is always known; a cursor just
// past a full screen line stands at column 0 of the next one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct EditRefresh {
    std::string bytes;
    int cursorRow = 0;  // screen line of the cursor afterwards, counted from the line's first
};

// Rewrites `text`, which starts at `startColumn` (0..79) of the screen line
// `cursorRow` lines above the cursor, and leaves the cursor at byte `cursor`.
EditRefresh renderEditLine(int startColumn, int cursorRow, std::string_view text, std::size_t cursor);
