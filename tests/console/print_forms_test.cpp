// Print forms and the column model, on redirected output and on a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "support/memory_host.h"

namespace {

// Members are destroyed in reverse order, so the guard goes while the string the host writes to
// still exists; keep out declared before guard.
struct PrintForms : ::testing::Test {
    std::string out;
    ConsoleGuard guard;
    void attach(bool terminal) {
        // A test may attach several times; clearing here lets each comparison cover only what was
        // printed since the latest attach.
        out.clear();
        ConsoleHost host = memoryHost("", &out);
        host.outputIsTerminal = terminal;
        attachConsole(host);
    }
    // Flushes first, because output is gathered until then. The result is everything since attach,
    // not since the previous call, so a second check in the same test repeats the earlier text.
    std::string printed() {
        flushConsole();
        return out;
    }
};

TEST_F(PrintForms, NumberFormHasSignPositionAndTrailingBlank) {
    struct Case {
        long long value;
        const char* form;
    };
    // The last value is 2 to the 32nd, so it passes only if the number is not cut to 32 bits on
    // its way to the output.
    for (Case c : {Case{-32768, "-32768 "}, Case{32767, " 32767 "}, Case{0, " 0 "}, Case{7, " 7 "}, Case{-7, "-7 "},
                   Case{4294967296LL, " 4294967296 "}}) {
        attach(false);
        printInteger(c.value);
        EXPECT_EQ(printed(), c.form);
    }
    attach(false);
    printInteger(-32768);
    EXPECT_EQ(consoleColumn(), 7);
}

TEST_F(PrintForms, NumberedEntriesEndOnZones) {
    attach(false);
    // The number takes three columns (" 1 ") and the dash one, so eight letters end on column 12
    // and two blanks fill the zone up to 14.
    printInteger(1);
    printText("-");
    printZoned("ABCDEFGH");
    EXPECT_EQ(consoleColumn(), 14);
    attach(false);
    printInteger(1);
    printText("-");
    printZoned("ABCDEFGHIJ");  // ends exactly on column 14: a whole empty zone follows
    EXPECT_EQ(consoleColumn(), 28);
    EXPECT_EQ(printed(), " 1 -ABCDEFGHIJ" + std::string(14, ' '));
}

TEST_F(PrintForms, TenZonedEntriesMakeTwoLinesOfFive) {
    for (bool terminal : {false, true}) {
        attach(terminal);
        for (int i = 0; i < 10; ++i) printZoned(std::string(12, static_cast<char>('a' + i)));
        std::string lineEnd = terminal ? "\r\n" : "\n";
        std::string expected;
        for (int i = 0; i < 10; ++i) {
            expected += std::string(12, static_cast<char>('a' + i));
            // Zones are 14 columns wide: twelve letters and two blanks. The fifth entry starts at
            // 56 and ends at 68; a further zone from 70 would need 84 columns, so the line ends
            // there instead of being padded.
            expected += (i % 5 == 4) ? lineEnd : std::string(2, ' ');
        }
        EXPECT_EQ(printed(), expected) << "terminal " << terminal;
        EXPECT_EQ(consoleColumn(), 0);
    }
}

TEST_F(PrintForms, FitTestEndsTheLineBeforeAnItemThatDoesNotFit) {
    for (bool terminal : {false, true}) {
        attach(terminal);
        // 75 and 6 make 81, one more than the line holds, so the whole item moves down and the
        // column becomes 6. The five-letter item below ends on 80, and the column stays at 80: the
        // wrap waits for what comes next.
        printText(std::string(75, 'x'));
        printText("abcdef");
        EXPECT_EQ(printed(), std::string(75, 'x') + (terminal ? "\r\n" : "\n") + "abcdef");
        EXPECT_EQ(consoleColumn(), 6);
        attach(terminal);
        printText(std::string(75, 'x'));
        printText("abcde");  // fits exactly
        EXPECT_EQ(consoleColumn(), 80);
    }
}

TEST_F(PrintForms, LongTextWrapsOnTheScreenAndInTheCount) {
    // Only a terminal gets the line end; on redirected output the count wraps
    // all the same, so a zone ending then pads on the same long line.
    attach(true);
    printText(std::string(85, 'y'));
    EXPECT_EQ(printed(), std::string(80, 'y') + "\r\n" + std::string(5, 'y'));
    EXPECT_EQ(consoleColumn(), 5);
    attach(false);
    printText(std::string(85, 'y'));
    EXPECT_EQ(printed(), std::string(85, 'y'));
    EXPECT_EQ(consoleColumn(), 5);
    // The count stands at 5 after the wrap, so the letter makes 6 and eight blanks reach the zone
    // end at 14, although the real line is already 85 bytes long.
    printZoned("z");
    EXPECT_EQ(printed(), std::string(85, 'y') + "z" + std::string(8, ' '));
    EXPECT_EQ(consoleColumn(), 14);
    // Two whole lines leave the column at 80, as on the screen.
    attach(false);
    printText(std::string(160, 'x'));
    EXPECT_EQ(consoleColumn(), 80);
}

TEST_F(PrintForms, FullLineFollowedByLineEndLeavesNoEmptyLine) {
    attach(true);
    // A full line leaves the column waiting at 80, so its line end must be written once and not
    // added to a wrap; otherwise a blank line would appear before the next text.
    printLine(std::string(80, 'w'));
    printLine("next");
    EXPECT_EQ(printed(), std::string(80, 'w') + "\r\nnext\r\n");
    attach(false);
    printLine(std::string(80, 'w'));
    printLine("next");
    EXPECT_EQ(printed(), std::string(80, 'w') + "\nnext\n");
}

TEST_F(PrintForms, TerminalShowsControlAndHighBytesAsGlyphs) {
    attach(true);
    // The length is given because the text holds a zero byte, at which a plain literal would stop.
    // On the terminal that byte shows as a blank.
    printLine(std::string("a\x1b[2Jb\0\x07\x0a\xe9\x7f", 11));
    EXPECT_EQ(printed(), "a\xe2\x86\x90[2Jb \xe2\x80\xa2\xe2\x97\x99\xce\x98\xe2\x8c\x82\r\n");
    attach(false);
    std::string raw("a\x1b[2Jb\0\x07\x0a\xe9\x7f", 11);
    printText(raw);
    EXPECT_EQ(printed(), raw);
    // On redirected output every byte counts as one column, even the line feed, which does not set
    // the column back to 0.
    EXPECT_EQ(consoleColumn(), 11);
}

TEST_F(PrintForms, ClearScreenAndBellOnlyOnATerminal) {
    attach(true);
    printText("abc");
    clearScreen();
    beep();
    EXPECT_EQ(printed(), "abc\x1b[H\x1b[2J\a");
    EXPECT_EQ(consoleColumn(), 0);
    attach(false);
    clearScreen();
    beep();
    EXPECT_EQ(printed(), "");
}

TEST_F(PrintForms, HostLineKeepsUtf8AndReplacesControls) {
    attach(true);
    printHostLine("/home/j\xc3\xbcrgen/\x1b]0;x\x07/\xff");
    EXPECT_EQ(printed(), "/home/j\xc3\xbcrgen/?]0;x?/?\r\n");
    attach(true);
    printText(std::string(75, 'x'));
    // Each of these characters is two bytes but one column. Counting bytes would give 85 and force
    // a line end before the text; counting characters gives exactly 80.
    printHostLine("\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc");  // five characters fit in five columns
    EXPECT_EQ(printed(), std::string(75, 'x') + "\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\r\n");
}

TEST_F(PrintForms, HostLineShowsEachBrokenOrUnusableCharacterAsOneQuestionMark) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"a\xe2\x98", "a??"},                     // cut at the end: each byte on its own
        {"\xe2\x98" "b", "??b"},                  // broken by a byte that is no continuation
        {"\xc0\xaf", "??"},                       // a lead byte that never starts a character
        {"\xe0\x81\x81", "?"},                   // overlong
        {"\xf0\x80\x80\xaf", "?"},               // overlong
        {"\xed\xa0\x80", "?"},                   // a surrogate
        {"\xf4\x90\x80\x80", "?"},               // past the last code point
        {"\xc2\x85", "?"},                       // a control character of the upper half
        {"\xc2\xa0\xf0\x9f\x98\x80", "\xc2\xa0\xf0\x9f\x98\x80"},  // usable ones stay
    };
    for (const Case& c : cases) {
        // Redirected output is used on purpose: unlike printText, which passes raw bytes through
        // there, the host line replaces unusable characters on either kind of output.
        attach(false);
        printHostLine(c.text);
        EXPECT_EQ(printed(), c.shown + "\n") << testing::PrintToString(c.text);
    }
}

TEST_F(PrintForms, OutputIsWrittenInOnePieceAtTheEnd) {
    int writes = 0;
    std::string sink;
    ConsoleHost host = memoryHost("", &sink);
    // Replaces the host's own writer to count calls as well as bytes. A hundred lines of four
    // letters and one line end give the 500 bytes expected below.
    host.writeOutput = [&](std::string_view bytes) {
        ++writes;
        sink.append(bytes);
    };
    ConsoleGuard scoped(host);
    for (int i = 0; i < 100; ++i) printLine("line");
    EXPECT_EQ(writes, 0);
    flushConsole();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(sink.size(), 500u);
}

}  // namespace
