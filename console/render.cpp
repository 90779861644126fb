/*
 * Builds a refresh as one string: back to the start, glyphs in runs cut at line ends, erase, then
 * from the text's end to the cursor. Rows and columns come from dividing start column plus byte
 * index by the width, so each byte must fill one column.
 */
#include "console/render.h"

#include <algorithm>

#include "console/cp437.h"
#include "console/screen_size.h"

namespace {

void moveUp(std::string& out, int rows) {
    // Terminals take a count of 0 as 1, so no move must write nothing.
    if (rows > 0) out += "\x1b[" + std::to_string(rows) + "A";
}

void moveToColumn(std::string& out, int column) {
    out += '\r';
    if (column > 0) out += "\x1b[" + std::to_string(column) + "C";
}

}  // namespace

EditRefresh renderEditLine(int startColumn, int cursorRow, std::string_view text, std::size_t cursor) {
    EditRefresh r;
    moveUp(r.bytes, cursorRow);
    moveToColumn(r.bytes, startColumn);
    // One run of glyphs per screen line.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t position = static_cast<std::size_t>(startColumn) + i;
        // From column 75, ten bytes go out as five, a break at position 80, then five.
        if (position > 0 && position % consoleWidth == 0) r.bytes += "\r\n";
        std::size_t run = std::min(text.size() - i, consoleWidth - position % consoleWidth);
        appendTerminalGlyphs(r.bytes, text.substr(i, run));
        i += run;
    }
    std::size_t end = static_cast<std::size_t>(startColumn) + text.size();
    // The loop breaks only before a further glyph, so text that exactly fills a line needs its
    // break here to match `endRow`.
    if (!text.empty() && end % consoleWidth == 0) r.bytes += "\r\n";
    r.bytes += "\x1b[J";
    int endRow = static_cast<int>(end / consoleWidth);
    std::size_t target = static_cast<std::size_t>(startColumn) + cursor;
    r.cursorRow = static_cast<int>(target / consoleWidth);
    int targetColumn = static_cast<int>(target % consoleWidth);
    if (endRow != r.cursorRow || targetColumn != static_cast<int>(end % consoleWidth)) {
        moveUp(r.bytes, endRow - r.cursorRow);
        moveToColumn(r.bytes, targetColumn);
    }
    return r;
}
