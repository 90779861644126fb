// Keys: typed bytes turned into key codes. Codes 0..255 are the bytes as
// typed (control characters included); keys that yield no character get
// made-up codes above 255, which keeps decoding apart from what each key does.
//
// A terminal sends xterm-style sequences: CSI ("ESC [") and SS3 ("ESC O")
// forms of the cursor and editing keys, ";5" for Ctrl, "~" codes for Ins, Del,
// PgUp, PgDn, Home, End and F5..F12, "ESC [ Z" for Shift-Tab, ESC followed by a
// key for Alt with that key. Characters arrive as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr int keyEnter = 13;
inline constexpr int keyEscape = 27;
inline constexpr int keyBreak = 3;

inline constexpr int keyUp = 256;
inline constexpr int keyDown = 257;
inline constexpr int keyLeft = 258;
inline constexpr int keyRight = 259;
inline constexpr int keyHome = 260;
inline constexpr int keyEnd = 261;
inline constexpr int keyInsert = 262;
inline constexpr int keyDelete = 263;
inline constexpr int keyPageUp = 264;
inline constexpr int keyPageDown = 265;
inline constexpr int keyCtrlLeft = 266;
inline constexpr int keyCtrlRight = 267;
inline constexpr int keyCtrlHome = 268;
inline constexpr int keyCtrlEnd = 269;
inline constexpr int keyCtrlPageDown = 270;
inline constexpr int keyShiftTab = 271;
inline constexpr int keyF1 = 280;          // F1..F12 are keyF1 + 0..11
inline constexpr int keyAltDigit = 300;    // Alt-0..Alt-9 are keyAltDigit + 0..9
inline constexpr int keyAltLetter = 310;   // Alt-A..Alt-Z are keyAltLetter + 0..25
inline constexpr int keyLiteral = 400;     // a typed glyph of a control byte: keyLiteral + byte
inline constexpr int keyIgnored = 700;     // an unknown sequence, consumed whole
inline constexpr int keyRefused = 701;     // a character without a byte of its own
inline constexpr int keyEndOfInput = 702;  // the input has ended (or the terminal hung up)

struct DecodedKey {
    int key = keyIgnored;
    std::size_t consumed = 0;  // 0: the bytes so far start a key but do not finish it
};

// Decodes the first key of `bytes` from a terminal. While `moreMayCome`, an
// unfinished sequence asks for more (consumed 0); once the short wait for the
// rest has passed it is taken as it stands: a lone ESC is the Esc key, a cut
// sequence is ignored. `bytes` must not be empty.
DecodedKey decodeTerminalKey(std::string_view bytes, bool moreMayCome);

// A byte of input that is not a terminal, as a key: no sequences, byte 27 is
// Esc, CR and LF are Enter.
int pipedKey(unsigned char byte);

// What the key poll gives for a key: one byte for a character, 0 and a scan
// code for other keys, nothing for keys that yield nothing.
std::string pollKeyText(int key);
