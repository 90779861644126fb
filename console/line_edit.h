// The line editor's state and what a key does to it, apart from any screen:
// a key changes the text, the cursor or the insert mode, and says whether the
// line is done, the break key was pressed or the bell should sound.
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t maxLineLength = 255;

struct LineEdit {
    std::string text;         // the typed line, any bytes
    std::size_t cursor = 0;   // 0..text.size(): the byte under the cursor
    bool insertMode = false;  // typed characters are inserted (on) or overwrite (off)
};

enum class EditOutcome { Edited, Accepted, BreakKey, Bell };

// Applies one key (a code of keys.h) to the line.
EditOutcome applyKey(LineEdit& line, int key);
