// The line editor's key table, on the edit state alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "console/line_edit.h"

namespace {

// The cursor is an index into the text counted from 0 and is taken as given, so a case must keep
// it between 0 and the length of the text. Left out, insertMode is false, which is overwriting.
LineEdit edited(const std::string& text, std::size_t cursor, bool insertMode = false) {
    LineEdit line;
    line.text = text;
    line.cursor = cursor;
    line.insertMode = insertMode;
    return line;
}

// The keys go one after another into a copy of start; text, cursor and insertMode are the state
// expected after the last one, and what labels a failure.
struct EditCase {
    const char* what;
    LineEdit start;
    std::vector<int> keys;
    std::string text;
    std::size_t cursor;
    bool insertMode;
};

TEST(LineEditor, KeyTable) {
    // Plain numbers below 32 are control codes, so 18 is Ctrl-R. Cursor movements end insert mode,
    // while Backspace, Del and Tab keep it. Tab goes to the next multiple of 8: from cursor 1 in
    // "abcdefghij" seven blanks replace b to h and the length stays 10, but in insert mode they
    // push the rest along, so "ab" grows to 9. Words break at punctuation too: in "a.b..c" two
    // steps back from 6 stop at 5 and then at 2.
    const EditCase cases[] = {
        {"typing appends", edited("", 0), {'a', 'b'}, "ab", 2, false},
        {"overwrite is the start mode", edited("abc", 0), {'x'}, "xbc", 1, false},
        {"Ins inserts", edited("abc", 1), {keyInsert, 'x'}, "axbc", 2, true},
        {"Ctrl-R inserts", edited("abc", 1), {18, 'x', 'y'}, "axybc", 3, true},
        {"Ins twice overwrites", edited("abc", 0), {keyInsert, keyInsert, 'x'}, "xbc", 1, false},
        {"Backspace deletes left", edited("abc", 2), {8}, "ac", 1, false},
        {"Backspace as DEL byte", edited("abc", 3), {127}, "ab", 2, false},
        {"Backspace at the start deletes under", edited("abc", 0), {8}, "bc", 0, false},
        {"Backspace keeps insert", edited("abc", 2, true), {8}, "ac", 1, true},
        {"Del deletes under", edited("abc", 1), {keyDelete}, "ac", 1, false},
        {"Del at the end", edited("abc", 3), {keyDelete}, "abc", 3, false},
        {"Del keeps insert", edited("abc", 1, true), {keyDelete}, "ac", 1, true},
        {"Left", edited("abc", 2), {keyLeft}, "abc", 1, false},
        {"Ctrl-] is Left", edited("abc", 2), {29}, "abc", 1, false},
        {"Left at the start", edited("abc", 0), {keyLeft}, "abc", 0, false},
        {"Left ends insert", edited("abc", 2, true), {keyLeft}, "abc", 1, false},
        {"Right", edited("abc", 1), {keyRight}, "abc", 2, false},
        {"Right at the end adds a blank", edited("abc", 3), {28}, "abc ", 4, false},
        {"Home", edited("abc", 2), {keyHome}, "abc", 0, false},
        {"Ctrl-K is Home", edited("abc", 2, true), {11}, "abc", 0, false},
        {"End", edited("abc", 0), {keyEnd}, "abc", 3, false},
        {"Ctrl-N is End", edited("abc", 0), {14}, "abc", 3, false},
        {"previous word", edited("one two three", 10), {keyCtrlLeft}, "one two three", 8, false},
        {"previous word from a word start", edited("one two", 4), {2}, "one two", 0, false},
        {"previous word over punctuation", edited("a.b..c", 6), {2, 2}, "a.b..c", 2, false},
        {"next word", edited("one two three", 1), {keyCtrlRight}, "one two three", 4, false},
        {"next word at the last", edited("one two", 5), {6}, "one two", 7, false},
        {"Ctrl-End deletes to the end", edited("abcdef", 2), {keyCtrlEnd}, "ab", 2, false},
        {"Ctrl-E", edited("abcdef", 0, true), {5}, "", 0, false},
        {"Esc deletes all", edited("abcdef", 3), {keyEscape}, "", 0, false},
        {"Ctrl-U deletes all", edited("abcdef", 3), {21}, "", 0, false},
        {"Tab to the next stop", edited("ab", 2), {9}, "ab      ", 8, false},
        {"Tab from a stop", edited("", 0), {9}, "        ", 8, false},
        {"Tab overwrites", edited("abcdefghij", 1), {9}, "a       ij", 8, false},
        {"Tab inserts in insert mode", edited("ab", 1, true), {9}, "a       b", 8, true},
        {"Ctrl-J ignored, ends insert", edited("ab", 1, true), {10}, "ab", 1, false},
        {"Ctrl-T changes nothing", edited("ab", 1, true), {20}, "ab", 1, true},
        {"function keys ignored", edited("ab", 1), {keyF1, keyF1 + 11, keyPageUp, keyPageDown, keyShiftTab, keyAltDigit + 3, keyIgnored}, "ab", 1, false},
        {"other controls are bytes", edited("", 0), {1, 4, 15, 16, 17, 19, 22, 26}, "\x01\x04\x0f\x10\x11\x13\x16\x1a", 8, false},
        {"a glyph of a control byte is that byte", edited("", 0), {keyLiteral + 13, keyLiteral + 27}, "\x0d\x1b", 2, false},
        {"high bytes", edited("", 0), {0xe9, 0x82}, "\xe9\x82", 2, false},
    };
    for (const EditCase& c : cases) {
        // applyKey changes the line in place and the table is const, so each case works on a copy.
        LineEdit line = c.start;
        // Edited is also the answer for keys that are ignored or find nothing to do, such as Del
        // at the end, so it does not tell that the text changed.
        for (int key : c.keys) EXPECT_EQ(applyKey(line, key), EditOutcome::Edited) << c.what;
        EXPECT_EQ(line.text, c.text) << c.what;
        EXPECT_EQ(line.cursor, c.cursor) << c.what;
        EXPECT_EQ(line.insertMode, c.insertMode) << c.what;
    }
}

TEST(LineEditor, BellKeysChangeNothing) {
    // The line starts with its cursor inside the text and insert mode on, so a key that moved,
    // deleted or ended insert mode would show. Ctrl-J, by contrast, is ignored without the bell
    // but ends insert mode.
    for (int key : {keyUp, keyDown, keyCtrlHome, keyCtrlPageDown, keyAltLetter, keyAltLetter + 25, 7, 12, keyRefused}) {
        LineEdit line = edited("abc", 1, true);
        EXPECT_EQ(applyKey(line, key), EditOutcome::Bell) << key;
        EXPECT_EQ(line.text, "abc");
        EXPECT_EQ(line.cursor, 1u);
        EXPECT_TRUE(line.insertMode);
    }
}

TEST(LineEditor, EnterAndBreak) {
    LineEdit line = edited("abc", 1);
    // The cursor stands after the "a", yet Enter must accept the whole text and not cut it there.
    EXPECT_EQ(applyKey(line, keyEnter), EditOutcome::Accepted);
    EXPECT_EQ(applyKey(line, keyBreak), EditOutcome::BreakKey);
    EXPECT_EQ(line.text, "abc");
}

TEST(LineEditor, FullLineRefusesGrowthWithTheBell) {
    LineEdit line = edited(std::string(255, 'a'), 255);
    // At the end of the line a character, the blank that Right adds and the blanks of Tab would
    // each make it longer than 255.
    EXPECT_EQ(applyKey(line, 'b'), EditOutcome::Bell);
    EXPECT_EQ(applyKey(line, keyRight), EditOutcome::Bell);
    EXPECT_EQ(applyKey(line, 9), EditOutcome::Bell);
    EXPECT_EQ(line.text.size(), 255u);
    // Overwriting inside a full line is still allowed; inserting is not.
    line.cursor = 0;
    EXPECT_EQ(applyKey(line, 'b'), EditOutcome::Edited);
    EXPECT_EQ(line.text[0], 'b');
    // The overwriting left the cursor at 1, inside the line; with insert mode on, the next
    // character would have to push the rest to 256.
    applyKey(line, keyInsert);
    EXPECT_EQ(applyKey(line, 'c'), EditOutcome::Bell);
    EXPECT_EQ(line.text.size(), 255u);
    // Tab stops at the limit.
    LineEdit nearlyFull = edited(std::string(252, 'a'), 252);
    // From 252 the next tab stop is 256, four blanks away. Three fit, bringing the line to 255,
    // and the fourth rings the bell. So Bell can come back from a key that did change the text.
    EXPECT_EQ(applyKey(nearlyFull, 9), EditOutcome::Bell);
    EXPECT_EQ(nearlyFull.text.size(), 255u);
}

}  // namespace
