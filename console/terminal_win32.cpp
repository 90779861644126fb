// The console host over the process's standard input and output (Windows).
// A console is what GetConsoleMode accepts (NUL and serial ports are
// character devices too, but no console). Console input is read as key
// records and turned into the bytes a terminal would send for the same keys,
// so the one key decoder serves both platforms; console output is written as
// UTF-16 with the terminal sequences processed by the console. Piped input and
// redirected output go through ReadFile and WriteFile untouched: no C runtime
// text mode, which would turn "\n" into CR LF and end input at byte 26.
//
// Ctrl-C in the program's input mode is a key record like any other. Ctrl-C
// from outside, Ctrl-Break and closing the window come through the control
// handler on a thread of their own: it only counts or marks them and sets an
// event that every wait of the reader also watches. Closing the window ends
// the program with the status of a hang-up elsewhere (128 + 1).
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>

#include "console/program_end.h"
#include "console/terminal.h"
#include "console/wide_text_win32.h"

namespace {

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;
bool inputIsConsole = false;
bool outputIsConsole = false;
bool outputClosed = false;

DWORD savedInputMode = 0;
DWORD savedOutputMode = 0;
bool inputModeSaved = false;
bool outputModeSaved = false;

HANDLE wake = nullptr;  // set by the control handler
// Interrupts counted by the handler and those handed on as Ctrl-C by the
// reader: each counter has one writer, so none is lost between them.
std::atomic<int> interruptsArrived{0};
int interruptsTaken = 0;
std::atomic<bool> endRequested{false};
HANDLE ended = nullptr;  // set once the terminal is restored, for the close handler
constexpr int closedStatus = exitAfterSignal(1);

// Bytes of key records already turned into terminal bytes, not yet read.
std::string translated;

BOOL WINAPI onControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            interruptsArrived.fetch_add(1);
            SetEvent(wake);
            return TRUE;
        default:
            // Closing the window, logging off, shutting down: the program
            // ends through its main loop; the process ends when this handler
            // returns, so wait (within the few seconds Windows allows) until
            // the terminal has been given back.
            endRequested = true;
            SetEvent(wake);
            WaitForSingleObject(ended, 4000);
            return TRUE;
    }
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void enterProgramModes() {
    if (inputIsConsole && GetConsoleMode(input, &savedInputMode)) {
        // No line input, no echo, and Ctrl-C as a key record.
        DWORD mode = savedInputMode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                                           ENABLE_ECHO_INPUT | ENABLE_WINDOW_INPUT |
                                                           ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
        if (SetConsoleMode(input, mode)) inputModeSaved = true;
    }
    if (outputIsConsole && GetConsoleMode(output, &savedOutputMode)) {
        DWORD mode = savedOutputMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                     DISABLE_NEWLINE_AUTO_RETURN;
        if (SetConsoleMode(output, mode)) outputModeSaved = true;
    }
}

