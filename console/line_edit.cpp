#include "console/line_edit.h"

#include "console/keys.h"

namespace {

// The control bytes of the editing table, named by the key that types them.
constexpr int ctrlB = 2;              // word left
constexpr int ctrlE = 5;              // delete to the end
constexpr int ctrlF = 6;              // word right
constexpr int ctrlG = 7;              // bell
constexpr int backspace = 8;          // Ctrl-H
constexpr int tab = 9;                // Ctrl-I
constexpr int lineFeed = 10;          // Ctrl-J: ignored
constexpr int ctrlK = 11;             // home
constexpr int ctrlL = 12;             // bell
constexpr int ctrlN = 14;             // end
constexpr int ctrlR = 18;             // insert mode
constexpr int ctrlT = 20;             // function-key labels (none here)
constexpr int ctrlU = 21;             // delete the whole text
constexpr int ctrlBackslash = 28;     // right
constexpr int ctrlRightBracket = 29;  // left
constexpr int deleteByte = 127;       // what most terminals send for Backspace

bool isWordByte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isBellKey(int key) {
    return key == keyUp || key == keyDown || key == keyCtrlHome || key == keyCtrlPageDown || key == ctrlG ||
           key == ctrlL || (key >= keyAltLetter && key < keyAltLetter + 26) || key == keyRefused;
}

// The keys of the editing table that switch the insert mode off: all but
// Backspace, Del, Ins/Ctrl-R and Tab.
bool isTableKey(int key) {
    switch (key) {
        case keyEnter: case keyBreak: case keyLeft: case ctrlRightBracket: case keyRight: case ctrlBackslash:
        case keyHome: case ctrlK: case keyEnd: case ctrlN: case keyCtrlLeft: case ctrlB: case keyCtrlRight:
        case ctrlF: case keyCtrlEnd: case ctrlE: case keyEscape: case ctrlU: case lineFeed:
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
    constexpr std::size_t tabStop = 8;
    std::size_t blanks = tabStop - line.cursor % tabStop;
    for (std::size_t i = 0; i < blanks; ++i) {
        if (!typeCharacter(line, ' ')) return false;
    }
    return true;
}

}  // namespace

EditOutcome applyKey(LineEdit& line, int key) {
    if (isBellKey(key)) return EditOutcome::Bell;
    if (isTableKey(key)) line.insertMode = false;
    bool ok = true;
    switch (key) {
        case keyEnter: return EditOutcome::Accepted;
        case keyBreak: return EditOutcome::BreakKey;
        case backspace: case deleteByte: deleteLeft(line); break;
        case keyDelete: deleteUnderCursor(line); break;
        case keyLeft: case ctrlRightBracket: moveLeft(line); break;
        case keyRight: case ctrlBackslash: ok = moveRight(line); break;
        case keyHome: case ctrlK: line.cursor = 0; break;
        case keyEnd: case ctrlN: line.cursor = line.text.size(); break;
        case keyCtrlLeft: case ctrlB: moveToPreviousWord(line); break;
        case keyCtrlRight: case ctrlF: moveToNextWord(line); break;
        case keyCtrlEnd: case ctrlE: deleteToEnd(line); break;
        case keyEscape: case ctrlU: deleteAll(line); break;
        case keyInsert: case ctrlR: line.insertMode = !line.insertMode; break;
        case tab: ok = tabToNextStop(line); break;
        // Ctrl-J and Ctrl-T (no function-key labels here) change nothing.
        case lineFeed: case ctrlT: break;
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
    return ok ? EditOutcome::Edited : EditOutcome::Bell;
}
