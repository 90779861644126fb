#include "console/line_edit.h"

#include "console/keys.h"

namespace {

bool isWordByte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isBellKey(int key) {
    return key == keyUp || key == keyDown || key == keyCtrlHome || key == keyCtrlPageDown || key == 7 ||
           key == 12 || (key >= keyAltLetter && key < keyAltLetter + 26) || key == keyRefused;
}

// The keys of the editing table that switch the insert mode off: all but
// Backspace, Del, Ins/Ctrl-R and Tab.
bool isTableKey(int key) {
    switch (key) {
        case keyEnter: case keyBreak: case keyLeft: case 29: case keyRight: case 28: case keyHome: case 11:
        case keyEnd: case 14: case keyCtrlLeft: case 2: case keyCtrlRight: case 6: case keyCtrlEnd: case 5:
        case keyEscape: case 21: case 10:
            return true;
        default:
            return false;
    }
}

// The verbs behind the keys; false where the bell should sound.
bool typeCharacter(LineEdit& line, char c) {
    if (!line.insertMode && line.cursor < line.text.size()) {
        line.text[line.cursor++] = c;
        return true;
    }
    if (line.text.size() >= maxLineLength) return false;
    line.text.insert(line.cursor++, 1, c);
    return true;
}

void deleteLeft(LineEdit& line) {
    if (line.cursor > 0) {
        line.text.erase(--line.cursor, 1);
    } else if (!line.text.empty()) {
        line.text.erase(0, 1);
    }
}

void deleteUnderCursor(LineEdit& line) {
    if (line.cursor < line.text.size()) line.text.erase(line.cursor, 1);
}

void moveLeft(LineEdit& line) {
    if (line.cursor > 0) --line.cursor;
}

bool moveRight(LineEdit& line) {
    if (line.cursor < line.text.size()) {
        ++line.cursor;
        return true;
    }
    if (line.text.size() >= maxLineLength) return false;
    line.text += ' ';
    ++line.cursor;
    return true;
}

void moveToPreviousWord(LineEdit& line) {
    std::size_t at = line.cursor;
    while (at > 0 && !isWordByte(line.text[at - 1])) --at;
    while (at > 0 && isWordByte(line.text[at - 1])) --at;
    line.cursor = at;
}

void moveToNextWord(LineEdit& line) {
    std::size_t at = line.cursor;
    while (at < line.text.size() && isWordByte(line.text[at])) ++at;
    while (at < line.text.size() && !isWordByte(line.text[at])) ++at;
    line.cursor = at;
}

void deleteToEnd(LineEdit& line) { line.text.erase(line.cursor); }

void deleteAll(LineEdit& line) {
    line.text.clear();
    line.cursor = 0;
}

bool tabToNextStop(LineEdit& line) {
    std::size_t blanks = 8 - line.cursor % 8;
    for (std::size_t i = 0; i < blanks; ++i) {
        if (!typeCharacter(line, ' ')) return false;
    }
    return true;
}

}  // namespace

EditOutcome applyKey(LineEdit& line, int key) {
    if (isBellKey(key)) return EditOutcome::bell;
    if (isTableKey(key)) line.insertMode = false;
    bool ok = true;
    switch (key) {
        case keyEnter: return EditOutcome::accepted;
        case keyBreak: return EditOutcome::breakKey;
        case 8: case 127: deleteLeft(line); break;
        case keyDelete: deleteUnderCursor(line); break;
        case keyLeft: case 29: moveLeft(line); break;
        case keyRight: case 28: ok = moveRight(line); break;
        case keyHome: case 11: line.cursor = 0; break;
        case keyEnd: case 14: line.cursor = line.text.size(); break;
        case keyCtrlLeft: case 2: moveToPreviousWord(line); break;
        case keyCtrlRight: case 6: moveToNextWord(line); break;
        case keyCtrlEnd: case 5: deleteToEnd(line); break;
        case keyEscape: case 21: deleteAll(line); break;
        case keyInsert: case 18: line.insertMode = !line.insertMode; break;
        case 9: ok = tabToNextStop(line); break;
        // Ctrl-J and Ctrl-T (no function-key labels here) change nothing.
        case 10: case 20: break;
        default:
            if (key >= 0 && key < 256) {
                ok = typeCharacter(line, static_cast<char>(key));
            } else if (key >= keyLiteral && key < keyLiteral + 256) {
                ok = typeCharacter(line, static_cast<char>(key - keyLiteral));
            }
            // Function keys, PgUp, PgDn, Shift-Tab, Alt with a digit and
            // unknown sequences are ignored.
            break;
    }
    return ok ? EditOutcome::edited : EditOutcome::bell;
}
