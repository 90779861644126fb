// The dialogue as a whole process: the built program in a temporary folder,
// piped input, redirected output compared exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "tx16w/voice_layout.h"

namespace {

const std::string introduction = "This program puts tx16w voice/timbers into a Velkara voice/group:\n\n";

const std::string helpBlock =
    "On a disk with the tx16w setup and voice files (samename.Sxx and samename.Vxx),\n"
    "save a copy of a Velkara voice file (nnnnnnnn.Oxx) as a template. (Use one with\n"
    "same approximate voice parameters for easier conversion.)\n"
    "\n"
    "'Login' on the same drive as has the Yamaha files (eg A:>). Run this\n"
    "conversion program from that drive. \n"
    "\n"
    "When asked for file names, type in the full name including dot-extensions.\n"
    "\n"
    "A Velkara voice file of the same name as the chosen voice is saved to the disk. \n"
    "Put the disk in the tx16w and use Velkara voice utility 'load'.  Velkara will\n"
    "prompt for missing waves.  Touch up the group parameters as needed.\n"
    "\n"
    "IMPORTANT: You'll need to go to Wave Edit and use the Wave Pitch/Auto function\n"
    "on each wave for proper playback pitch.\n"
    "\n"
    "Velkara may get confused about Yam waves with same name (Sample_r.W01,\n"
    "Sample_r.W02, etc.) You'll need to reload these waves seperately using\n"
    "the wave utility 'load'.\n"
    "\n"
    "Hit key to exit";

const std::string errorHeading = "Error somewhere.  Please check the following:\n";

// A setup file whose 64 wave slots are all blanks (none listed), and a voice
// file whose 32 voices are all named "init" (none listed), so the dialogue's
// own texts stand out.
void writeQuietDisk(const std::filesystem::path& folder) {
    std::string setup(247 + 64 * 16, ' ');
    setup[8] = '\0';
    writeFile(folder / "SETUP.S01", setup);
    std::string voices(static_cast<std::size_t>(timbreRecordsOffset), '\0');
    for (int v = 1; v <= voiceCount; ++v) voices.replace(static_cast<size_t>(voiceNameOffset(v)), 10, "init      ");
    writeFile(folder / "SETUP.V01", voices);
}

std::string listingOfSetup(const std::filesystem::path& folder) {
    return folder.string() + "\n" + "SETUP   .S01      \n" + " N Bytes free\n";
}

// From the setup prompt's answer to the voice prompt, on the quiet disk.
const std::string quietSetupPass =
    "\n"
    "SETUP.s01     Waves Used:\n"
    "\n"
    "\n"
    "\n"
    "SETUP.v01      Voices available:\n"
    "\n"
    "\n";

std::string startScreen() { return introduction + helpBlock + "\n"; }

// Everything up to the first voice prompt, the default setup name taken.
std::string untilVoicePrompt(const std::filesystem::path& folder) {
    return startScreen() + listingOfSetup(folder) + "Name of Setup File? \n" + quietSetupPass;
}

// Sessions on the quiet disk that reach the first voice prompt: the input
// (the introduction's key first), and what follows the default setup pass.
TEST(Dialogue, SessionsFromTheVoicePrompt) {
    const std::string voiceList = " Voices available:\n\n\n";
    struct Case {
        std::string what;
        std::string input;
        std::string afterSetupPass;
    };
    const Case cases[] = {
        {"voice 0 and y end the program quietly", "k\n0\ny\n", "Voice to do by number? 0\nExit program? (Y)? y\n"},
        {"voice 0 and Y end it too", "k\n0\nY\n", "Voice to do by number? 0\nExit program? (Y)? Y\n"},
        {"the voice prompt redoes lines it cannot take", "k\nabc\n32768\n5,6\n0\ny\n",
         "Voice to do by number? abc\n\nRedo from start\n"
         "Voice to do by number? 32768\n\nOverflow\nRedo from start\n"
         "Voice to do by number? 5,6\n\nRedo from start\n"
         "Voice to do by number? 0\nExit program? (Y)? y\n"},
        {"a number outside the file shows the list again", "k\n33\n-1\n0\ny\n",
         "Voice to do by number? 33\n" + voiceList + "Voice to do by number? -1\n" + voiceList +
             "Voice to do by number? 0\nExit program? (Y)? y\n"},
        {"carriage return line ends work like line feeds", "\r\n\r\n0\r\ny\r\n",
         "Voice to do by number? 0\nExit program? (Y)? y\n"},
        {"the break key ends without the error screen", "k\nab\x03", "Voice to do by number? ab*Break*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir disk;
        writeQuietDisk(disk.path);
        ProgramRun run = runProgram(disk.path, c.input);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(maskFreeSpace(run.output), untilVoicePrompt(disk.path) + c.afterSetupPass);
    }
}

TEST(Dialogue, AnyOtherAnswerReturnsToTheSetupPrompt) {
    for (std::string answer : {"n", "yes", "", "Yes", "yy"}) {
        TempDir disk;
        writeQuietDisk(disk.path);
        // After the second setup prompt the input ends: error screen, then the
        // end at the key wait.
        ProgramRun run = runProgram(disk.path, "k\n0\n" + answer + "\n");
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.errors, "tx2velkara: Input past end of file\n");
        std::string echoed = answer;
        EXPECT_EQ(maskFreeSpace(run.output),
                  untilVoicePrompt(disk.path) +
                      "Voice to do by number? 0\n" + "Exit program? (Y)? " + echoed + "\n" + "\n" +
                      listingOfSetup(disk.path) + "Name of Setup File? " + errorHeading + helpBlock)
            << "answer '" << answer << "'";
    }
}

TEST(Dialogue, InputEndingInsidePromptShowsErrorScreenAndEndsAtKeyWait) {
    // The characters echoed before the input ended count for the heading's
    // fit test, the column wrapping at 80 as on the screen: after 20 + 50
    // the heading does not fit; after 20 + 65 the column is 5 and it does.
    struct Case {
        std::string typed;
        std::string beforeHeading;
    };
    for (const Case& c : {Case{"SETUP", ""}, Case{std::string(50, 'x'), "\n"}, Case{std::string(65, 'x'), ""}}) {
        TempDir disk;
        writeQuietDisk(disk.path);
        ProgramRun run = runProgram(disk.path, "k" + c.typed);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.errors, "tx2velkara: Input past end of file\n");
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(maskFreeSpace(run.output), startScreen() + listingOfSetup(disk.path) + "Name of Setup File? " +
                                                 c.typed + c.beforeHeading + errorHeading + helpBlock)
            << c.typed;
    }
}

TEST(Dialogue, EmptyInputEndsAtTheFirstKeyWait) {
    TempDir disk;
    ProgramRun run = runProgram(disk.path, "");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, introduction + helpBlock);
}

TEST(Dialogue, NoSetupFileShowsDirectoryLineThenErrorScreen) {
    TempDir disk;
    writeFile(disk.path / "DEMO.O01", "VLKVV");
    ProgramRun run = runProgram(disk.path, "k");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "tx2velkara: File not found (*.S?? in " + disk.path.string() + ")\n");
    EXPECT_EQ(run.output, startScreen() + disk.path.string() + "\n" + errorHeading + helpBlock);
}

}  // namespace
