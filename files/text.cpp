// Byte-string helpers with 1-based positions; IllegalFunctionCall for positions, lengths
// and character codes out of range.
#include "files/text.h"

#include <algorithm>

#include "files/errors.h"

// Checks 1-based positions and turns them into 0-based offsets before touching the text. String
// results are new copies, while overwriteAt edits its argument; foldUpper applies upperLetter to
// each byte.
int findText(std::string_view text, std::string_view needle, int start) {
    const auto length = static_cast<long long>(text.size());
    if (start < 1 || start > length + 1) raiseError(ErrorNumber::IllegalFunctionCall);
    auto at = text.find(needle, static_cast<std::size_t>(start - 1));
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

void overwriteAt(std::string& text, int position, std::string_view piece) {
    if (position < 1 || static_cast<std::size_t>(position) > text.size()) raiseError(ErrorNumber::IllegalFunctionCall);
    auto from = static_cast<std::size_t>(position - 1);
    // Capping the count keeps the length unchanged: "ABCDE", position 4, piece "XYZ" gives from 3,
    // count 2 and "ABCXY".
    auto count = std::min(piece.size(), text.size() - from);
    text.replace(from, count, piece.substr(0, count));
}

std::string trimTrailingBlanks(std::string_view text) {
    auto end = text.find_last_not_of(' ');
    // An empty or all-blank text gives npos, hence length 0; "AB  " gives end 1 and keeps 2 bytes.
    return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string leftPart(std::string_view text, int n) {
    if (n < 0) raiseError(ErrorNumber::IllegalFunctionCall);
    // substr stops at the end, so a larger n returns the whole text.
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string characterText(int code) {
    if (code < 0 || code > 255) raiseError(ErrorNumber::IllegalFunctionCall);
    return std::string(1, static_cast<char>(static_cast<unsigned char>(code)));
}

char upperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string foldUpper(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = upperLetter(c);
    return folded;
}

std::string printableText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    // Bytes from 128 up become "?" whether char is signed (negative, below ' ') or unsigned (above
    // '~').
    for (char c : bytes) text += c >= ' ' && c <= '~' ? c : '?';
    return text;
}
