#include "console/interruptions.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace {

// Set by the control handler, which runs on a thread of its own.
std::atomic<int> firstSignal{0};

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    int expected = 0;
    firstSignal.compare_exchange_strong(expected, event == CTRL_C_EVENT ? SIGINT : SIGBREAK);
    return TRUE;
}

// What the default handler does with Ctrl-C and Ctrl-Break: the process ends
// with the status that says so.
void endByControl(int) {
    SetConsoleCtrlHandler(onControl, FALSE);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

Interruptions watchInterruptions() {
    SetConsoleCtrlHandler(onControl, TRUE);
    return Interruptions{[] { return firstSignal.load(); }, endByControl};
}
