#include "files/standard_streams.h"

#include <windows.h>

#include <string>

namespace {

HANDLE standardHandle(StandardStream stream) {
    return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool isConsole(StandardStream stream) {
    DWORD mode = 0;
    return GetConsoleMode(standardHandle(stream), &mode) != 0;
}

}  // namespace

StreamWrite writeStandard(StandardStream stream, std::string_view bytes) {
    HANDLE handle = standardHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return StreamWrite::Failed;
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
