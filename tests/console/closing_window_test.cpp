// A run that ends with a line on standard error, in a console window that
// closes with the program (Windows, started from Explorer), shows a notice
// and waits for a key before the window goes. Wine cannot start the program
// so (its console is the terminal it runs in, which stays), so the check is
// given as the parameter here, over piped standard input and error.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "console/terminal.h"

namespace {

// What waits in the pipe `reading`, taken out.
std::string takeWaiting(HANDLE reading) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(reading, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) return {};
    std::string bytes(waiting, '\0');
    DWORD got = 0;
    ReadFile(reading, bytes.data(), waiting, &got, nullptr);
    bytes.resize(got);
    return bytes;
}

}  // namespace

TEST(ClosingWindow, WaitsForAKeyAfterTheNoticeOnlyWhereTheWindowCloses) {
    // Under wine no window closes with the program.
    EXPECT_FALSE(windowClosesWithProgram());
    struct Case {
        bool windowCloses;
        std::string errors;  // written to standard error
        std::string keysLeft;
    };
    for (const Case& c : {Case{true, "Press any key to close this window.", "y"}, Case{false, "", "xy"}}) {
        SCOPED_TRACE(c.windowCloses);
        HANDLE keysRead = nullptr;
        HANDLE keysWrite = nullptr;
        HANDLE errorsRead = nullptr;
        HANDLE errorsWrite = nullptr;
        ASSERT_TRUE(CreatePipe(&keysRead, &keysWrite, nullptr, 0));
        ASSERT_TRUE(CreatePipe(&errorsRead, &errorsWrite, nullptr, 0));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(keysWrite, "xy", 2, &written, nullptr));
        HANDLE savedInput = GetStdHandle(STD_INPUT_HANDLE);
        HANDLE savedErrors = GetStdHandle(STD_ERROR_HANDLE);
        SetStdHandle(STD_INPUT_HANDLE, keysRead);
        SetStdHandle(STD_ERROR_HANDLE, errorsWrite);
        holdClosingWindow(c.windowCloses);
        SetStdHandle(STD_INPUT_HANDLE, savedInput);
        SetStdHandle(STD_ERROR_HANDLE, savedErrors);
        EXPECT_EQ(takeWaiting(errorsRead), c.errors);
        EXPECT_EQ(takeWaiting(keysRead), c.keysLeft);
        for (HANDLE handle : {keysRead, keysWrite, errorsRead, errorsWrite}) CloseHandle(handle);
    }
}
