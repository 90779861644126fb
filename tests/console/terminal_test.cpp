// The console in a real terminal: the probe program runs in a tmux pane of
// 80x24 (see support/tmux_pane.h); every way out must restore the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/tmux_pane.h"

namespace {

// The probe in a pane, in `folder`, where it notes its process id in "pid"
// and, in busy mode, waits for the file "go".
TmuxPane startProbe(const std::string& mode, const TempDir& folder) {
    return TmuxPane(TX2VELKARA_CONSOLE_PROBE, folder.path.string(), {mode, "pid", "go"});
}

#define SKIP_WITHOUT_TMUX() \
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed: real-terminal tests skipped"

// The last row with the probe's prompt, its trailing blanks dropped.
std::string promptRow(const std::string& screen) {
    const std::size_t start = screen.rfind("Type?");
    if (start == std::string::npos) return "";
    std::string row = screen.substr(start, screen.find('\n', start) - start);
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

TEST(RealTerminal, EditingKeys) {
    SKIP_WITHOUT_TMUX();
    TempDir folder;
    TmuxPane probe = startProbe("lines", folder);
    ASSERT_TRUE(probe.waitFor("Type?")) << probe.screen();
    struct Case {
        // "=text" typed literally, "?text" waits until the edit line shows
        // `text`, else key names
        std::vector<std::string> steps;
        std::string expected;
    };
    const Case cases[] = {
        {{"=abc", "Left", "Left", "=X"}, "aXc"},
        {{"=abc", "Home", "IC", "=12", "End", "=9"}, "12abc9"},
        {{"=abcdef", "Home", "DC", "Right", "BSpace"}, "cdef"},
        {{"=one two", "C-Left", "C-Left", "=O"}, "One two"},
        {{"=hello world", "Home", "C-Right", "C-e", "=X"}, "hello X"},
        {{"=junk", "C-u", "=ok"}, "ok"},
        // A lone Esc is told from the start of a sequence by a short wait, so
        // the next key follows once the Esc has cleared the line, as a typist's
        // would.
        {{"=junk", "?junk", "Escape", "?", "=ok"}, "ok"},
        {{"=abc", "Home", "C-End", "=z"}, "z"},
        {{"=abc", "Up", "PageUp", "F1", "=d"}, "abcd"},
        {{"=ab", "Tab", "=c"}, "ab      c"},
    };
    for (const Case& c : cases) {
        for (const std::string& step : c.steps) {
            if (step[0] == '?') {
                const std::string row = "Type? " + step.substr(1);
                const std::string wanted = row.substr(0, row.find_last_not_of(' ') + 1);
                ASSERT_TRUE(probe.waitForScreen([&](const std::string& shown) { return promptRow(shown) == wanted; }))
                    << wanted << "\n" << probe.screen();
            } else if (step[0] == '=') {
                probe.type(step.substr(1));
            } else {
                probe.press(step);
            }
        }
        probe.press("Enter");
        std::string shown = "got " + std::to_string(c.expected.size()) + " [" + c.expected + "]";
        EXPECT_TRUE(probe.waitFor(shown)) << shown << "\n" << probe.screen();
        probe.press("C-l");  // the bell only; the next prompt starts empty anyway
    }
    probe.type("quit");
    probe.press("Enter");
    expectCleanEnd(probe);
}

TEST(RealTerminal, LineLimitOf255Bytes) {
    SKIP_WITHOUT_TMUX();
    TempDir folder;
    TmuxPane probe = startProbe("lines", folder);
    ASSERT_TRUE(probe.waitFor("Type?")) << probe.screen();
    probe.type(std::string(260, 'k'));
    probe.press("Enter");
    EXPECT_TRUE(probe.waitFor("got 255 [")) << probe.screen();
    probe.type("quit");
    probe.press("Enter");
    expectCleanEnd(probe);
}

// After a break: `shown` and the key wait on the screen, then a key ends the
// probe cleanly.
void expectBreakEnd(const TmuxPane& probe, const std::string& shown) {
    ASSERT_TRUE(probe.waitFor(shown + "\nHit any key to return to system")) << probe.screen();
    pressKeysUntilEnd(probe);
    expectCleanEnd(probe);
}

TEST(RealTerminal, BreakKeyAtAPrompt) {
    SKIP_WITHOUT_TMUX();
    TempDir folder;
    TmuxPane probe = startProbe("lines", folder);
    ASSERT_TRUE(probe.waitFor("Type?")) << probe.screen();
    probe.type("abc");
    probe.press("C-c");
    expectBreakEnd(probe, "Type? abc*Break*");
    EXPECT_EQ(probe.screen().find("got "), std::string::npos);
}

TEST(RealTerminal, CtrlCTypedAheadBreaksTheNextPrompt) {
    SKIP_WITHOUT_TMUX();
    TempDir folder;
    TmuxPane probe = startProbe("busy", folder);
    ASSERT_TRUE(probe.waitFor("busy")) << probe.screen();
    probe.press("C-c");
    // The Ctrl-C waits in the terminal, unread, before the probe goes on.
    ASSERT_TRUE(probe.waitForUnreadInput()) << probe.screen();
    writeFile(folder.path / "go", "");
    expectBreakEnd(probe, "After busy? *Break*");
    EXPECT_EQ(probe.screen().find("not reached"), std::string::npos);
}

TEST(RealTerminal, KeyPollTakesCtrlCAndWholeSequences) {
    SKIP_WITHOUT_TMUX();
    TempDir folder;
    TmuxPane probe = startProbe("poll", folder);
    ASSERT_TRUE(probe.waitFor("Polling")) << probe.screen();
    probe.press("C-c");
    EXPECT_TRUE(probe.waitFor("key 03")) << probe.screen();
    probe.press("Up");
    EXPECT_TRUE(probe.waitFor("key 0048")) << probe.screen();
    probe.press("Escape");
    EXPECT_TRUE(probe.waitFor("key 1b")) << probe.screen();
    probe.type("q");
    expectCleanEnd(probe);
    EXPECT_EQ(probe.screen().find("key 5b"), std::string::npos) << probe.screen();  // no "[" leaked
}

TEST(RealTerminal, SignalsFromOutsideEndTheProgramAndRestoreTheTerminal) {
    SKIP_WITHOUT_TMUX();
    for (int signal : {SIGTERM, SIGHUP}) {
        TempDir folder;
        TmuxPane probe = startProbe("lines", folder);
        ASSERT_TRUE(probe.waitFor("Type?")) << probe.screen();
        probe.type("abc");
        ASSERT_TRUE(probe.waitFor("Type? abc")) << probe.screen();
        EXPECT_NE(probe.settingsBefore(), "");
        kill(probe.pid(), signal);
        expectCleanEnd(probe);
    }
}

TEST(RealTerminal, SigintFromOutsideIsACtrlC) {
    SKIP_WITHOUT_TMUX();
    TempDir folder;
    TmuxPane probe = startProbe("lines", folder);
    ASSERT_TRUE(probe.waitFor("Type?")) << probe.screen();
    probe.type("zz");
    ASSERT_TRUE(probe.waitFor("Type? zz")) << probe.screen();
    kill(probe.pid(), SIGINT);
    expectBreakEnd(probe, "Type? zz*Break*");
}

TEST(RealTerminal, PrintedEscapeBytesLeaveTheScreenIntact) {
    SKIP_WITHOUT_TMUX();
    TempDir folder;
    TmuxPane probe = startProbe("escape", folder);
    ASSERT_TRUE(probe.waitFor("Done?")) << probe.screen();
    std::string shown = probe.screen();
    EXPECT_NE(shown.find("top line stays"), std::string::npos) << shown;
    EXPECT_NE(shown.find("end of escapes"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\xe2\x86\x90[2J"), std::string::npos) << shown;  // ESC shown as its glyph
    EXPECT_EQ(probe.title().find("retitled"), std::string::npos);
    probe.press("Enter");
    expectCleanEnd(probe);
}

// Output that nobody reads blocks the write; SIGTERM must still end the
// program, with status 0.
TEST(StalledOutput, SigtermEndsAWriteThatCannotGoOn) {
    TempDir dir;
    std::string pidFile = (dir.path / "pid").string();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    if (child == 0) {
        int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(TX2VELKARA_CONSOLE_PROBE, "console_probe", "flood", pidFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    close(out[1]);
    // The first bytes show the console is up; from here on nobody reads.
    char first;
    ASSERT_EQ(read(out[0], &first, 1), 1);
    kill(child, SIGTERM);
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(hangSeconds);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(out[0]);
    EXPECT_TRUE(ended) << "still writing " << hangSeconds << " s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
