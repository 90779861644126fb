// Arbitrary key bytes through the key decoder, the line editor and the
// refresh of the edited line. The line never grows past its limit, the
// cursor stays inside it, and a refresh never sends a byte of the text to the
// terminal as a control code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "console/line_edit.h"
#include "console/render.h"

namespace {

void checkLine(const LineEdit& line) {
    if (line.text.size() > maxLineLength || line.cursor > line.text.size()) std::abort();
}

// Only the refresh's own sequences may hold control bytes: ESC [ n A/C/J, CR, LF.
void checkRefresh(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 27) {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[') std::abort();
            std::size_t j = i + 2;
            while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9') ++j;
            if (j >= bytes.size() || (bytes[j] != 'A' && bytes[j] != 'C' && bytes[j] != 'J')) std::abort();
            i = j;
        } else if ((c < 32 && c != '\r' && c != '\n') || c == 127) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    int startColumn = size > 0 ? data[0] % 80 : 0;

    // As a terminal sends them.
    LineEdit line;
    int row = 0;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        DecodedKey key = decodeTerminalKey(rest, false);
        if (key.consumed == 0 || key.consumed > rest.size()) std::abort();
        rest.remove_prefix(key.consumed);
        if (applyKey(line, key.key) == EditOutcome::Accepted) line = LineEdit{};
        checkLine(line);
        EditRefresh refresh = renderEditLine(startColumn, row, line.text, line.cursor);
        checkRefresh(refresh.bytes);
        row = refresh.cursorRow;
    }

    // As a pipe delivers them.
    LineEdit piped;
    for (unsigned char c : bytes) {
        if (applyKey(piped, pipedKey(c)) == EditOutcome::Accepted) piped = LineEdit{};
        checkLine(piped);
    }
    return 0;
}