void appendUtf8(std::string& bytes, char32_t c) {
    if (c < 0x80) {
        bytes += static_cast<char>(c);
    } else if (c < 0x800) {
        bytes += static_cast<char>(0xC0 | (c >> 6));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += static_cast<char>(0xE0 | (c >> 12));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (c >> 18));
        bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The sequence a terminal sends for a key that yields no character; empty
// for keys that send nothing (Shift, Ctrl, Alt on their own, and the rest).
std::string keySequence(WORD virtualKey, bool ctrl) {
    auto csi = [ctrl](const char* plain, char final) {
        return ctrl ? std::string("\x1b[1;5") + final : std::string(plain);
    };
    auto tilde = [ctrl](int code) {
        return "\x1b[" + std::to_string(code) + (ctrl ? ";5~" : "~");
    };
    switch (virtualKey) {
        case VK_UP: return csi("\x1b[A", 'A');
        case VK_DOWN: return csi("\x1b[B", 'B');
        case VK_RIGHT: return csi("\x1b[C", 'C');
        case VK_LEFT: return csi("\x1b[D", 'D');
        case VK_HOME: return csi("\x1b[H", 'H');
        case VK_END: return csi("\x1b[F", 'F');
        case VK_INSERT: return tilde(2);
        case VK_DELETE: return tilde(3);
        case VK_PRIOR: return tilde(5);
        case VK_NEXT: return tilde(6);
        case VK_F1: return "\x1bOP";
        case VK_F2: return "\x1bOQ";
        case VK_F3: return "\x1bOR";
        case VK_F4: return "\x1bOS";
        case VK_F5: return tilde(15);
        case VK_F6: return tilde(17);
        case VK_F7: return tilde(18);
        case VK_F8: return tilde(19);
        case VK_F9: return tilde(20);
        case VK_F10: return tilde(21);
        case VK_F11: return tilde(23);
        case VK_F12: return tilde(24);
        case VK_ESCAPE: return "\x1b";  // Esc may arrive with no character
        default: return {};
    }
}

// A key record as the bytes a terminal sends for it.
void translateKey(const KEY_EVENT_RECORD& key, std::string& bytes) {
    if (!key.bKeyDown) return;
    static wchar_t highSurrogate = 0;
    DWORD state = key.dwControlKeyState;
    bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    // AltGr arrives as right Alt with left Ctrl and types a character of its own.
    bool altGr = (state & RIGHT_ALT_PRESSED) && (state & LEFT_CTRL_PRESSED);
    bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) && !altGr;
    std::string one;
    wchar_t c = key.uChar.UnicodeChar;
    if (key.wVirtualKeyCode == VK_TAB && (state & SHIFT_PRESSED)) {
        one = "\x1b[Z";
    } else if (c >= 0xD800 && c < 0xDC00) {
        highSurrogate = c;
        return;
    } else if (c >= 0xDC00 && c < 0xE000) {
        if (highSurrogate == 0) return;
        appendUtf8(one, 0x10000 + ((static_cast<char32_t>(highSurrogate) - 0xD800) << 10) + (c - 0xDC00));
        highSurrogate = 0;
    } else if (c != 0) {
        if (alt) one = "\x1b";
        appendUtf8(one, static_cast<char32_t>(c));
    } else {
        one = keySequence(key.wVirtualKeyCode, ctrl);
    }
    for (WORD i = 0; i < (key.wRepeatCount == 0 ? 1 : key.wRepeatCount); ++i) bytes += one;
}

// Takes the waiting input records (the handle is signalled) and keeps the
// bytes of their keys.
void takeConsoleRecords() {
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input, &count) || count == 0) return;
    if (!ReadConsoleInputW(input, records, 64, &count)) return;
    for (DWORD i = 0; i < count; ++i)
        if (records[i].EventType == KEY_EVENT) translateKey(records[i].Event.KeyEvent, translated);
}

constexpr long pipeClosed = -1;
constexpr long pipeUnknown = -2;

// Bytes waiting in a pipe; pipeClosed once it is closed and empty,
// pipeUnknown where the pipe cannot be asked (a read must then wait).
long pipeBytesWaiting() {
    DWORD waiting = 0;
    if (PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr)) return static_cast<long>(waiting);
    return GetLastError() == ERROR_BROKEN_PIPE ? pipeClosed : pipeUnknown;
}

int handOut(char* buffer, int capacity) {
    int n = static_cast<int>(translated.size() < static_cast<std::size_t>(capacity) ? translated.size()
                                                                                     : static_cast<std::size_t>(capacity));
    translated.copy(buffer, static_cast<std::size_t>(n));
    translated.erase(0, static_cast<std::size_t>(n));
    return n;
}

int readFromFile(char* buffer, int capacity) {
    DWORD got = 0;
    if (!ReadFile(input, buffer, static_cast<DWORD>(capacity), &got, nullptr)) return 0;
    return static_cast<int>(got);
}

