/*
 * Turns terminal bytes into key codes, and key codes into the strings the key poll gives.
 * decodeTerminalKey picks a decoder by the first byte: 27 starts an escape sequence, 0x80 and up a
 * UTF-8 character, and other bytes are their own key. The decoders see the whole buffer and return
 * a key with the number of bytes it used, so a caller can drop those and decode the rest. Nothing
 * is remembered between calls: an unfinished sequence is decoded again from its ESC once more
 * bytes are there.
 */
#include "console/keys.h"

#include <algorithm>
#include <array>

#include "console/cp437.h"
#include "console/utf8.h"

namespace {

// The three ranges do not overlap, so each scan in decodeCsi stops exactly where the next part of
// the sequence begins.
bool isParameterByte(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediateByte(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool isFinalByte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// The first number of a parameter list and whether ";5" (Ctrl) is among the
// modifiers.
struct Parameters {
    int first = 0;
    // Stays 1 without a ';', and becomes 0 when no digit follows the ';'.
    int modifier = 1;
};

// Numbers are capped far above any key's code (the largest is 24) so that a
// long run of digits in a hostile sequence cannot overflow.
constexpr int parameterCap = 100000;

// Reads at most two numbers and leaves the rest: "1;5;7" gives first 1 and modifier 5, an empty
// list 0 and 1.
Parameters readParameters(std::string_view p) {
    Parameters out;
    std::size_t i = 0;
    int value = 0;
    while (i < p.size() && p[i] >= '0' && p[i] <= '9') value = std::min(value * 10 + (p[i++] - '0'), parameterCap);
    out.first = value;
    if (i < p.size() && p[i] == ';') {
        ++i;
        int modifier = 0;
        while (i < p.size() && p[i] >= '0' && p[i] <= '9') modifier = std::min(modifier * 10 + (p[i++] - '0'), parameterCap);
        out.modifier = modifier;
    }
    return out;
}

bool withCtrl(const Parameters& p) { return p.modifier == 5; }

// Serves both CSI and SS3 sequences. Ctrl matters only for C, D, H and F; with the other letters
// it is dropped, so Ctrl-Up is plain Up.
int letterKey(char final, bool ctrl) {
    switch (final) {
        case 'A': return keyUp;
        case 'B': return keyDown;
        case 'C': return ctrl ? keyCtrlRight : keyRight;
        case 'D': return ctrl ? keyCtrlLeft : keyLeft;
        case 'H': return ctrl ? keyCtrlHome : keyHome;
        case 'F': return ctrl ? keyCtrlEnd : keyEnd;
        case 'P': return keyF1;
        case 'Q': return keyF1 + 1;
        case 'R': return keyF1 + 2;
        case 'S': return keyF1 + 3;
        default: return keyIgnored;
    }
}

int tildeKey(const Parameters& p) {
    bool ctrl = withCtrl(p);
    switch (p.first) {
        // Terminals differ in the number they send for Home and End, so both are taken.
        case 1: case 7: return ctrl ? keyCtrlHome : keyHome;
        case 4: case 8: return ctrl ? keyCtrlEnd : keyEnd;
        case 2: return keyInsert;
        case 3: return keyDelete;
        case 5: return keyPageUp;
        case 6: return ctrl ? keyCtrlPageDown : keyPageDown;
        // The numbers skip 16 and 22, hence three runs: 15 gives keyF1 + 4, 17 gives keyF1 + 5, 23
        // gives keyF1 + 10.
        case 11: case 12: case 13: case 14: case 15: return keyF1 + p.first - 11;
        case 17: case 18: case 19: case 20: case 21: return keyF1 + 5 + p.first - 17;
        case 23: case 24: return keyF1 + 10 + p.first - 23;
        default: return keyIgnored;
    }
}

// ESC [ parameters intermediates final.
DecodedKey decodeCsi(std::string_view b, bool moreMayCome) {
    std::size_t i = 2;
    // The Linux console's F1..F5: ESC [ [ letter.
    if (i < b.size() && b[i] == '[') {
        if (i + 1 < b.size()) {
            char letter = b[i + 1];
            // ESC [ [ C gives keyF1 + 2 and uses 4 bytes; a letter outside A..E is used up as
            // well, so it is not typed.
            return {letter >= 'A' && letter <= 'E' ? keyF1 + (letter - 'A') : keyIgnored, i + 2};
        }
        return moreMayCome ? DecodedKey{keyIgnored, 0} : DecodedKey{keyIgnored, b.size()};
    }
    std::size_t parametersStart = i;
    while (i < b.size() && isParameterByte(static_cast<unsigned char>(b[i]))) ++i;
    std::size_t parametersEnd = i;
    while (i < b.size() && isIntermediateByte(static_cast<unsigned char>(b[i]))) ++i;
    if (i == b.size()) return moreMayCome ? DecodedKey{keyIgnored, 0} : DecodedKey{keyIgnored, b.size()};
    unsigned char final = static_cast<unsigned char>(b[i]);
    // A broken sequence: drop what belongs to it, keep the stray byte.
    if (!isFinalByte(final)) return {keyIgnored, i};
    // For ESC [ 1 ; 5 C the scan stops at i = 5 with the parameters "1;5", which gives
    // keyCtrlRight and 6 bytes used.
    Parameters p = readParameters(b.substr(parametersStart, parametersEnd - parametersStart));
    // Must come before the final byte is looked at: with an intermediate byte, a final 'A' does
    // not mean Up.
    if (parametersEnd != i) return {keyIgnored, i + 1};
    if (final == '~') return {tildeKey(p), i + 1};
    if (final == 'Z') return {keyShiftTab, i + 1};
    return {letterKey(static_cast<char>(final), withCtrl(p)), i + 1};
}

// ESC O [digits] letter.
DecodedKey decodeSs3(std::string_view b, bool moreMayCome) {
    std::size_t i = 2;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') ++i;
    if (i == b.size()) {
        if (moreMayCome) return {keyIgnored, 0};
        // ESC O and nothing after it: Alt-O.
        return i == 2 ? DecodedKey{keyAltLetter + ('o' - 'a'), 2} : DecodedKey{keyIgnored, i};
    }
    if (!isFinalByte(static_cast<unsigned char>(b[i]))) return {keyIgnored, i};
    Parameters p = readParameters(b.substr(2, i - 2));
    // Here the modifier is the first number, not the second: ESC O 5 C is Ctrl-Right.
    return {letterKey(b[i], p.first == 5), i + 1};
}

DecodedKey decodeEscape(std::string_view b, bool moreMayCome) {
    // A lone ESC may be the Esc key or the start of a sequence; only the lack of further bytes
    // decides it.
    if (b.size() == 1) return moreMayCome ? DecodedKey{keyEscape, 0} : DecodedKey{keyEscape, 1};
    unsigned char next = static_cast<unsigned char>(b[1]);
    // '[' and 'O' are tested before the letters, or 'O' would be taken as Alt-O and its sequence
    // never read.
    if (next == '[') return decodeCsi(b, moreMayCome);
    if (next == 'O') return decodeSs3(b, moreMayCome);
    if (next >= '0' && next <= '9') return {keyAltDigit + (next - '0'), 2};
    if (next >= 'a' && next <= 'z') return {keyAltLetter + (next - 'a'), 2};
    if (next >= 'A' && next <= 'Z') return {keyAltLetter + (next - 'A'), 2};
    // The character goes together with its ESC, so an unknown Alt combination types nothing.
    if (next > 32 && next < 127) return {keyIgnored, 2};
    // ESC before a control byte or another ESC: the Esc key on its own.
    return {keyEscape, 1};
}

DecodedKey decodeUtf8(std::string_view b, bool moreMayCome) {
    Utf8Sequence sequence = readUtf8Sequence(b);
    if (sequence.cut && moreMayCome) return {keyRefused, 0};
    if (!sequence.complete) return {keyRefused, sequence.length};
    int byte = cp437ByteOf(sequence.codePoint);
    if (byte < 0) return {keyRefused, sequence.length};
    // Moved out of the control range so that a typed glyph does not act as a key: the heart is
    // byte 3, the same as keyBreak, and becomes 403.
    if (byte < 32 || byte == 127) return {keyLiteral + byte, sequence.length};
    return {byte, sequence.length};
}

}  // namespace

DecodedKey decodeTerminalKey(std::string_view bytes, bool moreMayCome) {
    // Unsigned, since a plain char may be negative from 0x80 up and would fail the test below.
    unsigned char first = static_cast<unsigned char>(bytes[0]);
    if (first == 27) return decodeEscape(bytes, moreMayCome);
    if (first >= 0x80) return decodeUtf8(bytes, moreMayCome);
    // On a terminal Enter is CR; LF is Ctrl-J.
    return {first, 1};
}

int pipedKey(unsigned char byte) {
    // CR needs no case of its own, as its value 13 is already keyEnter.
    if (byte == '\n') return keyEnter;
    return byte;
}

std::string pollKeyText(int key) {
    // Built from a list of characters, because a C string would end at the leading zero byte.
    auto scan = [](int code) { return std::string{'\0', static_cast<char>(code)}; };
    if (key >= 0 && key < 256) return std::string(1, static_cast<char>(key));
    // The shift by keyLiteral is undone: the poll gives the same single byte for a glyph as for
    // its control key.
    if (key >= keyLiteral && key < keyLiteral + 256) return std::string(1, static_cast<char>(key - keyLiteral));
    if (key >= keyF1 && key < keyF1 + 10) return scan(59 + key - keyF1);
    // F11 and F12 do not follow on from F10: F10 gives 68, F11 gives 133.
    if (key >= keyF1 + 10 && key < keyF1 + 12) return scan(133 + key - keyF1 - 10);
    if (key >= keyAltDigit && key < keyAltDigit + 10) {
        int digit = key - keyAltDigit;
        // Zero comes after nine: Alt-1 gives 120, Alt-9 gives 128, Alt-0 gives 129.
        return scan(digit == 0 ? 129 : 119 + digit);
    }
    if (key >= keyAltLetter && key < keyAltLetter + 26) {
        // Scan codes of the letter keys, in alphabetical order.
        static constexpr std::array<int, 26> letters = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
        return scan(letters[static_cast<std::size_t>(key - keyAltLetter)]);
    }
    switch (key) {
        case keyUp: return scan(72);
        case keyDown: return scan(80);
        case keyLeft: return scan(75);
        case keyRight: return scan(77);
        case keyHome: return scan(71);
        case keyEnd: return scan(79);
        case keyInsert: return scan(82);
        case keyDelete: return scan(83);
        case keyPageUp: return scan(73);
        case keyPageDown: return scan(81);
        case keyCtrlLeft: return scan(115);
        case keyCtrlRight: return scan(116);
        case keyCtrlHome: return scan(119);
        case keyCtrlEnd: return scan(117);
        case keyCtrlPageDown: return scan(118);
        case keyShiftTab: return scan(15);
        // Ignored and refused keys and the end of input give an empty string, just as when no key
        // is waiting.
        default: return {};
    }
}
