/*
 * Turns the program's arguments into one CommandLine record and answers the requests that need no
 * run: help, version and usage errors. Parsing has two stages: the batch parser sees the whole
 * argument list first, and only when it reports NotBatch does the loop here read the arguments as
 * a dialogue's. Either way the caller gets the same record, whose action decides what happens
 * next. Answering writes to the standard streams and gives an exit status; the two run actions
 * pass through it without output.
 */
#include "app/command_line.h"

#include <utility>

#include "app/platform_help.h"
#include "files/standard_streams.h"

#ifndef TX2VELKARA_VERSION
#error "TX2VELKARA_VERSION comes from the build: the version in CMakeLists.txt"
#endif

namespace {

// The help; the examples are the platform's own (platform_help.h).
std::string helpText() {
    // The defaults and exit statuses are spelled out here as plain text, so a change to them in
    // the code has to be repeated here.
    return std::string("Usage: tx2velkara [OPTION] [FOLDER | IMAGE]\n"
                       "  or:  tx2velkara --all [--template NAME] [--out DIR] [--verbose] [PATH...]\n"
                       "Convert the voices of a TX16W sampler into Velkara voice/group files.\n"
                       "\n"
                       "Works in the current folder, or in FOLDER: reads a setup file (NAME.Sxx), its\n"
                       "voice file (NAME.Vxx) and a Velkara voice file as the template (NAME.Oxx), and\n"
                       "writes one file per chosen voice, named after the voice (VOICE.O01).\n"
                       "Everything is asked for in an 80-column text console. A floppy image file\n"
                       "given instead of FOLDER works as with --disk, but one whose contents are not\n"
                       "a floppy's is refused at the start.\n"
                       "\n"
                       "  -d, --disk IMAGE  work inside the floppy disk image IMAGE (.img, .ima) as\n"
                       "      --disk=IMAGE  drive A: instead of the current folder\n"
                       "      --all         convert every voice of each PATH (a folder or a floppy\n"
                       "                    image; none: the current folder) without the dialogue,\n"
                       "                    writing what the dialogue writes; --disk IMAGE is a PATH\n"
                       "      --template NAME  the template for --all (default: demo.o01)\n"
                       "      --out DIR     with --all: write the group files to DIR/BASE/, BASE the\n"
                       "                    PATH's last name; nothing in PATH is written\n"
                       "      --verbose     with --all: a line for each file written\n"
                       "  -h, --help        show this help and exit\n"
                       "      --version     show the version and exit\n"
                       "\n"
                       "Scripting: standard input that is not a terminal is read as typed keys. Its\n"
                       "first byte is the key that ends the introduction; after it each line answers\n"
                       "one question (an empty line takes the default file name). For example\n"
                       "  ") +
           platformScriptExample() +
           "\n"
           "converts voice 1 of SETUP.S01 with the template DEMO.O01 and leaves.\n"
           "\n"
           "Many disks at once: every voice of every image of a library spread over\n"
           "folders, into each image:\n"
           "  " +
           platformBatchExample() +
           "\n"
           "\n"
           "Velkara finds a voice's missing waves by name, and may confuse waves that\n"
           "share one (Sample_r.W01, Sample_r.W02): for each voice it converts, --all\n"
           "gives a note for each such name of a wave the voice plays, with the numbers\n"
           "of all waves of that name; load those waves one by one with the wave utility.\n"
           "\n"
           "Exit status: 0 on success; 2 for a wrong command line; 1 after the error\n"
           "screen, when the output could not be written or the folder or image cannot be\n"
           "used; 128+N when ended by signal N.\n"
           "With --all: 0 when every voice was converted or skipped as empty, 1 when\n"
           "there was a problem (each has its line on standard error); a note is no\n"
           "problem.\n";
}

// The values follow the order of CommandLine's fields: action, message, diskImage, path, batch.
// Three neighbours are strings, so a field added or moved among them would shift these values
// without a compile error.
CommandLine usageError(const std::string& message) { return {CommandAction::UsageError, message, "", "", {}}; }

// An answer on standard output: 0 once written, else 1, and a failure (not a
// reader that has gone) said on standard error.
int answerOnOutput(std::string_view text) {
    const StreamWrite result = writeStandard(StandardStream::Output, text);
    if (result == StreamWrite::Failed) writeErrorLine(cannotWriteOutputLine);
    return result == StreamWrite::Written ? 0 : 1;
}

// The batch parser's answer in the dialogue's terms; its paths are moved, not
// copied.
CommandLine commandLineOf(BatchCommandLine&& batch) {
    // diskImage and path stay empty for a batch outcome; what the batch works on travels in the
    // request.
    CommandLine commandLine;
    // Without a case of its own, an outcome would keep the record's initial action, RunDialogue.
    switch (batch.outcome) {
    case BatchParse::ShowHelp: commandLine.action = CommandAction::ShowHelp; break;
    case BatchParse::ShowVersion: commandLine.action = CommandAction::ShowVersion; break;
    case BatchParse::UsageError: commandLine.action = CommandAction::UsageError; break;
    case BatchParse::Run:
    // NotBatch does not arrive here, as parseCommandLine tests for it before the call; it is
    // listed so that the switch covers the outcome.
    case BatchParse::NotBatch: commandLine.action = CommandAction::RunBatch; break;
    }
    commandLine.message = std::move(batch.message);
    commandLine.batch = std::move(batch.request);
    return commandLine;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    if (BatchCommandLine batch = parseBatchCommandLine(arguments); batch.outcome != BatchParse::NotBatch) {
        return commandLineOf(std::move(batch));
    }
    CommandLine commandLine;
    // Counted by index because --disk also consumes the argument after it.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h" || isPlatformHelpOption(argument)) {
            // A fresh record is returned, so a folder or image read before the option is dropped:
            // "DISKS --help" just shows the help.
            return {CommandAction::ShowHelp, "", "", "", {}};
        }
        if (argument == "--version") return {CommandAction::ShowVersion, "", "", "", {}};
        std::string image;
        if (argument == "--disk" || argument == "-d") {
            if (i + 1 == arguments.size()) return usageError("option '" + argument + "' needs an image file");
            // The next argument is taken whatever it looks like: in "--disk --version" the image
            // is named "--version".
            image = arguments[++i];
            // An empty image has to be refused here, since further down an empty `image` means
            // that the argument is a path.
            if (image.empty()) return usageError("an empty image file name");
        } else if (argument.rfind("--disk=", 0) == 0) {
            // 7 is the length of "--disk=", so "--disk=a.img" gives "a.img".
            image = argument.substr(7);
            if (image.empty()) return usageError("an empty image file name");
        } else if (argument.empty() || argument[0] == '-') {
            // A lone "-" ends here too. A folder whose name begins with a dash can be given as
            // "./-name".
            return usageError("unrecognized argument '" + argument + "'");
        }
        // One place to work in: the session has one current folder or drive.
        if (!commandLine.diskImage.empty() || !commandLine.path.empty()) {
            // The message names the later of the two places: "A B" complains about 'B'.
            return usageError("more than one folder or image: '" + (image.empty() ? argument : image) + "'");
        }
        if (image.empty()) {
            commandLine.path = argument;
        } else {
            commandLine.diskImage = image;
        }
    }
    // With no arguments the record is untouched: RunDialogue with path and diskImage both empty,
    // which means the current folder.
    return commandLine;
}

int answerCommandLine(const CommandLine& commandLine) {
    switch (commandLine.action) {
    case CommandAction::ShowHelp:
        return answerOnOutput(helpText());
    case CommandAction::ShowVersion:
        // The literals are joined at compile time, so the version macro must expand to a quoted
        // string.
        return answerOnOutput("tx2velkara " TX2VELKARA_VERSION "\n");
    case CommandAction::UsageError:
        // The result of this write is not looked at: the status is 2 even when standard error
        // cannot be written.
        writeStandard(StandardStream::Errors, "tx2velkara: " + commandLine.message + "\nTry 'tx2velkara --help'.\n");
        return 2;
    case CommandAction::RunBatch:  // the program's entry runs it
    case CommandAction::RunDialogue:
        break;
    }
    // For the run actions this 0 says only that nothing was answered here; it is not the outcome
    // of the run.
    return 0;
}
