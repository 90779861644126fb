// The console host over the process's standard input and output (POSIX).
// A terminal on standard input is put into raw mode for the whole run; the
// saved settings are put back exactly by restoreTerminal. Signals only set a
// flag and write a byte to a self-pipe that the input wait also watches:
// SIGINT becomes a typed Ctrl-C, SIGTERM and SIGHUP end the program at the
// next read, SIGPIPE is ignored so a closed output shows as a failed write.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "console/terminal.h"
#include "files/errors.h"

namespace {

termios savedSettings;
bool settingsSaved = false;

int selfPipe[2] = {-1, -1};
bool outputClosed = false;
// SIGINTs counted by the handler and those handed on as Ctrl-C by the reader:
// each counter has one writer, so no interrupt is lost between a read and a
// write of the other side.
volatile sig_atomic_t interruptsArrived = 0;
sig_atomic_t interruptsTaken = 0;
volatile sig_atomic_t endRequested = 0;

void onSignal(int signal) {
    int saved = errno;
    if (signal == SIGINT) {
        interruptsArrived = interruptsArrived + 1;
    } else {
        endRequested = 1;
    }
    if (selfPipe[1] >= 0) {
        char byte = 1;
        (void)!write(selfPipe[1], &byte, 1);
    }
    errno = saved;
}

void drainSelfPipe() {
    char bytes[64];
    while (read(selfPipe[0], bytes, sizeof bytes) > 0) {
    }
}

void makeSelfPipe() {
    if (selfPipe[0] >= 0 || pipe(selfPipe) != 0) return;
    for (int fd : selfPipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

// A standard descriptor that was not open would be reused by the self-pipe;
// /dev/null takes its place (an input that has ended, an output that is gone).
bool reserveDescriptor(int fd, int flags) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
    int opened = open("/dev/null", flags);
    if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
    }
    return true;
}

void installSignals() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a blocked read or wait returns to look at the flags
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void enterRawMode() {
    if (!isatty(0) || tcgetattr(0, &savedSettings) != 0) return;
    termios raw = savedSettings;
    // Input: no break signal, no CR to LF, no parity check, no stripping, no
    // flow control (Ctrl-Q and Ctrl-S are keys of their own).
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF);
    // Output: the console writes CR LF itself.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    // No echo, no line editing, no signals from Ctrl-C, Ctrl-Z or Ctrl-\.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSANOW, &raw) == 0) settingsSaved = true;
}

void checkEndRequested() {
    if (endRequested) throw ProgramEnd{};
}

int readStandardInput(char* buffer, int capacity, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        checkEndRequested();
        if (interruptsArrived != interruptsTaken) {
            interruptsTaken = interruptsTaken + 1;
            buffer[0] = 3;
            return 1;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        pollfd fds[2] = {{0, POLLIN, 0}, {selfPipe[0], POLLIN, 0}};
        int ready = poll(fds, selfPipe[0] >= 0 ? 2 : 1, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (ready == 0) return -1;
        if (fds[1].revents & POLLIN) {
            drainSelfPipe();
            continue;
        }
        if (fds[0].revents & POLLNVAL) return 0;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(0, buffer, static_cast<size_t>(capacity));
            if (n > 0) return static_cast<int>(n);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return 0;  // end of input, a hung-up terminal (EIO), or no input at all
        }
    }
}

void writeStandardOutput(std::string_view bytes) {
    if (outputClosed) throw ProgramEnd{};
    while (!bytes.empty()) {
        // A write blocked by a reader that does not read returns on a signal
        // (no restart); SIGTERM and SIGHUP must end the program even then.
        checkEndRequested();
        ssize_t n = write(1, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd out = {1, POLLOUT, 0};
            poll(&out, 1, 1000);
            continue;
        }
        throw ProgramEnd{};  // closed output, broken pipe, hung-up terminal
    }
}

// The pause before the key wait after a break; a signal that ends the
// program cuts it short.
void pauseBriefly() {
    pollfd fd = {selfPipe[0], POLLIN, 0};
    poll(&fd, selfPipe[0] >= 0 ? 1 : 0, 500);
}

}  // namespace

ConsoleHost openTerminal() {
    reserveDescriptor(0, O_RDONLY);
    outputClosed = reserveDescriptor(1, O_WRONLY);
    reserveDescriptor(2, O_WRONLY);
    makeSelfPipe();
    installSignals();
    enterRawMode();
    ConsoleHost host;
    host.inputIsTerminal = isatty(0) == 1;
    host.outputIsTerminal = isatty(1) == 1;
    host.readInput = readStandardInput;
    host.writeOutput = writeStandardOutput;
    host.pauseBriefly = pauseBriefly;
    return host;
}

void restoreTerminal() {
    if (!settingsSaved) return;
    while (tcsetattr(0, TCSADRAIN, &savedSettings) != 0 && errno == EINTR) {
    }
    settingsSaved = false;
}
