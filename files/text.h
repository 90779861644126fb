// Byte-string helpers with the program's text rules: 1-based positions,
// nothing terminated, every byte value allowed. A position outside the text
// raises IllegalFunctionCall.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// 1-based position of the first match of `needle` in `text` at or after
// 1-based `start`, or 0. A start of 0 or below raises IllegalFunctionCall; a start just past the
// end finds nothing (0) and is no error; further past the end raises IllegalFunctionCall. An
// empty needle matches at `start` when start <= length + 1.
int findText(std::string_view text, std::string_view needle, int start = 1);

// Overwrites `text` in place from 1-based `position` with `piece`, never
// changing its length (what does not fit is dropped). A position below 1 or
// beyond the end raises IllegalFunctionCall.
void overwriteAt(std::string& text, int position, std::string_view piece);

// Removes trailing blanks (byte 32 only).
std::string trimTrailingBlanks(std::string_view text);

// The left part of at most n bytes (never padded). n < 0 raises 5.
std::string leftPart(std::string_view text, int n);

// A one-byte text for a character code; a code outside 0..255 raises IllegalFunctionCall.
std::string characterText(int code);

// The letters a to z in upper case, every other byte as it is: the folding of
// names, which leaves bytes beyond ASCII alone.
char upperLetter(char c);

// `text` with the letters a to z in upper case: names compared as file names
// are compared so.
std::string foldUpper(std::string_view text);

// Every byte outside printable ASCII shown as "?", as the lines on standard
// error show a name.
std::string printableText(std::string_view bytes);
