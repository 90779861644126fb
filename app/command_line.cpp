#include "app/command_line.h"

#include "files/standard_streams.h"

#ifndef TX2VELKARA_VERSION
#error "TX2VELKARA_VERSION comes from the build: the version in CMakeLists.txt"
#endif

namespace {

const char helpText[] =
    "Usage: tx2velkara [OPTION]\n"
    "  or:  tx2velkara --all [--template NAME] [--out DIR] [--verbose] [PATH...]\n"
    "Convert the voices of a TX16W sampler into Velkara voice/group files.\n"
    "\n"
    "Works in the current folder: reads a setup file (NAME.Sxx), its voice file\n"
    "(NAME.Vxx) and a Velkara voice file as the template (NAME.Oxx), and writes one\n"
    "file per chosen voice, named after the voice (VOICE.O01). Everything is asked\n"
    "for in an 80-column text console.\n"
    "\n"
    "  -d, --disk IMAGE  work inside the floppy disk image IMAGE (.img, .ima) as\n"
    "                    drive A: instead of the current folder\n"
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
    "  printf 'k\\n1\\n\\n0\\ny\\n' | tx2velkara\n"
    "converts voice 1 of SETUP.S01 with the template DEMO.O01 and leaves.\n"
    "\n"
    "Many disks at once: every voice of every image of a library spread over\n"
    "folders, into each image, four runs at a time:\n"
    "  find library -name '*.img' -print0 | xargs -0 -n 16 -P 4 tx2velkara --all\n"
    "\n"
    "Exit status: 0 on success; 1 after the error screen or when the output could\n"
    "not be written; 2 for a wrong command line; 128+N when ended by signal N.\n"
    "With --all: 0 when every voice was converted or skipped as empty, 1 when\n"
    "there was a problem (each has its line on standard error).\n";

// An answer on standard output: 0 once written, else 1, and a failure (not a
// reader that has gone) said on standard error.
int answerOnOutput(std::string_view text) {
    const StreamWrite result = writeStandard(StandardStream::Output, text);
    if (result == StreamWrite::failed) writeErrorLine(cannotWriteOutputLine);
    return result == StreamWrite::written ? 0 : 1;
}

// The batch parser's answer in the dialogue's terms.
CommandLine commandLineOf(const BatchCommandLine& batch) {
    CommandLine commandLine;
    switch (batch.outcome) {
    case BatchParse::showHelp: commandLine.action = CommandAction::showHelp; break;
    case BatchParse::showVersion: commandLine.action = CommandAction::showVersion; break;
    case BatchParse::usageError: commandLine.action = CommandAction::usageError; break;
    case BatchParse::run:
    case BatchParse::notBatch: commandLine.action = CommandAction::runBatch; break;
    }
    commandLine.message = batch.message;
    commandLine.batch = batch.request;
    return commandLine;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    if (BatchCommandLine batch = parseBatchCommandLine(arguments); batch.outcome != BatchParse::notBatch) {
        return commandLineOf(batch);
    }
    CommandLine commandLine;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") return {CommandAction::showHelp, "", ""};
        if (argument == "--version") return {CommandAction::showVersion, "", ""};
        if (argument == "--disk" || argument == "-d") {
            if (i + 1 == arguments.size()) {
                return {CommandAction::usageError, "option '" + argument + "' needs an image file", ""};
            }
            commandLine.diskImage = arguments[++i];
        } else if (argument.rfind("--disk=", 0) == 0) {
            commandLine.diskImage = argument.substr(7);
        } else {
            return {CommandAction::usageError, "unrecognized argument '" + argument + "'", ""};
        }
        if (commandLine.diskImage.empty()) return {CommandAction::usageError, "an empty image file name", ""};
    }
    return commandLine;
}

int answerCommandLine(const CommandLine& commandLine) {
    switch (commandLine.action) {
    case CommandAction::showHelp:
        return answerOnOutput(helpText);
    case CommandAction::showVersion:
        return answerOnOutput("tx2velkara " TX2VELKARA_VERSION "\n");
    case CommandAction::usageError:
        writeStandard(StandardStream::Errors, "tx2velkara: " + commandLine.message + "\nTry 'tx2velkara --help'.\n");
        return 2;
    case CommandAction::runBatch:  // the program's entry runs it
    case CommandAction::runDialogue:
        break;
    }
    return 0;
}
