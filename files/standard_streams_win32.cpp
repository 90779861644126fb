#include "files/standard_streams.h"

#include <windows.h>

#include <string>

#include "console/wide_text_win32.h"

namespace {

HANDLE standardHandle(StandardStream stream) {
    return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

bool isConsole(StandardStream stream) { return isConsole(standardHandle(stream)); }

// A console takes bytes in its own code page, in which the UTF-8 of a name
// shows as other glyphs ("José" as "Jos├⌐" in code page 437); given in
// UTF-16 it shows as typed.
StreamWrite writeConsole(HANDLE console, std::string_view bytes) {
    const std::wstring wide = wideFromUtf8(bytes);
    std::size_t at = 0;
    while (at < wide.size()) {
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + at, static_cast<DWORD>(wide.size() - at), &written, nullptr) ||
            written == 0)
            return StreamWrite::Failed;
        at += written;
    }
    return StreamWrite::Written;
}

}  // namespace

StreamWrite writeStandard(StandardStream stream, std::string_view bytes) {
    HANDLE handle = standardHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return StreamWrite::Failed;
    if (isConsole(handle)) return writeConsole(handle, bytes);
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) {
            DWORD error = GetLastError();
            return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ? StreamWrite::ReaderGone : StreamWrite::Failed;
        }
        bytes.remove_prefix(written);
    }
    return StreamWrite::Written;
}

void writeErrorLine(std::string_view line) {
    // A console needs CR LF to start the next line; a file or pipe gets LF,
    // as on Linux.
    writeStandard(StandardStream::Errors, std::string(line) + (isConsole(StandardStream::Errors) ? "\r\n" : "\n"));
}

// A process has one console: two console handles show on the same window.
bool errorsShareOutputTerminal() { return isConsole(StandardStream::Output) && isConsole(StandardStream::Errors); }

bool errorsAreTerminal() { return isConsole(StandardStream::Errors); }

// A line wraps at the width of the console's buffer, not of its window.
int errorsTerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    return GetConsoleScreenBufferInfo(standardHandle(StandardStream::Errors), &info) ? info.dwSize.X : 0;
}
