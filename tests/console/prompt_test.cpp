// Prompted input and the key poll through an in-memory host: echo, redo
// sequences, input that ends, the break key, and the rendering of the edited
// line on a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/program_end.h"
#include "files/errors.h"
#include "support/error_of.h"
#include "support/memory_host.h"

namespace {

struct Prompted : ::testing::Test {
    std::string out;
    ConsoleGuard guard;
    void attach(std::string input, bool inputTerminal = false, bool outputTerminal = false) {
        out.clear();
        ConsoleHost host = memoryHost(std::move(input), &out);
        host.inputIsTerminal = inputTerminal;
        host.outputIsTerminal = outputTerminal;
        attachConsole(host);
    }
    std::string printed() {
        flushConsole();
        return out;
    }
};

TEST_F(Prompted, IntegerPromptEchoesAndAccepts) {
    attach("7\r");
    EXPECT_EQ(promptInteger("Voice to do by number"), 7);
    EXPECT_EQ(printed(), "Voice to do by number? 7\n");
    EXPECT_EQ(consoleColumn(), 0);
}

TEST_F(Prompted, RedoSequences) {
    attach("abc\r32768\r1.5%\r5\r");
    EXPECT_EQ(promptInteger("Voice to do by number"), 5);
    EXPECT_EQ(printed(),
              "Voice to do by number? abc\n\nRedo from start\n"
              "Voice to do by number? 32768\n\nOverflow\nRedo from start\n"
              "Voice to do by number? 1.5%\n\nType mismatch\nRedo from start\n"
              "Voice to do by number? 5\n");
    attach("a,b\r  demo.o01  \r");
    EXPECT_EQ(promptText("Name of Setup File"), "demo.o01");
    EXPECT_EQ(printed(), "Name of Setup File? a,b\n\nRedo from start\nName of Setup File?   demo.o01  \n");
}

TEST_F(Prompted, LineEndsOfPipedInput) {
    // CR, LF and CR LF each end one line; the LF of a CR LF is skipped even
    // when the key poll took the CR.
    attach("a\nb\r\nc\r\r\n");
    EXPECT_EQ(promptText("p"), "a");
    EXPECT_EQ(promptText("p"), "b");
    EXPECT_EQ(promptText("p"), "c");
    EXPECT_EQ(pollKey(), "\r");
    EXPECT_THROW(pollKey(), ProgramEnd);  // the LF is skipped, then the input ends
    attach("\r\nx\r");
    EXPECT_EQ(pollKey(), "\r");
    EXPECT_EQ(promptText("p"), "x");
}

TEST_F(Prompted, PipedBytesGoThroughTheEditor) {
    // Backspace, Esc and Ctrl-U edit; only characters added at the end echo.
    attach("abc\x08" "d\rjunk\x1bok\rxy\x15z\r");
    EXPECT_EQ(promptText("p"), "abd");
    EXPECT_EQ(promptText("p"), "ok");
    EXPECT_EQ(promptText("p"), "z");
    EXPECT_EQ(printed(), "p? abcd\np? junkok\np? xyz\n");
}

TEST_F(Prompted, InputEndingInsideAPromptRaises62) {
    for (std::string input : {"", "abc", "7"}) {
        attach(input);
        EXPECT_EQ(errorOf([] { promptInteger("Voice to do by number"); }), 62) << input;
        EXPECT_EQ(printed(), "Voice to do by number? " + input);
        EXPECT_EQ(consoleColumn(), 23 + static_cast<int>(input.size()));
        // The key poll at the end of the input ends the program normally.
        EXPECT_THROW(pollKey(), ProgramEnd);
    }
}

TEST_F(Prompted, EchoOnRedirectedOutputAdvancesTheColumnAsOnTheScreen) {
    // The prompt leaves column 66; what is echoed counts on from there and
    // wraps at 80 without a line end byte, wherever the input stops.
    struct Case {
        std::string typed;
        int column;
    };
    const std::string before(62, '.');
    for (const Case& c : {Case{std::string(20, 'e'), 6}, Case{std::string(14, 'e'), 80}, Case{"e", 67},
                          Case{std::string(20, 'e') + "\x03", 13}}) {
        SCOPED_TRACE(c.typed);
        attach(c.typed);
        printText(before);
        bool broke = false;
        try {
            promptText("ab");
            ADD_FAILURE() << "the prompt returned";
        } catch (const NumberedError& e) {
            EXPECT_EQ(static_cast<int>(e.number), 62);
        } catch (const ProgramEnd&) {
            broke = true;
        }
        std::string echoed = c.typed.substr(0, c.typed.find('\x03'));
        EXPECT_EQ(printed(), before + "ab? " + echoed + (broke ? "*Break*" : ""));
        EXPECT_EQ(consoleColumn(), c.column);
    }
}

TEST_F(Prompted, TypedLineEndingOnColumn80EndsOneLine) {
    // On the screen the edit line is already below (nothing more is written);
    // redirected output gets the one line end that ends its 80 columns.
    for (bool terminal : {false, true}) {
        attach(std::string(77, 'f') + "\r", false, terminal);
        EXPECT_EQ(promptText("p"), std::string(77, 'f'));
        std::string shown = printed();
        EXPECT_EQ(consoleColumn(), 0);
        std::string end = terminal ? std::string(77, 'f') + "\r\n\x1b[J" : "p? " + std::string(77, 'f') + "\n";
        ASSERT_GE(shown.size(), end.size());
        EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << testing::PrintToString(shown);
    }
}

TEST_F(Prompted, KeyPollGivesBytesAndNeverWaits) {
    attach("\x03q");
    EXPECT_EQ(pollKey(), "\x03");
    waitForKey();
    EXPECT_EQ(pollKey(), "q");
    EXPECT_EQ(printed(), "");
    EXPECT_THROW(pollKey(), ProgramEnd);
}

TEST_F(Prompted, BreakKeyOnPipedInput) {
    attach("abc\x03never read\r");
    EXPECT_THROW(promptText("Name of Setup File"), ProgramEnd);
    EXPECT_EQ(printed(), "Name of Setup File? abc*Break*");
}

TEST_F(Prompted, BreakKeyOnATerminal) {
    // What follows the Ctrl-C never reaches the line (see BreakWait for the
    // keys typed ahead).
    attach("ab\x1b[Dc\x03" "discarded", true, true);
    EXPECT_THROW(promptText("Name"), ProgramEnd);
    std::string shown = printed();
    EXPECT_NE(shown.find("ac\x1b[J*Break*"), std::string::npos) << testing::PrintToString(shown);
    std::string tail = "*Break*\r\nHit any key to return to system\r\n";
    ASSERT_GE(shown.size(), tail.size());
    EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail) << testing::PrintToString(shown);
}

