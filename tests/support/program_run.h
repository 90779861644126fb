// Test helpers: temporary folders, and the built program run as a whole
// process with piped input and captured output.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// Quotes `text` for the platform's command interpreter (the shell on POSIX).
std::string shellQuote(const std::string& text);

// Writes `bytes` to `file`, replacing it.
void writeFile(const std::filesystem::path& file, std::string_view bytes);
// The whole content of `file` ("" when it cannot be read).
std::string readFile(const std::filesystem::path& file);
// Waits until a file written now is given a later modification time than
// `file` has: the file system's clock may tick coarsely, and a write in the
// same tick would leave the time, and so the file's identity, as it was.
void waitUntilAWriteIsLaterThan(const std::filesystem::path& file);

// How long a run may take before it is taken for hung and killed: far more
// than any run needs on a loaded machine, so that the limit only ever ends a
// program that would never end.
constexpr int hangSeconds = 120;

struct ProgramRun {
    std::string output;    // everything written to standard output
    std::string errors;    // everything written to standard error
    int exitStatus = -1;   // -1 when it did not exit normally
    int endingSignal = 0;  // the signal that ended it, 0 when it exited (POSIX)
    bool timedOut = false; // killed after the time limit
};

// How a program is run beyond its input (see runProgram).
struct RunOptions {
    std::string input;
    int timeoutSeconds = hangSeconds;
    std::string program = TX2VELKARA_BINARY;
    std::vector<std::string> arguments;  // after the program's name (Windows: each in double quotes)
    // When set, `sh -c shellLine sh PROGRAM` runs instead, so that the line
    // can set limits or redirections before `exec "$1"`.
    std::string shellLine;
    // Once standard output shows `when`: `whenShown` runs (when set), then
    // `signal` is sent (when not 0), the reading end of standard output is
    // closed (when `closeOutput`), and `inputAfter` follows the input.
    std::string when;
    bool whenOnErrors = false;  // `when` is looked for on standard error instead
    std::function<void()> whenShown;
    int signal = 0;
    bool closeOutput = false;
    std::string inputAfter;
    // Standard output is a pipe whose reading end is closed before the
    // program starts, so that its first write meets a broken pipe (POSIX).
    bool outputReaderGone = false;
    // The same for standard error.
    bool errorsReaderGone = false;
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

ProgramRun runProgram(const std::filesystem::path& directory, std::string_view input, int timeoutSeconds = hangSeconds,
                      const std::string& program = TX2VELKARA_BINARY);

struct CommandRun {
    std::string output;   // standard output
    std::string errors;   // standard error
    int exitStatus = -1;  // -1 when it did not exit normally, or was killed after the time limit
};

// Runs `program` with `arguments` in `directory`, with `input` as its whole
// standard input, and standard output and error kept apart. Kills it after
// `timeoutSeconds`.
CommandRun runCommand(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory, std::string_view input,
                      int timeoutSeconds = hangSeconds);

// The names of everything under `folder`, relative to it, sorted.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);
