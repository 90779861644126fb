// The command line as a user meets it: options answer on the right stream
// with the right status and touch nothing, and without arguments the
// dialogue runs as ever.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

const std::vector<std::string> demoFiles = {"DEMO.O01", "SETUP.S01", "SETUP.V01"};

struct CommandCase {
    std::vector<std::string> arguments;
    std::string outputStart;  // what standard output begins with
    std::string errors;       // standard error, exactly
    int status;
};

TEST(CommandLine, AnswersOnTheRightStreamAndCreatesNothing) {
    const std::string usage = "Try 'tx2velkara --help'.\n";
    const CommandCase cases[] = {
        // Key, the default setup, voice 0, leave: a dialogue that writes nothing.
        {{}, "This program puts tx16w voice/timbers", "", 0},
        {{"--help"}, "Usage: tx2velkara [OPTION]\n", "", 0},
        {{"-h"}, "Usage: tx2velkara [OPTION]\n", "", 0},
        {{"--version"}, "tx2velkara " TX2VELKARA_VERSION "\n", "", 0},
        {{"--help", "--bogus"}, "Usage: tx2velkara [OPTION]\n", "", 0},
        {{"--bogus"}, "", "tx2velkara: unrecognized argument '--bogus'\n" + usage, 2},
        {{"-"}, "", "tx2velkara: unrecognized argument '-'\n" + usage, 2},
        {{"SETUP.S01"}, "", "tx2velkara: unrecognized argument 'SETUP.S01'\n" + usage, 2},
        {{"--version", "x"}, "tx2velkara " TX2VELKARA_VERSION "\n", "", 0},
        {{"x", "--version"}, "", "tx2velkara: unrecognized argument 'x'\n" + usage, 2},
        {{""}, "", "tx2velkara: unrecognized argument ''\n" + usage, 2},
    };
    for (const CommandCase& c : cases) {
        std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        TempDir folder;
        std::string make = std::string(TX2VELKARA_DEMO_GENERATOR) + " '" + folder.path.string() + "'";
        ASSERT_EQ(std::system(make.c_str()), 0);

        CommandRun run = runCommand(TX2VELKARA_BINARY, c.arguments, folder.path, "k\n0\ny\n");
        EXPECT_EQ(run.output.substr(0, c.outputStart.size()), c.outputStart) << shown;
        if (c.outputStart.empty()) {
            EXPECT_EQ(run.output, "") << shown;
        }
        EXPECT_EQ(run.errors, c.errors) << shown;
        EXPECT_EQ(run.exitStatus, c.status) << shown;
        EXPECT_EQ(folderEntries(folder.path), demoFiles) << shown;
    }
}

TEST(CommandLine, HelpTellsHowToScriptAndEveryExitStatus) {
    TempDir folder;
    std::string help = runCommand(TX2VELKARA_BINARY, {"--help"}, folder.path, "").output;
    for (const char* part : {"current folder", "printf 'k\\n1\\n\\n0\\ny\\n' | tx2velkara", "0 on success",
                             "1 after the error", "2 for a wrong command line", "128+N",
                             "tx2velkara --all [--template NAME] [--out DIR] [--verbose] [PATH...]", "--out DIR",
                             "xargs -0 -n 16 -P 4 tx2velkara --all", "With --all: 0 when"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    // Every line fits the 80-column console it describes.
    std::size_t start = 0;
    for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

// Runs `line` with `sh -c` and the built program as "$1", standard error kept
// in `errors`; the exit status, -1 when it did not exit.
int runShell(const std::string& line, std::string& errors) {
    TempDir folder;
    const std::string errorsFile = (folder.path / "errors").string();
    const std::string command = "sh -c " + shellQuote(line + " 2>" + shellQuote(errorsFile)) + " sh " +
                                shellQuote(TX2VELKARA_BINARY);
    const int status = std::system(command.c_str());
    errors = readFile(errorsFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenFailsAndSaysSo) {
    // /dev/full takes nothing, a closed output nothing at all: an answer that
    // was not written is not a success.
    const std::string cannotWrite = "tx2velkara: cannot write to standard output\n";
    for (const char* line : {"\"$1\" --help >/dev/full", "\"$1\" --version >&-"}) {
        SCOPED_TRACE(line);
        std::string errors;
        EXPECT_EQ(runShell(line, errors), 1);
        EXPECT_EQ(errors, cannotWrite);
    }
}

TEST(CommandLine, AnAnswerToAPipeWithoutReaderFailsSilently) {
    // The reading end is closed before the program starts, and SIGPIPE is
    // ignored (as a parent may leave it), so the write fails with EPIPE.
    int out[2];
    int err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    close(out[0]);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGPIPE, SIG_IGN);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        execl(TX2VELKARA_BINARY, TX2VELKARA_BINARY, "--help", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    std::string errors;
    char buffer[256];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) errors.append(buffer, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(errors, "");
}

}  // namespace
