// The program itself, after its platform's entry (entry.h): attach the
// console to the terminal, run the dialogue, and on every way out close the
// channels and give the terminal back as it was. The exit status: 0 after a normal end, 1 when the run ended on the
// error screen or standard output failed, 128 + n after signal n.
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/batch.h"
#include "app/command_line.h"
#include "app/driver.h"
#include "app/memory_reserve.h"
#include "app/session_place.h"
#include "console/console.h"
#include "console/host.h"
#include "console/interruptions.h"
#include "console/program_end.h"
#include "console/terminal.h"
#include "files/channels.h"
#include "files/errors.h"
#include "files/files.h"
#include "files/platform_system.h"
#include "files/standard_streams.h"

namespace {

// Closing can itself fail (a full disk at the last write-out); the program is
// ending either way, so such a failure only stops the closing. Returns how
// the last output to the screen ended (status 0 when it was written).
ProgramEnd endProgram(Files& files) {
    ProgramEnd last;
    try {
        closeChannels(files);
    } catch (...) {
    }
    try {
        flushConsole();
    } catch (const ProgramEnd& end) {
        last = end;
    } catch (...) {
        last.status = exitFailure;
    }
    restoreTerminal();
    return last;
}

// Where nothing else can run any more (an exception that cannot even be
// thrown for want of memory): the terminal is given back all the same.
[[noreturn]] void endAtOnce() {
    restoreTerminal();
    std::_Exit(exitFailure);
}

// The lines after the end, on standard error. On the screen that standard
// output has left in mid-line ("Hit key to exit"), they start on a line of
// their own. Returns whether any was written.
bool reportEnd(bool outputFailed, const std::optional<NumberedError>& shownError) {
    if (!outputFailed && !shownError) return false;
    if (consoleColumn() != 0 && errorsShareOutputTerminal()) writeErrorLine("");
    if (outputFailed) writeErrorLine(cannotWriteOutputLine);
    if (shownError) writeErrorLine(errorSummary(*shownError));
    return true;
}

// A status with a line on standard error: where the window would close with
// the program, it waits for a key first.
int endWithLineShown(int status) {
    holdClosingWindow(windowClosesWithProgram());
    return status;
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments) {
    // Options answer, and the folder or image is settled, before the terminal
    // is touched.
    CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.action == CommandAction::UsageError) return endWithLineShown(answerCommandLine(commandLine));
    if (commandLine.action != CommandAction::RunDialogue && commandLine.action != CommandAction::RunBatch)
        return answerCommandLine(commandLine);
    // The one file system of the run, handed down from here.
    PlatformFileSystem platform;
    // A batch always ends with its summary line, which a window that closes
    // with the program would take away unread.
    if (commandLine.action == CommandAction::RunBatch)
        return endWithLineShown(runBatch(platform, commandLine.batch, standardErrors(), watchInterruptions()));
    AttachedImage image;
    if (!enterSessionPlace(platform, commandLine, image)) return endWithLineShown(1);
    Files files{image.disk ? image.system() : platform, {}};
    std::set_terminate(endAtOnce);
    std::optional<NumberedError> shownError;
    ProgramEnd end;
    try {
        holdMemoryReserve();
        attachConsole(openTerminal());
        runDialogue(files, shownError, image.disk.get());
    } catch (const ProgramEnd& thrown) {
        end = thrown;
    } catch (...) {
        // A second error during the error screen, or memory that ran out even
        // for it: the program ends here all the same.
        end.status = exitFailure;
    }
    if (end.status == 0 && shownError) end.status = exitFailure;
    const ProgramEnd last = endProgram(files);
    if (end.status == 0) end.status = last.status;
    const bool lineShown = reportEnd(end.outputFailed || last.outputFailed, shownError);
    return lineShown ? endWithLineShown(end.status) : end.status;
}