TEST(BreakWait, OnlyAKeyTypedAfterThePauseEndsIt) {
    // A terminal host whose keys come in three rounds: the line and the
    // break key with a key typed ahead behind it, a key typed during the
    // pause, and one more key that arrives only when the program waits.
    struct Keys {
        std::string waiting = "ab\x03" "x";
        bool keyAfterPauseTaken = false;
    };
    auto keys = std::make_shared<Keys>();
    std::string out;
    ConsoleHost host;
    host.inputIsTerminal = true;
    host.outputIsTerminal = true;
    host.readInput = [keys](char* buffer, int capacity, int timeoutMs) {
        if (keys->waiting.empty()) {
            if (timeoutMs >= 0 || keys->keyAfterPauseTaken) return -1;
            keys->keyAfterPauseTaken = true;
            keys->waiting = "e";
        }
        int n = std::min(capacity, static_cast<int>(keys->waiting.size()));
        keys->waiting.copy(buffer, static_cast<std::size_t>(n));
        keys->waiting.erase(0, static_cast<std::size_t>(n));
        return n;
    };
    host.writeOutput = [&out](std::string_view bytes) { out.append(bytes); };
    host.pauseBriefly = [keys] { keys->waiting += "d"; };
    ConsoleGuard guard(host);
    EXPECT_THROW(promptText("Name"), ProgramEnd);
    EXPECT_TRUE(keys->keyAfterPauseTaken) << "a key typed during the pause ended the wait";
    std::string tail = "ab\x1b[J*Break*\r\nHit any key to return to system\r\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << testing::PrintToString(out);
}

