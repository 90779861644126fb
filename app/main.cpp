// The program's entry: attach the console to the terminal, run the dialogue,
// and on every way out close the channels and give the terminal back as it
// was. The exit status: 0 after a normal end, 1 when the run ended on the
// error screen or standard output failed, 128 + n after signal n.
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "app/command_line.h"
#include "app/disk_image.h"
#include "app/driver.h"
#include "app/memory_reserve.h"
#include "console/console.h"
#include "console/host.h"
#include "console/terminal.h"
#include "files/channels.h"
#include "files/errors.h"
#include "files/files.h"
#include "files/platform_system.h"

namespace {

// Closing can itself fail (a full disk at the last write-out); the program is
// ending either way, so such a failure only stops the closing. Returns 1 when
// the last output to the screen failed, else 0.
int endProgram(Files& files) {
    int status = 0;
    try {
        closeChannels(files);
    } catch (...) {
    }
    try {
        flushConsole();
    } catch (const ProgramEnd& end) {
        status = end.status;
    } catch (...) {
        status = exitFailure;
    }
    restoreTerminal();
    return status;
}

// Where nothing else can run any more (an exception that cannot even be
// thrown for want of memory): the terminal is given back all the same.
[[noreturn]] void endAtOnce() {
    restoreTerminal();
    std::_Exit(exitFailure);
}

}  // namespace

int main(int argc, char** argv) {
    // Options answer before the terminal or any file is touched.
    CommandLine commandLine = parseCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (commandLine.action != CommandAction::runDialogue) return answerCommandLine(commandLine);
    // The one file system of the run, handed down from here.
    PlatformFileSystem platform;
    std::unique_ptr<FileSystem> image;
    if (!commandLine.diskImage.empty() && !attachDiskImage(platform, commandLine.diskImage, image)) return 1;
    Files files{image ? *image : platform, {}};
    std::set_terminate(endAtOnce);
    std::optional<NumberedError> shownError;
    int status = 0;
    try {
        holdMemoryReserve();
        attachConsole(openTerminal());
        runDialogue(files, shownError);
    } catch (const ProgramEnd& end) {
        status = end.status;
    } catch (...) {
        // A second error during the error screen, or memory that ran out even
        // for it: the program ends here all the same.
        status = exitFailure;
    }
    if (status == 0 && shownError) status = exitFailure;
    if (int ended = endProgram(files); status == 0) status = ended;
    if (shownError) writeErrorLine(errorSummary(*shownError));
    return status;
}
