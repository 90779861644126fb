// The built program in a real terminal (tmux): a whole conversion, the error
// screen, the break key, signals from outside and a stop by job control, each
// ending with its status and the terminal settings as they were; and names
// from the disk that hold control sequences, which must reach the screen as
// harmless characters.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/sampler_fixtures.h"
#include "support/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

#define REQUIRE_TMUX() \
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed"

void makeDemoDisk(const fs::path& folder) {
    std::string command = shellQuote(TX2VELKARA_DEMO_GENERATOR) + " " + shellQuote(folder.string());
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Waits for `prompt`, then types `answer` and Enter.
void answer(const TmuxPane& pane, const std::string& prompt, const std::string& typed) {
    ASSERT_TRUE(pane.waitFor(prompt)) << pane.screen();
    if (!typed.empty()) pane.type(typed);
    pane.press("Enter");
}

// Past the introduction's key wait to the setup prompt.
void passIntroduction(const TmuxPane& pane, const std::string& key = "Space") {
    ASSERT_TRUE(pane.waitFor("Hit key to exit")) << pane.screen();
    pane.press(key);
    ASSERT_TRUE(pane.waitFor("Name of Setup File? ")) << pane.screen();
}

TEST(TerminalProgram, ConvertsAVoiceAndGivesTheTerminalBack) {
    REQUIRE_TMUX();
    TempDir disk;
    makeDemoDisk(disk.path);
    TmuxPane pane(TX2VELKARA_BINARY, disk.path.string());
    passIntroduction(pane, "Up");  // a key that sends a sequence: none of it may reach the prompt
    answer(pane, "Name of Setup File? \n", "");
    answer(pane, "Voice to do by number? ", "3");
    answer(pane, "(or <cntrl> C to exit): ? ", "");
    // The name fields' zero bytes show as blanks.
    ASSERT_TRUE(pane.waitFor("PAD A   \nPAD B   \n Voices available:")) << pane.screen();
    std::string screen = pane.screen();
    EXPECT_EQ(screen.find("[A"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Waves in PAD MIX   \nPAD A         PAD B         \n"), std::string::npos) << screen;
    answer(pane, "Voice to do by number? ", "0");
    answer(pane, "Exit program? (Y)? ", "y");
    expectCleanEnd(pane);
    EXPECT_EQ(fs::file_size(disk.path / "PAD_MIX.O01"), 310u);
}

// Text as rows of an 80-column screen: each line cut into rows of 80 (a line
// of exactly 80 characters fills one row), trailing blanks dropped, the
// free-space figure masked (it may change between two runs), and the empty
// rows at either end left out (a terminal may keep the empty screen that the
// first clearing scrolled away).
std::vector<std::string> screenRows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(maskFreeSpace(text));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t at = 0;
        do {
            std::string row = line.substr(at, 80);
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
            at += 80;
        } while (at < line.size());
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    rows.erase(rows.begin(), std::find_if(rows.begin(), rows.end(), [](const std::string& row) { return !row.empty(); }));
    return rows;
}

TEST(TerminalProgram, ErrorScreenWaitsForAKeyThenGivesTheTerminalBack) {
    REQUIRE_TMUX();
    TempDir disk;  // no setup file: the listing fails
    TmuxPane pane(TX2VELKARA_BINARY, disk.path.string());
    ASSERT_TRUE(pane.waitFor("Hit key to exit")) << pane.screen();
    pane.press("Space");
    ASSERT_TRUE(pane.waitFor("Error somewhere.  Please check the following:")) << pane.screen();
    EXPECT_TRUE(pane.exitStatus().empty()) << "ended before the key";
    pane.press("Space");
    expectCleanEnd(pane, "1");
    // Standard error is the same terminal: its line starts a row of its own
    // under the screen's last words.
    std::vector<std::string> rows = screenRows(pane.screen());
    auto line = std::find_if(rows.begin(), rows.end(),
                             [](const std::string& row) { return row.rfind("tx2velkara: ", 0) == 0; });
    ASSERT_NE(line, rows.end()) << pane.screen();
    EXPECT_EQ(line->rfind("tx2velkara: File not found (*.S?? in /", 0), 0u) << *line;
    ASSERT_NE(line, rows.begin());
    EXPECT_EQ(*(line - 1), "Hit key to exit");
}

TEST(TerminalProgram, BreakKeyEndsWithoutTheErrorScreen) {
    REQUIRE_TMUX();
    TempDir disk;
    makeDemoDisk(disk.path);
    TmuxPane pane(TX2VELKARA_BINARY, disk.path.string());
    passIntroduction(pane);
    pane.type("abc");
    pane.press("C-c");
    ASSERT_TRUE(pane.waitFor("Name of Setup File? abc*Break*\nHit any key to return to system")) << pane.screen();
    pressKeysUntilEnd(pane);
    expectCleanEnd(pane);
    EXPECT_EQ(pane.screen().find("Error somewhere"), std::string::npos) << pane.screen();
}

TEST(TerminalProgram, SignalsFromOutsideGiveTheTerminalBack) {
    REQUIRE_TMUX();
    for (int signal : {SIGTERM, SIGHUP}) {
        TempDir disk;
        makeDemoDisk(disk.path);
        TmuxPane pane(TX2VELKARA_BINARY, disk.path.string());
        passIntroduction(pane);
        ASSERT_GT(pane.pid(), 0);
        kill(pane.pid(), signal);
        SCOPED_TRACE(signal);
        expectCleanEnd(pane, std::to_string(128 + signal));
    }
}

TEST(TerminalProgram, RedirectedTranscriptWrapsLikeTheScreen) {
    REQUIRE_TMUX();
    // Answers that cross column 80: a setup name of 89 characters (the echo
    // wraps, then the name is printed zoned, wraps, and its zone ending pads
    // on the same line), a voice answer that ends exactly on column 80 (the
    // screen's edit line is already below, the transcript has one line end),
    // and a template name that runs past the template prompt's column 66.
    std::string setupName;
    for (int i = 0; i < 40; ++i) setupName += "./";
    setupName += "SETUP.s01";
    const std::string voice = std::string(56, ' ') + "1";
    const std::string templateName = "./././././demo.o01";
    TempDir disk;
    makeDemoDisk(disk.path);
    ProgramRun run = runProgram(disk.path, "k" + setupName + "\n" + voice + "\n" + templateName + "\n0\ny\n");
    ASSERT_EQ(run.exitStatus, 0);
    ASSERT_EQ(run.output.find("Error somewhere"), std::string::npos) << run.output;
    fs::remove(disk.path / "GRAND_PN.O01");

    TmuxPane pane(TX2VELKARA_BINARY, disk.path.string());
    ASSERT_TRUE(pane.waitFor("Hit key to exit")) << pane.screen();
    pane.type("k");
    answer(pane, "Name of Setup File? ", setupName);
    answer(pane, "Voice to do by number? ", voice);
    answer(pane, "(or <cntrl> C to exit): ? ", templateName);
    // The voices listed again after the conversion (the first listing has
    // the voice file's name before them).
    ASSERT_TRUE(pane.waitFor("\n Voices available:\n\n 1 -GRAND PNO")) << pane.screen();
    pane.type("0");
    pane.press("Enter");
    answer(pane, "Exit program? (Y)? ", "y");
    expectCleanEnd(pane);

    std::vector<std::string> piped = screenRows(run.output);
    std::vector<std::string> shown = screenRows(pane.history());
    EXPECT_EQ(piped, shown);
    EXPECT_NE(std::find(piped.begin(), piped.end(), "SETUP.s01     Version: 2    Waves Used:"), piped.end());
}

TEST(TerminalProgram, ControlSequencesInNamesLeaveTheScreenAlone) {
    REQUIRE_TMUX();
    TempDir disk;
    // Wave and voice names that would clear the screen, retitle the window
    // and move the cursor home if they reached the terminal as they are.
    writeFile(disk.path / "SETUP.S01", buildSetupFile('2', {"\x1b[2J\x1b[H", "\x1b]0;XX\x07", "OK WAVE"}));
    std::vector<FixtureVoice> voices(32, FixtureVoice{"init", {}, 0});
    voices[0] = {"\x1b" "c\x1b[1;1H", {{1, 36}}, 0};
    writeFile(disk.path / "SETUP.V01", buildVoiceFile('2', voices, {{1, 1}}));
    TmuxPane pane(TX2VELKARA_BINARY, disk.path.string());
    ASSERT_TRUE(pane.waitFor("Hit key to exit")) << pane.screen();
    std::string title = pane.title();
    passIntroduction(pane);
    answer(pane, "Name of Setup File? ", "");
    ASSERT_TRUE(pane.waitFor("Voice to do by number? ")) << pane.screen();
    std::string screen = pane.screen();
    // Everything printed before the names is still there, in order.
    EXPECT_NE(screen.find("Name of Setup File? \n\nSETUP.s01     Version: 2    Waves Used:"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("2 -OK WAVE"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" Voices available:"), std::string::npos) << screen;
    // The escape byte shows as its glyph.
    EXPECT_NE(screen.find("\u2190[2J\u2190[H"), std::string::npos) << screen;
    EXPECT_EQ(pane.title(), title);
    answer(pane, "Voice to do by number? ", "0");
    answer(pane, "Exit program? (Y)? ", "y");
    expectCleanEnd(pane);
}

}  // namespace

namespace {

// The process id of the newest child of process `parent` (0 when none).
int childOf(int parent) {
    std::string children = readFile("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    std::size_t end = children.find_last_not_of(' ');
    if (end == std::string::npos) return 0;
    std::size_t start = children.find_last_of(' ', end);
    return std::atoi(children.substr(start == std::string::npos ? 0 : start + 1).c_str());
}

// A batch run on a terminal: one progress line redrawn in place, each line
// above it, and at the end the summary where the progress line was. The
// terminal's settings are never touched.
TEST(TerminalProgram, BatchProgressIsOneLineThatTheSummaryReplaces) {
    REQUIRE_TMUX();
    TempDir work;
    makeDemoDisk(work.path / "a");
    makeDemoDisk(work.path / "b");
    const std::vector<std::string> arguments = {"--all", "a", "missing", "b"};
    {
        TmuxPane pane(TX2VELKARA_BINARY, work.path.string(), arguments);
        expectCleanEnd(pane, "1");
        const std::vector<std::string> rows = screenRows(pane.screen());
        const std::vector<std::string> expected = {"tx2velkara: missing: no such file",
                                                   "tx2velkara: 6 group files written from 3 disks; 1 problem"};
        EXPECT_NE(std::search(rows.begin(), rows.end(), expected.begin(), expected.end()), rows.end())
            << pane.screen();
        EXPECT_EQ(pane.screen().find(" disks, "), std::string::npos) << pane.screen();
    }
    // What went to the terminal, byte for byte (the terminal turns each line
    // end into CR LF).
    TempDir records;
    // The pseudo-terminal of `script` is given a width: without one there
    // is no progress line.
    const std::string command = "stty cols 80 && cd " + shellQuote(work.path.string()) + " && " +
                                shellQuote(TX2VELKARA_BINARY) + " --all a missing b";
    const std::string script = "script -qec " + shellQuote(command) + " /dev/null > " +
                               shellQuote((records.path / "typescript").string()) + " 2>&1 </dev/null";
    ASSERT_EQ(std::system(script.c_str()), 256);
    // Blanks over the progress line last shown.
    const std::string blanks(59, ' ');
    const std::string fewerBlanks(58, ' ');  // "1 problem" is one shorter
    EXPECT_EQ(readFile(records.path / "typescript"),
              "\rtx2velkara: 0 of 3 disks, 0 group files written, 0 problems"
              "\rtx2velkara: 1 of 3 disks, 3 group files written, 0 problems"
              "\r" + blanks + "\r"
              "tx2velkara: missing: no such file\r\n"
              "\rtx2velkara: 1 of 3 disks, 3 group files written, 1 problem"
              "\rtx2velkara: 2 of 3 disks, 3 group files written, 1 problem"
              "\rtx2velkara: 3 of 3 disks, 6 group files written, 1 problem"
              "\r" + fewerBlanks + "\r"
              "tx2velkara: 6 group files written from 3 disks; 1 problem\r\n");
}

// On a terminal narrower than the progress line, the line is cut to fit a
// row: every redraw goes over the one before it and leaves no stale row.
TEST(TerminalProgram, BatchProgressOnANarrowTerminalLeavesNoStaleRow) {
    REQUIRE_TMUX();
    TempDir work;
    std::vector<std::string> arguments{"--all"};
    for (const char* disk : {"a", "b", "c", "d"}) {
        makeDemoDisk(work.path / disk);
        arguments.push_back(disk);
        arguments.push_back(std::string("missing-") + disk);
    }
    TmuxPane pane(TX2VELKARA_BINARY, work.path.string(), arguments, 40);
    expectCleanEnd(pane, "1");
    const std::string screen = pane.history();
    EXPECT_EQ(screen.find(" disks, "), std::string::npos) << screen;
    for (const char* disk : {"a", "b", "c", "d"})
        EXPECT_NE(screen.find(std::string("tx2velkara: missing-") + disk + ": no such file"), std::string::npos)
            << screen;
    EXPECT_NE(screen.find("tx2velkara: 12 group files written from \n8 disks; 4 problems"), std::string::npos)
        << screen;
}

}  // namespace

TEST(TerminalProgram, StoppedFromOutsideAndContinuedItTakesTheTerminalAgain) {
    REQUIRE_TMUX();
    TempDir disk;
    makeDemoDisk(disk.path);
    TempDir records;
    const std::string r = records.path.string();
    // A shell with job control in the pane (keeping no history) starts the
    // program as its job.
    TmuxPane pane("env", disk.path.string(), {"HISTFILE=/dev/null", "bash", "--norc", "--noprofile", "-i"});
    int shell = pane.pid();
    ASSERT_GT(shell, 0);
    pane.type("stty -g > " + r + "/before; " + std::string(TX2VELKARA_BINARY));
    pane.press("Enter");
    passIntroduction(pane);
    pane.type("SET");
    ASSERT_TRUE(pane.waitFor("Name of Setup File? SET")) << pane.screen();
    int program = childOf(shell);
    ASSERT_GT(program, 0);
    kill(program, SIGTSTP);
    ASSERT_TRUE(pane.waitFor("Stopped")) << pane.screen();
    // Continued in the background first, it stops again to wait for the
    // terminal, as a job reading there would; the shell waits until it has.
    pane.type("bg");
    pane.press("Enter");
    ASSERT_TRUE(pane.waitFor(std::string(TX2VELKARA_BINARY) + " &\n")) << pane.screen();
    pane.type("until [[ \"$(jobs)\" == *Stopped* ]]; do sleep 0.05; done; echo \"again: $(jobs)\"");
    pane.press("Enter");
    ASSERT_TRUE(pane.waitFor("again: [1]+  Stopped")) << pane.screen();
    pane.type("fg");
    pane.press("Enter");
    // The edit line comes back whole below the shell's lines, and Enter ends
    // the answer again: the terminal is in the program's mode once more.
    ASSERT_TRUE(pane.waitFor("fg\n" + std::string(TX2VELKARA_BINARY) + "\nName of Setup File? SET")) << pane.screen();
    pane.type("UP.S01");
    pane.press("Enter");
    ASSERT_TRUE(pane.waitFor("Name of Setup File? SETUP.S01\n")) << pane.screen();
    answer(pane, "Voice to do by number? ", "0");
    answer(pane, "Exit program? (Y)? ", "y");
    ASSERT_TRUE(pane.waitFor("Exit program? (Y)? y\n")) << pane.screen();
    pane.type("s=$?; stty -g > " + r + "/after; echo \"status=$s\"");
    pane.press("Enter");
    ASSERT_TRUE(pane.waitFor("status=0")) << pane.screen();
    EXPECT_FALSE(readFile(records.path / "before").empty());
    EXPECT_EQ(readFile(records.path / "after"), readFile(records.path / "before"));
}
