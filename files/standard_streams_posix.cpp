/*
 * Writes straight to descriptors 1 and 2, past any stdio buffer, and asks the same descriptors
 * about their terminals.
 */
#include "files/standard_streams.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

StreamWrite writeStandard(StandardStream stream, std::string_view bytes) {
    const int descriptor = stream == StandardStream::Output ? 1 : 2;
    while (!bytes.empty()) {
        ssize_t n = write(descriptor, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // Seen only where SIGPIPE is ignored, blocked or handled; by default the signal ends the
        // process first.
        if (n < 0 && errno == EPIPE) return StreamWrite::ReaderGone;
        if (n <= 0) return StreamWrite::Failed;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return StreamWrite::Written;
}

void writeErrorLine(std::string_view line) { writeStandard(StandardStream::Errors, std::string(line) + '\n'); }

bool errorsShareOutputTerminal() {
    struct stat output {};
    struct stat errors {};
    // st_rdev is the terminal device itself; st_dev would only name the file system its node lies
    // on.
    return isatty(1) == 1 && isatty(2) == 1 && fstat(1, &output) == 0 && fstat(2, &errors) == 0 &&
           output.st_rdev == errors.st_rdev;
}

bool errorsAreTerminal() { return isatty(2) == 1; }

int errorsTerminalColumns() {
    winsize size {};
    return ioctl(2, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}
