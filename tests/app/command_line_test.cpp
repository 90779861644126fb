// The command line as a user meets it: options answer on the right stream
// with the right status and touch nothing, without arguments the dialogue
// runs as ever, and one path argument is the folder or floppy image to work
// in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
        {{"--help"}, "Usage: tx2velkara [OPTION] [FOLDER | IMAGE]\n", "", 0},
        {{"-h"}, "Usage: tx2velkara [OPTION] [FOLDER | IMAGE]\n", "", 0},
        {{"--version"}, "tx2velkara " TX2VELKARA_VERSION "\n", "", 0},
        {{"--help", "--bogus"}, "Usage: tx2velkara [OPTION] [FOLDER | IMAGE]\n", "", 0},
        {{"--bogus"}, "", "tx2velkara: unrecognized argument '--bogus'\n" + usage, 2},
        {{"-"}, "", "tx2velkara: unrecognized argument '-'\n" + usage, 2},
        {{"--version", "x"}, "tx2velkara " TX2VELKARA_VERSION "\n", "", 0},
        {{"x", "--version"}, "tx2velkara " TX2VELKARA_VERSION "\n", "", 0},
        {{"x", "--bogus"}, "", "tx2velkara: unrecognized argument '--bogus'\n" + usage, 2},
        {{""}, "", "tx2velkara: unrecognized argument ''\n" + usage, 2},
        // The path argument: a file that holds no floppy, and nothing at all.
        {{"SETUP.S01"}, "", "tx2velkara: SETUP.S01: not a floppy image\n", 1},
        {{"x"}, "", "tx2velkara: x: no such file or folder\n", 1},
        {{"x/y"}, "", "tx2velkara: x/y: no such file or folder\n", 1},
        {{"SETUP.S01/x"}, "", "tx2velkara: SETUP.S01/x: no such file or folder\n", 1},
        // One place to work in, whatever names it.
        {{".", "."}, "", "tx2velkara: more than one folder or image: '.'\n" + usage, 2},
        {{"x", "y"}, "", "tx2velkara: more than one folder or image: 'y'\n" + usage, 2},
        {{"--disk", "x", "y"}, "", "tx2velkara: more than one folder or image: 'y'\n" + usage, 2},
        {{"x", "--disk", "y"}, "", "tx2velkara: more than one folder or image: 'y'\n" + usage, 2},
        {{"-d", "x", "--disk=y"}, "", "tx2velkara: more than one folder or image: 'y'\n" + usage, 2},
        // "/?" is a path here (Windows takes it for --help).
        {{"/?"}, "", "tx2velkara: /?: no such file or folder\n", 1},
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
    for (const char* part : {"current folder", "in FOLDER", "--disk=IMAGE", "printf 'k\\n1\\n\\n0\\ny\\n' | tx2velkara",
                             "0 on success", "1 after the error", "2 for a wrong command line", "128+N",
                             "tx2velkara --all [--template NAME] [--out DIR] [--verbose] [PATH...]", "--out DIR",
                             "xargs -0 -n 16 -P 4 tx2velkara --all", "With --all: 0 when",
                             "may confuse waves that\nshare one", "a note is no\nproblem"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    // Every line fits the 80-column console it describes.
    std::size_t start = 0;
    for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

TEST(CommandLine, TheHelpsExampleRunsInTheShellAsItStands) {
    TempDir folder;
    std::string make = std::string(TX2VELKARA_DEMO_GENERATOR) + " '" + folder.path.string() + "' >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string help = runCommand(TX2VELKARA_BINARY, {"--help"}, folder.path, "").output;
    const std::string program = "| tx2velkara\n";
    const std::size_t end = help.find(program);
    ASSERT_NE(end, std::string::npos) << help;
    const std::size_t start = help.rfind('\n', end) + 1;
    const std::string example = help.substr(start, end - start) + "| " + TX2VELKARA_BINARY;
    const std::string command = "cd '" + folder.path.string() + "' && " + example + " >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(folderEntries(folder.path), (std::vector<std::string>{"DEMO.O01", "GRAND_PN.O01", "SETUP.S01", "SETUP.V01"}));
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

// The demo disk as a folder or as an image, named by the path argument from
// another folder: the session works there and nowhere else, the image exactly
// as with --disk.
TEST(CommandLine, ThePathArgumentIsTheFolderOrTheImageToWorkIn) {
    const std::string session = "k\n1\n\n0\ny\n";
    TempDir work;
    const std::filesystem::path elsewhere = work.path / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    const std::string generator = TX2VELKARA_DEMO_GENERATOR;
    ASSERT_EQ(std::system((generator + " '" + (work.path / "disk1").string() + "' >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((generator + " --image '" + (work.path / "a.img").string() + "' >/dev/null").c_str()), 0);
    const std::string blankDisk = readFile(work.path / "a.img");
    writeFile(work.path / "b.img", blankDisk);

    const CommandRun inFolder = runCommand(TX2VELKARA_BINARY, {"../disk1"}, elsewhere, session);
    EXPECT_EQ(inFolder.exitStatus, 0);
    EXPECT_EQ(inFolder.errors, "");
    std::string listed = "\n";
    listed += (work.path / "disk1").string();
    listed += "\nSETUP   .S01";
    EXPECT_NE(inFolder.output.find(listed), std::string::npos) << inFolder.output;
    EXPECT_EQ(folderEntries(work.path / "disk1"),
              (std::vector<std::string>{"DEMO.O01", "GRAND_PN.O01", "SETUP.S01", "SETUP.V01"}));

    const CommandRun byPath = runCommand(TX2VELKARA_BINARY, {"../a.img"}, elsewhere, session);
    const CommandRun byOption = runCommand(TX2VELKARA_BINARY, {"--disk", "../b.img"}, elsewhere, session);
    EXPECT_EQ(byPath.exitStatus, 0);
    EXPECT_EQ(byPath.errors, "");
    EXPECT_NE(byPath.output.find("\nA:\\\nSETUP   .S01"), std::string::npos) << byPath.output;
    EXPECT_EQ(byPath.output, byOption.output);
    EXPECT_TRUE(readFile(work.path / "a.img") != blankDisk) << "the group file is not in the image";
    EXPECT_TRUE(folderEntries(elsewhere).empty());
}

// Contents that no floppy has: the path argument refuses them at once and
// leaves the file as it was; --disk starts the session, whose first listing
// fails.
TEST(CommandLine, AnImageThatIsNoFloppyIsRefusedOnlyAsThePathArgument) {
    TempDir work;
    const std::string blank(737280, '\0');
    writeFile(work.path / "SETUP.S01", blank);
    const CommandRun byPath = runCommand(TX2VELKARA_BINARY, {"SETUP.S01"}, work.path, "k\n");
    EXPECT_EQ(byPath.errors, "tx2velkara: SETUP.S01: not a floppy image\n");
    EXPECT_EQ(byPath.exitStatus, 1);
    EXPECT_EQ(byPath.output, "");
    const CommandRun byOption = runCommand(TX2VELKARA_BINARY, {"--disk", "SETUP.S01"}, work.path, "k\n");
    EXPECT_NE(byOption.output.find("Error somewhere."), std::string::npos) << byOption.output;
    EXPECT_EQ(byOption.exitStatus, 1);
    EXPECT_EQ(readFile(work.path / "SETUP.S01"), blank);
    EXPECT_EQ(folderEntries(work.path), std::vector<std::string>{"SETUP.S01"});
}

}  // namespace
