// The program's entry: attach the console to the terminal, run the dialogue,
// and on every way out close the channels and give the terminal back as it
// was. The exit status is always 0.
#include "app/command_line.h"
#include "app/disk_image.h"
#include "app/driver.h"
#include "console/console.h"
#include "console/host.h"
#include "console/terminal.h"
#include "files/channels.h"
#include "files/errors.h"

namespace {

// Closing can itself fail (a full disk at the last write-out); the program is
// ending either way, so such a failure only stops the closing.
void endProgram() {
    try {
        closeChannels();
    } catch (...) {
    }
    try {
        flushConsole();
    } catch (...) {
    }
    restoreTerminal();
}

}  // namespace

int main(int argc, char** argv) {
    // Options answer before the terminal or any file is touched.
    CommandLine commandLine = parseCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (commandLine.action != CommandAction::runDialogue) return answerCommandLine(commandLine);
    if (!commandLine.diskImage.empty() && !attachDiskImage(commandLine.diskImage)) return 1;
    try {
        attachConsole(openTerminal());
        runDialogue();
    } catch (...) {
        // ProgramEnd, a second error during the error screen, or anything
        // unforeseen: the program ends here all the same.
    }
    endProgram();
    return 0;
}
