// Every way a run can end, with its exit status and what it leaves on
// standard error: nothing at a normal end, one line naming the error (and
// its file) after the error screen, one fixed line when standard output
// cannot be written (closed, a full device) and nothing but the failing status
// when its reader has gone (a broken pipe), 128 + n after signal n.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/driver.h"
#include "support/program_run.h"
#include "support/sampler_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string setupPrompt = "Name of Setup File? ";
const std::string errorHeading = "Error somewhere.  Please check the following:\n";

// One voice named "GRAND PNO" playing wave 5; voice 2 "LOUD" reaches wave
// 255, which the group file cannot number.
void writeDisk(const fs::path& folder) {
    writeFile(folder / "SETUP.S01", buildSetupFile('2', {"PIANO1", "", "", "", "", "BASSLOW"}));
    std::vector<FixtureVoice> voices(32, FixtureVoice{"init", {}, 0});
    voices[0] = {"GRAND PNO", {{5, 36}}, 0};
    voices[1] = {"LOUD", {{6, 36}}, 0};
    writeFile(folder / "SETUP.V01", buildVoiceFile('2', voices, {{5, 5}, {6, 255}}));
    writeFile(folder / "DEMO.O01", buildTemplateFile());
}

}  // namespace

TEST(ExitStatus, EveryEndHasItsStatusAndAtMostOneLineOnStandardError) {
    struct Case {
        std::string what;
        RunOptions run;
        int status;
        std::string errors;
        bool errorScreen;
    };
    auto piped = [](std::string input) {
        RunOptions options;
        options.input = std::move(input);
        return options;
    };
    auto at = [](const std::string& when, int signal, bool closeOutput, std::string inputAfter) {
        RunOptions options;
        options.input = "k\n";
        options.when = when;
        options.signal = signal;
        options.closeOutput = closeOutput;
        options.inputAfter = std::move(inputAfter);
        options.keepInputOpen = signal != 0;
        return options;
    };
    RunOptions closedOutput = piped("k\n1\n\n0\ny\n");
    closedOutput.shellLine = "exec \"$1\" >&-";
    RunOptions fullOutput = piped("k\n1\n\n0\ny\n");
    fullOutput.shellLine = "exec \"$1\" >/dev/full";
    const std::string cannotWrite = "tx2velkara: cannot write to standard output\n";
    RunOptions termAtErrorScreen = at(errorHeading, SIGTERM, false, "");
    termAtErrorScreen.input = "kNOSUCH/X.S01\n";
    const std::vector<Case> cases{
        {"leave question", piped("k\n0\ny\n"), 0, "", false},
        {"break key", piped("k\nab\x03"), 0, "", false},
        {"end of input at the key poll", piped(""), 0, "", false},
        {"end of input inside an answer", piped("kSET"), 1, "tx2velkara: Input past end of file\n", true},
        {"end of input at the error screen's key", piped("kNOSUCH/SETUP.S01\n"), 1,
         "tx2velkara: Path not found (NOSUCH/SETUP.S01)\n", true},
        {"key at the error screen", piped("kNOSUCH/SETUP.S01\nk"), 1, "tx2velkara: Path not found (NOSUCH/SETUP.S01)\n",
         true},
        {"bad file name", piped("ka+b.s01\n"), 1, "tx2velkara: Bad file name (a+b.s01)\n", true},
        {"drive", piped("kA:SETUP.S01\n"), 1, "tx2velkara: Device unavailable (A:SETUP.S01)\n", true},
        {"wave 255", piped("k\n2\n\n"), 1, "tx2velkara: Illegal function call (voice 2 (LOUD) of {disk}/SETUP.V01)\n", true},
        {"template in a missing folder", piped("k\n1\nNOSUCH/T.O01\n"), 1, "tx2velkara: Path not found (NOSUCH/T.O01)\n",
         true},
        {"voice file a folder", piped("kfolder.s01\n"), 1, "tx2velkara: Path/File access error ({disk}/FOLDER.V01)\n",
         true},
        {"closed output", closedOutput, 1, cannotWrite, false},
        {"output on a full device", fullOutput, 1, cannotWrite, false},
        {"broken pipe", at(setupPrompt, 0, true, "\n1\n\n1\n\n0\ny\n"), 1, "", false},
        {"SIGTERM", at(setupPrompt, SIGTERM, false, ""), 128 + SIGTERM, "", false},
        {"SIGHUP", at(setupPrompt, SIGHUP, false, ""), 128 + SIGHUP, "", false},
        {"SIGTERM at the error screen", termAtErrorScreen, 128 + SIGTERM, "tx2velkara: Path not found (NOSUCH/X.S01)\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir disk;
        writeDisk(disk.path);
        writeFile(disk.path / "FOLDER.S01", buildSetupFile('2', {}));
        fs::create_directory(disk.path / "FOLDER.V01");
        RunOptions options = c.run;
        ProgramRun run = runProgram(disk.path, options);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, c.status);
        std::string errors = c.errors;  // "{disk}": the folder's full path
        if (std::size_t mark = errors.find("{disk}"); mark != std::string::npos)
            errors.replace(mark, 6, fs::canonical(disk.path).string());
        EXPECT_EQ(run.errors, errors);
        if (!c.run.closeOutput && c.run.shellLine.empty()) {
            EXPECT_EQ(run.output.find(errorHeading) != std::string::npos, c.errorScreen) << run.output;
        }
    }
}

