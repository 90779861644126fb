// The command line of the batch conversion: --all [--template NAME]
// [--out DIR] [--verbose] [PATH...], where each --disk IMAGE (-d IMAGE,
// --disk=IMAGE) is a PATH at its place. The dialogue's parser hands the
// arguments here first; what names no batch option stays its own.
#pragma once

#include <string>
#include <vector>

struct BatchPath {
    std::string path;    // as given, and as the lines print it
    bool image = false;  // named by --disk: a floppy image, never a folder
};

struct BatchRequest {
    std::vector<BatchPath> paths;  // in command-line order; "." when none was given
    std::string templateName;      // empty: the dialogue's default template
    std::string outFolder;         // --out DIR; empty: into each PATH
    bool verbose = false;          // a line for every file written
};

enum class BatchParse {
    NotBatch,    // no batch option: the dialogue's command line
    Run,         // --all with `request`
    ShowHelp,    // --help, -h
    ShowVersion, // --version
    UsageError,  // `message` says what was wrong
};

struct BatchCommandLine {
    BatchParse outcome = BatchParse::NotBatch;
    std::string message;
    BatchRequest request;
};

// Reads the arguments after the program's name from left to right: --help or
// --version answer at once, as the first wrong argument does; --out,
// --template and --verbose need --all anywhere on the line, and under --all
// a PATH must not be empty or start with "-" (write ./-NAME).
BatchCommandLine parseBatchCommandLine(const std::vector<std::string>& arguments);
