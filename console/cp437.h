// How single bytes look on a UTF-8 terminal: every byte outside 32..126 is
// shown as its code page 437 glyph, so no byte of a name ever acts as a
// control code. The reverse table takes a typed character back to its byte.
#pragma once

#include <string>
#include <string_view>

// Appends what a terminal shows for printed or typed bytes: 32..126 as
// themselves, every other byte as the UTF-8 form of its code page 437 glyph
// (byte 0 shows as a blank), one column each.
void appendTerminalGlyphs(std::string& out, std::string_view bytes);

// The byte whose glyph is `codePoint`, or -1 when code page 437 has none.
int cp437ByteOf(char32_t codePoint);
