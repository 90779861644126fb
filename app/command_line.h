// The command line: what the user asked for before any dialogue starts. With
// no arguments the program runs the dialogue in the current folder; one path
// argument names the folder to work in, or a floppy image as with --disk;
// --help and --version answer and end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/batch_command_line.h"

// The line on standard error when standard output cannot be written.
inline constexpr std::string_view cannotWriteOutputLine = "tx2velkara: cannot write to standard output";

enum class CommandAction {
    RunDialogue,  // the dialogue: in the current folder, in `path`, or inside `diskImage`
    RunBatch,     // --all: every voice of `batch`'s paths, without the dialogue
    ShowHelp,     // --help, -h
    ShowVersion,  // --version
    UsageError,   // anything else; `message` says what was wrong
};

// One record of what was asked; a new option adds a field here and a branch
// in parseCommandLine.
struct CommandLine {
    CommandAction action = CommandAction::RunDialogue;
    std::string message;  // for UsageError: "unrecognized argument '--bogus'"
    std::string diskImage;  // --disk IMAGE, -d IMAGE: the floppy image that is drive A:
    std::string path;       // the one path argument: a folder to work in, or a floppy image
    BatchRequest batch = {};  // for runBatch
};

// The arguments after the program's name. The first option that answers by
// itself (help, version) or is wrong decides; what follows it is not looked at.
// `--disk` (or `-d`) takes the next argument as its image, or `--disk=IMAGE`;
// an argument that does not begin with '-' is the path argument. Only one
// place to work is taken: a second path, a second --disk, or both are wrong.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// For every action but runDialogue and runBatch: prints the help or the version on
// standard output, or the usage error on standard error, and gives the exit
// status (0; 1 when standard output could not be written, with
// cannotWriteOutputLine on standard error but for a broken pipe; 2 for a
// usage error).
int answerCommandLine(const CommandLine& commandLine);
