// Temporary folders and the program run as a child process, over POSIX.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "program_run.h"

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tx2velkara-test-XXXXXX").string();
    // mkdtemp writes the real name over the six X's in the buffer it is given, so pattern has to
    // be a writable string with the X's last, and it names the folder only after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

// Runs the child under one thread and one poll loop, which feeds its input and drains both its
// outputs by turns, so neither side waits for ever on a full pipe. The loop ends when both outputs
// have ended or the time is up; only then is the child reaped and its status read. Throws when a
// pipe or the fork fails.
ProgramRun runProgram(const std::filesystem::path& directory, const RunOptions& options) {
    int toChild[2];
    int fromChild[2];
    int errorsFromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0 || pipe(errorsFromChild) != 0)
        throw std::runtime_error("pipe failed");
    // No process holds the reading end any more once the child starts.
    if (options.outputReaderGone) {
        close(fromChild[0]);
        // -1 marks the end as closed: the child's closing loop, the fcntl calls and the open flags
        // below all test for it, and this stream's text stays empty.
        fromChild[0] = -1;
    }
    if (options.errorsReaderGone) {
        close(errorsFromChild[0]);
        errorsFromChild[0] = -1;
    }
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        dup2(errorsFromChild[1], 2);
        // The copies on 0, 1 and 2 stay. The child's own copy of toChild[1] must go, or its
        // standard input would never come to an end.
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1], errorsFromChild[0], errorsFromChild[1]})
            if (fd >= 0) close(fd);
        // As a shell with job control starts a command, whatever the tests
        // were started under (a background job ignores SIGINT, nohup SIGHUP).
        for (int reset : {SIGPIPE, SIGINT, SIGHUP, SIGTERM}) signal(reset, SIG_DFL);
        // _exit leaves without flushing the stdio buffers copied from the parent, which would
        // otherwise be written twice. The caller sees 126 for a folder that cannot be entered and
        // 127 for a program that cannot be started.
        if (chdir(directory.c_str()) != 0) _exit(126);
        const char* program = options.program.c_str();
        std::vector<char*> argv;
        // After -c and its line, the shell takes the next word as $0 and the rest as $1 onwards.
        // With the second "sh" as $0, a line such as exec "$@" runs the program with its
        // arguments.
        if (!options.shellLine.empty()) {
            for (const char* word : {"sh", "-c", options.shellLine.c_str(), "sh"}) argv.push_back(const_cast<char*>(word));
        }
        argv.push_back(const_cast<char*>(program));
        for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // execv searches no PATH, and after the chdir a relative program path counts from
        // directory.
        execv(options.shellLine.empty() ? program : "/bin/sh", argv.data());
        _exit(127);
    }
    // The parent must give up the child's ends: while it held a writing end itself, read would
    // never return 0 and the loop would run to its deadline.
    close(toChild[0]);
    close(fromChild[1]);
    close(errorsFromChild[1]);
    // A blocking write of a long input could stop here while the child is itself stopped on a full
    // output pipe that only this loop empties.
    fcntl(toChild[1], F_SETFL, O_NONBLOCK);
    if (fromChild[0] >= 0) fcntl(fromChild[0], F_SETFL, O_NONBLOCK);
    if (errorsFromChild[0] >= 0) fcntl(errorsFromChild[0], F_SETFL, O_NONBLOCK);
    // The parent must not die of a closed pipe when the child ends early.
    signal(SIGPIPE, SIG_IGN);

    ProgramRun run;
    std::string input = options.input;
    size_t sent = 0;
    bool inputOpen = true;
    bool outputOpen = fromChild[0] >= 0;
    bool errorsOpen = errorsFromChild[0] >= 0;
    // Without a text to wait for, the condition counts as met from the start and inputAfter simply
    // follows input.
    bool done = options.when.empty();
    if (done) input += options.inputAfter;
    const bool holdInput = options.keepInputOpen || !done;
    // With nothing to send now or later, the child gets its end of input at once; the write branch
    // below, which closes otherwise, would never be reached.
    if (input.empty() && !holdInput) {
        close(toChild[1]);
        inputOpen = false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    while (outputOpen || errorsOpen) {
        bool sending = inputOpen && sent < input.size();
        // poll skips an entry whose descriptor is -1 and clears its revents, so each stream keeps
        // its place in the array. POLLOUT is asked for only while bytes remain, since an idle pipe
        // is always writable and would make the loop spin.
        pollfd fds[3] = {{outputOpen ? fromChild[0] : -1, POLLIN, 0},
                         {errorsOpen ? errorsFromChild[0] : -1, POLLIN, 0},
                         {sending ? toChild[1] : -1, POLLOUT, 0}};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // What was read before the limit stays in run; the closes and the waitpid after the loop
        // still take place.
        if (left.count() <= 0) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        poll(fds, 3, static_cast<int>(left.count()));
        if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
            ssize_t n = write(toChild[1], input.data() + sent, input.size() - sent);
            if (n > 0) sent += static_cast<size_t>(n);
            // A failed write means the child reads no more. A finished input is closed only once
            // done holds, because inputAfter may still have to go through the same pipe.
            if (n < 0 || (sent == input.size() && !options.keepInputOpen && done)) {
                close(toChild[1]);
                inputOpen = false;
            }
        }
        for (int i : {0, 1}) {
            // The end of a stream can come as POLLHUP without POLLIN, and only the read that
            // returns 0 closes it.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? run.output : run.errors).append(buffer, static_cast<size_t>(n));
            } else if (n == 0) {
                close(fds[i].fd);
                (i == 0 ? outputOpen : errorsOpen) = false;
            }
        }
        // The whole text so far is searched, as the awaited words may be split between two reads,
        // "Rea" in one and "dy" in the next.
        if (!done && (options.whenOnErrors ? run.errors : run.output).find(options.when) != std::string::npos) {
            done = true;
            // whenShown runs before the signal, the closing and the further input, so whatever it
            // prepares is in place when the child goes on.
            if (options.whenShown) options.whenShown();
            if (options.signal != 0) kill(pid, options.signal);
            if (options.closeOutput && outputOpen) {
                close(fromChild[0]);
                outputOpen = false;
            }
            input += options.inputAfter;
            // If inputAfter is empty and all else was sent, no POLLOUT is asked for again, so the
            // input has to be closed here.
            if (inputOpen && sent == input.size() && !options.keepInputOpen) {
                close(toChild[1]);
                inputOpen = false;
            }
        }
    }
    if (inputOpen) close(toChild[1]);
    if (outputOpen) close(fromChild[0]);
    if (errorsOpen) close(errorsFromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.endingSignal = WTERMSIG(status);
    return run;
}

// Inside single quotes a shell takes everything literally except the quote itself, which is
// written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

CommandRun runCommand(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory, std::string_view input, int timeoutSeconds) {
    // The streams go through files beside the folder, never inside it, so
    // that the folder shows only what the program made.
    TempDir streams;
    writeFile(streams.path / "input", input);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Opened before the chdir, so that the paths hold even if the temporary folder's path is
        // relative.
        int in = open((streams.path / "input").c_str(), O_RDONLY);
        int out = open((streams.path / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open((streams.path / "errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    CommandRun run;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The second waitpid reaps the killed child. The result goes back as it was
            // constructed, without status or output.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    run.output = readFile(streams.path / "output");
    run.errors = readFile(streams.path / "errors");
    return run;
}
