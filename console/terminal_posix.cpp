// The console host over the process's standard input and output (POSIX).
// A terminal on standard input is put into raw mode for the whole run; the
// saved settings are put back exactly by restoreTerminal. Signals only set a
// flag and write a byte to a self-pipe that the input wait also watches:
// SIGINT becomes a typed Ctrl-C, SIGTERM and SIGHUP end the program at the
// next read, SIGPIPE is ignored so a closed output shows as a failed write,
// SIGXFSZ is ignored so a file-size limit shows as a failed write too.
// SIGTSTP, SIGTTIN and SIGTTOU stop the program at the next read or write
// with the terminal given back first; once it is continued in the foreground
// the terminal goes back into raw mode and the console draws its edit line
// again.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "console/program_end.h"
#include "console/terminal.h"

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
volatile sig_atomic_t endRequested = 0;  // the number of the signal that ends the program
volatile sig_atomic_t stopRequested = 0; // the number of the signal that stops it

bool inputTerminal = false;      // as found at the start (a hung-up terminal no longer says so)
bool outputTerminal = false;
bool rawModeWanted = false;      // standard input is a terminal: raw mode while in the foreground
bool awaitingForeground = false; // stopped or started in the background: raw mode not yet entered
bool redrawWanted = false;       // continued in the foreground: the next read says so

void onSignal(int signal) {
    int saved = errno;
    if (signal == SIGINT) {
        interruptsArrived = interruptsArrived + 1;
    } else if (signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU) {
        stopRequested = signal;
    } else if (signal != SIGCONT) {
        endRequested = signal;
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
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) sigaction(signal, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

// The terminal's settings changed with SIGTTOU held back, so that a change
// made from the background neither stops the program nor keeps failing.
bool setTerminal(const termios& settings, int when) {
    sigset_t held;
    sigset_t previous;
    sigemptyset(&held);
    sigaddset(&held, SIGTTOU);
    sigprocmask(SIG_BLOCK, &held, &previous);
    int result;
    while ((result = tcsetattr(0, when, &settings)) != 0 && errno == EINTR) {
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return result == 0;
}

// The terminal that decides foreground and background: standard input, or
// else standard output. Without one, or on a terminal that is not the
// controlling one (no job control there), the program is in the foreground.
bool inForeground() {
    for (int fd : {0, 1}) {
        if (!isatty(fd)) continue;
        pid_t group = tcgetpgrp(fd);
        return group < 0 || group == getpgrp();
    }
    return true;
}

// Reads the terminal's settings afresh (the user may have changed them while
// the program was stopped) and puts it into raw mode.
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
    if (setTerminal(raw, TCSANOW)) settingsSaved = true;
}

// Stops the process as `signal` would have, with the terminal given back
// first; returns once it has been continued.
void stopProcess(int signal) {
    restoreTerminal();
    struct sigaction stop {};
    struct sigaction previous {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(signal, &stop, &previous);
    raise(signal);
    sigaction(signal, &previous, nullptr);
    awaitingForeground = true;
}

// A stop asked for is carried out; once the program is in the foreground
// again, raw mode comes back and the console is told to redraw.
void followJobControl() {
    if (int signal = stopRequested; signal != 0) {
        stopRequested = 0;
        stopProcess(signal);
    }
    if (awaitingForeground && inForeground()) {
        awaitingForeground = false;
        if (rawModeWanted) enterRawMode();
        redrawWanted = true;
    }
}

void checkEndRequested() {
    if (int signal = endRequested; signal != 0) throw ProgramEnd{exitAfterSignal(signal)};
}

// End of input on a terminal is a hang-up: the program ends as after SIGHUP.
int endOfInput() {
    if (inputTerminal) throw ProgramEnd{exitAfterSignal(SIGHUP)};
    return 0;
}

int readStandardInput(char* buffer, int capacity, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    bool stoppedToWait = false;
    for (;;) {
        checkEndRequested();
        followJobControl();
        // Waiting for input in the background, the program stops as a read
        // there would stop it, so that `fg` continues it and it learns that
        // it has the terminal again (once: where stops are not carried out,
        // it waits as it is).
        if (awaitingForeground && inputTerminal && !stoppedToWait) {
            stoppedToWait = true;
            stopProcess(SIGTTIN);
            continue;
        }
        if (redrawWanted) {
            redrawWanted = false;
            return inputResumed;
        }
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
            return endOfInput();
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
            return endOfInput();  // end of input, a hung-up terminal (EIO), or no input at all
        }
    }
}

void writeStandardOutput(std::string_view bytes) {
    if (outputClosed) throw outputFailure;
    while (!bytes.empty()) {
        // A write blocked by a reader that does not read returns on a signal
        // (no restart); SIGTERM and SIGHUP must end the program even then.
        checkEndRequested();
        followJobControl();
        // Nothing is written to the terminal from the background: the
        // program stops as a write there would stop it.
        if (awaitingForeground && outputTerminal) {
            stopProcess(SIGTTOU);
            followJobControl();
        }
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
        // A hung-up terminal, a broken pipe, or output that failed (a full
        // device, a size limit).
        if (n < 0 && errno == EIO && outputTerminal) throw ProgramEnd{exitAfterSignal(SIGHUP)};
        if (n < 0 && errno == EPIPE) throw ProgramEnd{exitFailure};
        throw outputFailure;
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
    inputTerminal = isatty(0) == 1;
    outputTerminal = isatty(1) == 1;
    rawModeWanted = inputTerminal;
    if (inForeground())
        enterRawMode();
    else
        awaitingForeground = true;
    ConsoleHost host;
    host.inputIsTerminal = inputTerminal;
    host.outputIsTerminal = outputTerminal;
    host.readInput = readStandardInput;
    host.writeOutput = writeStandardOutput;
    host.pauseBriefly = pauseBriefly;
    return host;
}

void restoreTerminal() {
    if (!settingsSaved) return;
    setTerminal(savedSettings, TCSADRAIN);
    settingsSaved = false;
}

// A terminal outlives the program.
bool windowClosesWithProgram() { return false; }

void holdClosingWindow(bool) {}