int readStandardInput(char* buffer, int capacity, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return 0;
    bool isPipe = !inputIsConsole && GetFileType(input) == FILE_TYPE_PIPE;
    for (;;) {
        if (endRequested) throw ProgramEnd{closedStatus};
        if (interruptsArrived.load() != interruptsTaken) {
            ++interruptsTaken;
            buffer[0] = 3;
            return 1;
        }
        if (!translated.empty()) return handOut(buffer, capacity);
        DWORD wait = INFINITE;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<DWORD>(left) : 0;
        }
        if (inputIsConsole) {
            HANDLE handles[2] = {wake, input};
            DWORD which = WaitForMultipleObjects(2, handles, FALSE, wait);
            if (which == WAIT_TIMEOUT) return -1;
            if (which == WAIT_OBJECT_0) {
                ResetEvent(wake);
                continue;
            }
            if (which != WAIT_OBJECT_0 + 1) return 0;
            takeConsoleRecords();
            continue;
        }
        if (!isPipe) return readFromFile(buffer, capacity);  // a file or a device: a read never waits long
        // A pipe cannot be waited on: look, then sleep a little on the event.
        long waiting = pipeBytesWaiting();
        if (waiting == pipeUnknown) return readFromFile(buffer, capacity);
        if (waiting == pipeClosed) return 0;
        if (waiting > 0) return readFromFile(buffer, capacity < waiting ? capacity : static_cast<int>(waiting));
        if (wait == 0) return -1;
        if (WaitForSingleObject(wake, wait < 10 ? wait : 10) == WAIT_OBJECT_0) ResetEvent(wake);
    }
}

void writeToConsole(std::string_view bytes) {
    const std::wstring wide = wideFromUtf8(bytes);
    std::size_t at = 0;
    while (at < wide.size()) {
        if (endRequested) throw ProgramEnd{closedStatus};
        DWORD written = 0;
        if (!WriteConsoleW(output, wide.data() + at, static_cast<DWORD>(wide.size() - at), &written, nullptr) ||
            written == 0)
            throw ProgramEnd{exitFailure};
        at += written;
    }
}

void writeStandardOutput(std::string_view bytes) {
    if (outputClosed) throw outputFailure;
    if (outputIsConsole) {
        writeToConsole(bytes);
        return;
    }
    while (!bytes.empty()) {
        if (endRequested) throw ProgramEnd{closedStatus};
        DWORD written = 0;
        if (!WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) {
            // A pipe whose reader has gone ends the program quietly; a full
            // disk or any other failure is said.
            DWORD error = GetLastError();
            if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) throw ProgramEnd{exitFailure};
            throw outputFailure;
        }
        bytes.remove_prefix(written);
    }
}

// The pause before the key wait after a break; an end from outside cuts it short.
void pauseBriefly() {
    if (!endRequested) WaitForSingleObject(wake, 500);
}

}  // namespace

ConsoleHost openTerminal() {
    input = GetStdHandle(STD_INPUT_HANDLE);
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    outputClosed = output == nullptr || output == INVALID_HANDLE_VALUE;
    inputIsConsole = isConsole(input);
    outputIsConsole = isConsole(output);
    if (wake == nullptr) wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (ended == nullptr) ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControl, TRUE);
    enterProgramModes();
    ConsoleHost host;
    host.inputIsTerminal = inputIsConsole;
    host.outputIsTerminal = outputIsConsole;
    host.readInput = readStandardInput;
    host.writeOutput = writeStandardOutput;
    host.pauseBriefly = pauseBriefly;
    return host;
}

void restoreTerminal() {
    if (inputModeSaved) {
        SetConsoleMode(input, savedInputMode);
        inputModeSaved = false;
    }
    if (outputModeSaved) {
        SetConsoleMode(output, savedOutputMode);
        outputModeSaved = false;
    }
    if (ended != nullptr) SetEvent(ended);
}

bool windowClosesWithProgram() {
    // Under wine the console is the terminal wine was started from, which
    // stays open (and counts the program alone, as Explorer's window would).
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr) return false;
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void holdClosingWindow(bool windowCloses) {
    if (!windowCloses) return;
    constexpr char notice[] = "Press any key to close this window.";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), notice, sizeof notice - 1, &written, nullptr);
    HANDLE keys = GetStdHandle(STD_INPUT_HANDLE);
    if (!isConsole(keys)) {
        // Piped input (the tests): one byte, or its end, is the key.
        char key = 0;
        DWORD got = 0;
        ReadFile(keys, &key, 1, &got, nullptr);
        return;
    }
    DWORD mode = 0;
    GetConsoleMode(keys, &mode);
    SetConsoleMode(keys, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    FlushConsoleInputBuffer(keys);  // a key pressed before the notice does not count
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!ReadConsoleInputW(keys, &record, 1, &count) || count == 0) break;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    }
    SetConsoleMode(keys, mode);
}