TEST(ExitStatus, TheErrorLineShowsOnlyPrintableAsciiOfTheName) {
    EXPECT_EQ(errorSummary({ErrorNumber::DiskFull, "GRAND_PN.O01"}), "tx2velkara: Disk full (GRAND_PN.O01)");
    EXPECT_EQ(errorSummary({ErrorNumber::DiskFull, std::string("A\x01\xe9\x7f\0~.O01", 10)}),
              "tx2velkara: Disk full (A????~.O01)");
    EXPECT_EQ(errorSummary({ErrorNumber::InputPastEndOfFile, ""}), "tx2velkara: Input past end of file");
    EXPECT_EQ(errorSummary({static_cast<ErrorNumber>(99), ""}), "tx2velkara: Unprintable error");
}

TEST(ExitStatus, ATerminalThatHangsUpEndsAsAfterSighup) {
    TempDir disk;
    writeDisk(disk.path);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The terminal is standard input and output but not the controlling
        // terminal, so its hang-up arrives as the end of the input alone.
        dup2(slave, 0);
        dup2(slave, 1);
        close(master);
        close(slave);
        if (chdir(disk.path.c_str()) != 0) _exit(126);
        execl(TX2VELKARA_BINARY, TX2VELKARA_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(slave);
    std::string screen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(hangSeconds);
    while (screen.find("Hit key to exit") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        screen.append(buffer, static_cast<std::size_t>(n));
    }
    if (screen.find("Hit key to exit") == std::string::npos) kill(pid, SIGKILL);
    EXPECT_NE(screen.find("Hit key to exit"), std::string::npos) << screen;
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
}

TEST(ExitStatus, MemoryThatRunsOutNeverAbortsTheProgram) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit here allows";
#else
    TempDir disk;
    writeDisk(disk.path);
    auto runWithin = [&](int kibibytes) {
        RunOptions options;
        options.input = "k\n1\n\n0\ny\n";
        options.shellLine = "ulimit -v " + std::to_string(kibibytes) + " && exec \"$1\"";
        return runProgram(disk.path, options);
    };
    // The smallest limit under which the program starts at all (a loader
    // that cannot map the libraries gives 127), found by halving.
    int low = 1024;
    int high = 64 * 1024;
    ASSERT_EQ(runWithin(high).exitStatus, 0);
    while (high - low > 8) {
        int middle = (low + high) / 2;
        (runWithin(middle).exitStatus == 127 ? low : high) = middle;
    }
    // From there up to where the conversion succeeds, every run ends with 1:
    // on the error screen once anything was shown, otherwise before any
    // output. Where the window of the error screen lies depends on how the
    // libraries are laid out; the out-of-memory test of the dialogue itself
    // checks that screen without relying on it.
    for (int limit = high; limit < high + 2048; limit += 8) {
        ProgramRun run = runWithin(limit);
        SCOPED_TRACE(limit);
        ASSERT_FALSE(run.timedOut);
        if (run.exitStatus == 0) break;
        EXPECT_EQ(run.exitStatus, 1) << run.errors;
        if (!run.output.empty()) {
            EXPECT_NE(run.output.find(errorHeading), std::string::npos) << run.output;
            EXPECT_EQ(run.errors, "tx2velkara: Out of memory\n");
        }
    }
#endif
}
