// Temporary folders and the program run as a child process, over the Windows
// API: the child's standard input and output are pipes, fed and drained by
// threads of their own so that neither side can block the other.
#include <windows.h>

#include <stdexcept>
#include <thread>

#include "program_run.h"

namespace {

std::wstring wide(const std::string& text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

// A pipe whose one end the child inherits and whose other end it does not.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

Pipe makePipe(bool childReads) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Pipe pipe;
    if (!CreatePipe(&pipe.read, &pipe.write, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(childReads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

}  // namespace

TempDir::TempDir() {
    static unsigned counter = 0;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "tx2velkara-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(GetTickCount()) + "-" + std::to_string(++counter);
        std::filesystem::path candidate = base / name;
        if (CreateDirectoryW(candidate.wstring().c_str(), nullptr)) {
            path = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

ProgramRun runProgram(const std::filesystem::path& directory, std::string_view input, int timeoutSeconds,
                      const std::string& program) {
    Pipe toChild = makePipe(true);
    Pipe fromChild = makePipe(false);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = toChild.read;
    startup.hStdOutput = fromChild.write;
    startup.hStdError = fromChild.write;
    std::wstring commandLine = L"\"" + wide(program) + L"\"";
    PROCESS_INFORMATION child{};
    BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  directory.wstring().c_str(), &startup, &child);
    CloseHandle(toChild.read);
    CloseHandle(fromChild.write);
    if (!started) {
        CloseHandle(toChild.write);
        CloseHandle(fromChild.read);
        throw std::runtime_error("CreateProcessW failed");
    }

    ProgramRun run;
    std::string bytes(input);
    std::thread feeder([&] {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            DWORD went = 0;
            if (!WriteFile(toChild.write, bytes.data() + sent, static_cast<DWORD>(bytes.size() - sent), &went,
                           nullptr))
                break;  // the child has ended or closed its input
            sent += went;
        }
        CloseHandle(toChild.write);
    });
    std::thread drainer([&] {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(fromChild.read, buffer, sizeof buffer, &got, nullptr) && got > 0) run.output.append(buffer, got);
    });
    if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) == WAIT_TIMEOUT) {
        run.timedOut = true;
        TerminateProcess(child.hProcess, 255);
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    feeder.join();
    drainer.join();
    CloseHandle(fromChild.read);
    DWORD status = 0;
    if (!run.timedOut && GetExitCodeProcess(child.hProcess, &status)) run.exitStatus = static_cast<int>(status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return run;
}
