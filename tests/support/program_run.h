// Test helpers: temporary folders, and the built program run as a whole
// process with piped input and captured output.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// Writes `bytes` to `file`, replacing it.
void writeFile(const std::filesystem::path& file, std::string_view bytes);
// The whole content of `file` ("" when it cannot be read).
std::string readFile(const std::filesystem::path& file);

struct ProgramRun {
    std::string output;    // everything written to standard output
    std::string errors;    // everything written to standard error
    int exitStatus = -1;   // -1 when it did not exit normally
    bool timedOut = false; // killed after the time limit
};

// How a program is run beyond its input (see runProgram).
struct RunOptions {
    std::string input;
    int timeoutSeconds = 20;
    std::string program = TX2VELKARA_BINARY;
    // When set, `sh -c shellLine sh PROGRAM` runs instead, so that the line
    // can set limits or redirections before `exec "$1"`.
    std::string shellLine;
    // Once standard output shows `when`: `signal` is sent (when not 0), the
    // reading end of standard output is closed (when `closeOutput`), and
    // `inputAfter` follows the input.
    std::string when;
    int signal = 0;
    bool closeOutput = false;
    std::string inputAfter;
    // The input stays open after its bytes (until the program ends).
    bool keepInputOpen = false;
};

ProgramRun runProgram(const std::filesystem::path& directory, const RunOptions& options);

// Runs `program` (the built tx2velkara by default) in `directory` with `input`
// as its whole standard input (a pipe, closed after the bytes) and standard
// output and error captured through pipes. Kills it after `timeoutSeconds`.
// `output` with the figure of every free-space line ("\n 1234 Bytes free\n")
// replaced by "N", since it depends on the machine.
std::string maskFreeSpace(std::string_view output);

ProgramRun runProgram(const std::filesystem::path& directory, std::string_view input, int timeoutSeconds = 20,
                      const std::string& program = TX2VELKARA_BINARY);
