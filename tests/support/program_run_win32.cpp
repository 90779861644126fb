// Temporary folders and the program run as a child process, over the Windows
// API: the child's standard input, output and error are pipes, fed and
// drained by threads of their own so that no side can block another.
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "program_run.h"

namespace {

// The first call measures and the second converts. The length is passed explicitly, so no
// terminating zero is counted; an empty text gives length 0 and an empty result.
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

// The security attributes make both ends inheritable, so the parent's end is taken out again. A
// child that inherited the writing end of its own input would not see it end when the parent
// closes its handle.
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
        // The counter grows with each attempt, so a name that is already taken is followed by a
        // different one; `CreateDirectoryW` fails on an existing folder.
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

// Runs the program with the options POSIX runs it with, but for those a
// Windows child cannot take: a signal, a shell line around it, and an output
// pipe without a reader.
ProgramRun runProgram(const std::filesystem::path& directory, const RunOptions& options) {
    if (options.signal != 0 || !options.shellLine.empty() || options.outputReaderGone || options.errorsReaderGone)
        throw std::runtime_error("signals, shell lines and an output without a reader are not run on Windows");
    Pipe toChild = makePipe(true);
    Pipe fromChild = makePipe(false);
    Pipe errorsFromChild = makePipe(false);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = toChild.read;
    startup.hStdOutput = fromChild.write;
    startup.hStdError = errorsFromChild.write;
    std::wstring commandLine = L"\"" + wide(options.program) + L"\"";
    for (const std::string& argument : options.arguments) commandLine += L" \"" + wide(argument) + L"\"";
    PROCESS_INFORMATION child{};
    BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  directory.wstring().c_str(), &startup, &child);
    CloseHandle(toChild.read);
    CloseHandle(fromChild.write);
    CloseHandle(errorsFromChild.write);
    if (!started) {
        CloseHandle(toChild.write);
        CloseHandle(fromChild.read);
        CloseHandle(errorsFromChild.read);
        throw std::runtime_error("CreateProcessW failed");
    }

    ProgramRun run;
    std::mutex lock;
    std::condition_variable changed;
    bool shown = options.when.empty();  // `when` has appeared on standard output
    bool ended = false;
    auto sendAll = [&](const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            DWORD went = 0;
            if (!WriteFile(toChild.write, bytes.data() + sent, static_cast<DWORD>(bytes.size() - sent), &went,
                           nullptr))
                return;  // the child has ended or closed its input
            sent += went;
        }
    };
    std::thread feeder([&] {
        sendAll(options.input);
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return shown || ended; });
        }
        sendAll(options.inputAfter);
        if (options.keepInputOpen) {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return ended; });
        }
        CloseHandle(toChild.write);
    });
    std::thread drainer([&] {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(fromChild.read, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            std::lock_guard<std::mutex> held(lock);
            run.output.append(buffer, got);
            if (!shown && (options.whenOnErrors ? run.errors : run.output).find(options.when) != std::string::npos) {
                if (options.whenShown) options.whenShown();
                shown = true;
                changed.notify_all();
                if (options.closeOutput) break;
            }
        }
        CloseHandle(fromChild.read);
    });
    std::thread errorDrainer([&] {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(errorsFromChild.read, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            std::lock_guard<std::mutex> held(lock);
            run.errors.append(buffer, got);
        }
        CloseHandle(errorsFromChild.read);
    });
    if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(options.timeoutSeconds) * 1000) == WAIT_TIMEOUT) {
        run.timedOut = true;
        TerminateProcess(child.hProcess, 255);
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    {
        std::lock_guard<std::mutex> held(lock);
        ended = true;
        changed.notify_all();
    }
    feeder.join();
    drainer.join();
    errorDrainer.join();
    DWORD status = 0;
    if (!run.timedOut && GetExitCodeProcess(child.hProcess, &status)) run.exitStatus = static_cast<int>(status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return run;
}

// The command interpreter takes a name in double quotes as it is (the test
// folders' names hold no double quote).
std::string shellQuote(const std::string& text) { return "\"" + text + "\""; }

// Goes through `runProgram`, so the streams are pipes here, and after a timeout the text captured
// up to then is still returned.
CommandRun runCommand(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory, std::string_view input, int timeoutSeconds) {
    RunOptions options;
    options.program = program;
    options.arguments = arguments;
    options.input = std::string(input);
    options.timeoutSeconds = timeoutSeconds;
    ProgramRun run = runProgram(directory, options);
    return CommandRun{run.output, run.errors, run.timedOut ? -1 : run.exitStatus};
}
