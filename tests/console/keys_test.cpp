// Decoding terminal bytes into keys, and what the key poll gives for them.
#include <gtest/gtest.h>

#include <string>

#include "console/keys.h"

namespace {

// With `true` as second argument more bytes may still follow, so each case must be decided on its
// own bytes. `consumed` is what a caller drops before decoding again: too few and the tail of a
// sequence turns up as typed characters, too many and the next key is lost.
TEST(KeyDecoder, SequencesAreConsumedWhole) {
    struct Case {
        std::string bytes;
        int key;
        std::size_t consumed;
    };
    // The parameter after the semicolon picks the variant: `ESC [ 1 ; 5 D` is keyCtrlLeft, while 2
    // in place of 5 falls back to plain keyLeft, both 6 bytes. A doubled escape takes one byte, so
    // the arrow behind it still decodes. Literals such as "\x1b" "a" are split because a hex
    // escape would swallow the following `a` as another digit.
    const Case cases[] = {
        {"a", 'a', 1},
        {"\r", keyEnter, 1},
        {"\n", 10, 1},
        {"\x03", keyBreak, 1},
        {"\x7f", 127, 1},
        {"\x1b[A", keyUp, 3},
        {"\x1bOA", keyUp, 3},
        {"\x1b[B", keyDown, 3},
        {"\x1b[C", keyRight, 3},
        {"\x1b[D", keyLeft, 3},
        {"\x1bOD", keyLeft, 3},
        {"\x1b[H", keyHome, 3},
        {"\x1bOH", keyHome, 3},
        {"\x1b[F", keyEnd, 3},
        {"\x1b[1~", keyHome, 4},
        {"\x1b[7~", keyHome, 4},
        {"\x1b[4~", keyEnd, 4},
        {"\x1b[8~", keyEnd, 4},
        {"\x1b[2~", keyInsert, 4},
        {"\x1b[3~", keyDelete, 4},
        {"\x1b[5~", keyPageUp, 4},
        {"\x1b[6~", keyPageDown, 4},
        {"\x1b[1;5D", keyCtrlLeft, 6},
        {"\x1b[1;5C", keyCtrlRight, 6},
        {"\x1b[1;5H", keyCtrlHome, 6},
        {"\x1b[1;5F", keyCtrlEnd, 6},
        {"\x1b[4;5~", keyCtrlEnd, 6},
        {"\x1b[6;5~", keyCtrlPageDown, 6},
        {"\x1b[1;2D", keyLeft, 6},
        {"\x1b[Z", keyShiftTab, 3},
        {"\x1bOP", keyF1, 3},
        {"\x1bOS", keyF1 + 3, 3},
        {"\x1b[15~", keyF1 + 4, 5},
        {"\x1b[21~", keyF1 + 9, 5},
        {"\x1b[24~", keyF1 + 11, 5},
        {"\x1b[[A", keyF1, 4},
        {"\x1b" "a", keyAltLetter, 2},
        {"\x1bZ", keyAltLetter + 25, 2},
        {"\x1b" "5", keyAltDigit + 5, 2},
        {"\x1b[200~", keyIgnored, 6},
        {"\x1b[?1;2c", keyIgnored, 7},
        {"\x1b[1$x", keyIgnored, 5},
        {"\x1b\x1b[A", keyEscape, 1},
        {"\x1b\r", keyEscape, 1},
        {"\x1b[A" "abc", keyUp, 3},
        {"\x1b[1\x1b[A", keyIgnored, 3},  // broken sequence: the next one stays
        // UTF-8: a code page 437 character is its byte, others are refused.
        {"\xc3\xa9", 0x82, 2},
        {"\xce\x98", 0xe9, 2},
        {"\xe2\x96\x91", 0xb0, 3},
        {"\xe2\x98\xba", keyLiteral + 1, 3},
        {"\xe2\x86\x90", keyLiteral + 27, 3},
        {"\xe2\x82\xac", keyRefused, 3},
        {"\xf0\x9f\x98\x80", keyRefused, 4},
        {"\x80", keyRefused, 1},
        {"\xc3" "a", keyRefused, 1},
        {"\xe2\x98" "a", keyRefused, 2},  // a broken sequence goes whole, the stray byte stays
        {"\xed\xa0\x80", keyRefused, 3},  // a surrogate
    };
    for (const Case& c : cases) {
        DecodedKey d = decodeTerminalKey(c.bytes, true);
        // PrintToString escapes the control bytes, so a failure message names the case without
        // sending a live sequence to the terminal.
        EXPECT_EQ(d.key, c.key) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.consumed, c.consumed) << testing::PrintToString(c.bytes);
    }
}

// Each input is the start of something longer, so it is decoded twice: first while more may come,
// then with the wait over. The second call must take every byte, or the rest would be read as new
// keys.
TEST(KeyDecoder, UnfinishedSequencesWaitThenResolve) {
    struct Case {
        std::string bytes;
        int key;  // once no more bytes come
    };
    // `ESC O` can open a function key or be Alt with the letter O; with nothing after it, it
    // becomes the letter, keyAltLetter + 14.
    for (Case c : {Case{"\x1b", keyEscape}, Case{"\x1b[", keyIgnored}, Case{"\x1b[1;5", keyIgnored},
                   Case{"\x1bO", keyAltLetter + ('o' - 'a')}, Case{"\xe2\x98", keyRefused}, Case{"\x1b[[", keyIgnored}}) {
        // Zero consumed is the signal to wait, so the key of this result is not looked at.
        EXPECT_EQ(decodeTerminalKey(c.bytes, true).consumed, 0u) << testing::PrintToString(c.bytes);
        DecodedKey d = decodeTerminalKey(c.bytes, false);
        EXPECT_EQ(d.key, c.key) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.consumed, c.bytes.size()) << testing::PrintToString(c.bytes);
    }
}

// Piped input goes byte by byte without sequences or UTF-8: 27 is Esc at once and 0xe9 stays 0xe9.
// A line feed is Enter here, whereas decodeTerminalKey gives 10 for it.
TEST(KeyDecoder, PipedBytesAreKeysAsTheyAre) {
    EXPECT_EQ(pipedKey('\n'), keyEnter);
    EXPECT_EQ(pipedKey('\r'), keyEnter);
    EXPECT_EQ(pipedKey(27), keyEscape);
    EXPECT_EQ(pipedKey(3), keyBreak);
    EXPECT_EQ(pipedKey(0xe9), 0xe9);
}

// Special keys give two bytes, a zero and a code. The expected strings carry the length 2 because
// a plain literal would end at that zero and compare as empty. Ignored and refused keys give empty
// text.
TEST(KeyPoll, TextForEachKind) {
    EXPECT_EQ(pollKeyText('a'), "a");
    EXPECT_EQ(pollKeyText(keyBreak), "\x03");
    EXPECT_EQ(pollKeyText(keyEscape), "\x1b");
    EXPECT_EQ(pollKeyText(keyLiteral + 1), "\x01");
    EXPECT_EQ(pollKeyText(keyUp), std::string("\0\x48", 2));
    EXPECT_EQ(pollKeyText(keyF1), std::string("\0\x3b", 2));
    EXPECT_EQ(pollKeyText(keyF1 + 11), std::string("\0\x86", 2));
    EXPECT_EQ(pollKeyText(keyAltLetter), std::string("\0\x1e", 2));
    EXPECT_EQ(pollKeyText(keyIgnored), "");
    EXPECT_EQ(pollKeyText(keyRefused), "");
}

}  // namespace