TEST_F(Prompted, PromptEndingOnColumn80StartsTheEditLineBelow) {
    // The cursor of the edit line must stand where the rendering believes it
    // is: at column 0 of the next line, not on column 80 of this one.
    attach("a\r", false, true);
    printText(std::string(77, '.'));
    EXPECT_EQ(promptText("p"), "a");
    EXPECT_EQ(printed(), std::string(77, '.') + "p? \r\n" + "\ra\x1b[J" + "\ra\x1b[J" + "\r\n");
}

TEST_F(Prompted, TheBellWritesAtOnceOnlyOnATerminal) {
    // Everything gathered before it goes out with the bell, without a flush.
    attach("", false, true);
    printText("abc");
    beep();
    EXPECT_EQ(out, "abc\a");
    EXPECT_EQ(consoleColumn(), 3);
    attach("", false, false);
    printText("abc");
    beep();
    EXPECT_EQ(printed(), "abc");
}

TEST_F(Prompted, TerminalEchoIsRenderedLine) {
    attach("ab\x1b[D\x1b[2~x\r", true, true);
    EXPECT_EQ(promptText("P"), "axb");
    EXPECT_EQ(printed(),
              "P? "
              "\r\x1b[3Ca\x1b[J"
              "\r\x1b[3Cab\x1b[J"
              "\r\x1b[3Cab\x1b[J\r\x1b[4C"    // Left
              "\r\x1b[3Cab\x1b[J\r\x1b[4C"    // Ins
              "\r\x1b[3Caxb\x1b[J\r\x1b[5C"   // x inserted
              "\r\x1b[3Caxb\x1b[J"            // Enter: cursor to the end
              "\r\n");
}

TEST_F(Prompted, TerminalLineOverSeveralScreenLines) {
    // 77 columns of prompt and 83 typed: the line ends on column 80 of the
    // second screen line; Home goes back up two lines.
    std::string prompt(75, 'p');
    std::string typed(83, 'x');
    attach(typed + "\x1b[H\r", true, true);
    EXPECT_EQ(promptText(prompt), typed);
    std::string shown = printed();
    std::string homeRefresh = "\x1b[2A\r\x1b[77C" + std::string(3, 'x') + "\r\n" + std::string(80, 'x') +
                              "\r\n\x1b[J\x1b[2A\r\x1b[77C";
    EXPECT_NE(shown.find(homeRefresh), std::string::npos) << testing::PrintToString(shown);
    // The accepted line already left the cursor on a new line: no empty line.
    std::string endRefresh = "\x1b[J";
    EXPECT_EQ(shown.substr(shown.size() - endRefresh.size()), endRefresh);
    EXPECT_EQ(consoleColumn(), 0);
}

TEST_F(Prompted, LineLimitRingsTheBell) {
    attach(std::string(256, 'k') + "\r", false, true);
    EXPECT_EQ(promptText("L").size(), 255u);
    std::string shown = printed();
    EXPECT_NE(shown.find('\a'), std::string::npos);
}

TEST_F(Prompted, TypedUtf8IsTakenAsItsByte) {
    attach("\xc3\xa9\xe2\x82\xac\r", true, false);
    EXPECT_EQ(promptText("U"), "\x82");
}

TEST_F(Prompted, WritesGrowWithPromptsNotCharacters) {
    int writes = 0;
    std::string sink;
    ConsoleHost host = memoryHost(std::string(200, 'z') + "\r" + std::string(200, 'y') + "\r", &sink);
    host.outputIsTerminal = true;
    host.writeOutput = [&](std::string_view bytes) {
        ++writes;
        sink.append(bytes);
    };
    ConsoleGuard scoped(host);
    promptText("a");
    promptText("b");
    flushConsole();
    EXPECT_LE(writes, 4);
}

}  // namespace
