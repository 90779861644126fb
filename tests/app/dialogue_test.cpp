// The dialogue as a whole process: the built program in a temporary folder,
// piped input, redirected output compared exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"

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
    std::string voices(146 * 33 + 14, '\0');
    for (int v = 1; v <= 32; ++v) voices.replace(static_cast<size_t>(146 * v + 4), 10, "init      ");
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

TEST(Dialogue, StartsWithIntroductionAndEndsQuietlyAtTheLeaveQuestion) {
    for (std::string answer : {"y", "Y"}) {
        TempDir disk;
        writeQuietDisk(disk.path);
        ProgramRun run = runProgram(disk.path, "k\n0\n" + answer + "\n");
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(maskFreeSpace(run.output), untilVoicePrompt(disk.path) + "Voice to do by number? 0\n" +
                                                 "Exit program? (Y)? " + answer + "\n")
            << "answer " << answer;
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
    TempDir disk;
    writeQuietDisk(disk.path);
    ProgramRun run = runProgram(disk.path, "kSETUP");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "tx2velkara: Input past end of file\n");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(maskFreeSpace(run.output),
              startScreen() + listingOfSetup(disk.path) + "Name of Setup File? SETUP" + errorHeading + helpBlock);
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
    EXPECT_EQ(run.errors, "tx2velkara: File not found\n");
    EXPECT_EQ(run.output, startScreen() + disk.path.string() + "\n" + errorHeading + helpBlock);
}

TEST(Dialogue, VoicePromptRedoesLinesItCannotTake) {
    TempDir disk;
    writeQuietDisk(disk.path);
    ProgramRun run = runProgram(disk.path, "k\nabc\n32768\n5,6\n0\ny\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(maskFreeSpace(run.output),
              untilVoicePrompt(disk.path) +
                  "Voice to do by number? abc\n\nRedo from start\n" +
                  "Voice to do by number? 32768\n\nOverflow\nRedo from start\n" +
                  "Voice to do by number? 5,6\n\nRedo from start\n" + "Voice to do by number? 0\n" +
                  "Exit program? (Y)? y\n");
}

TEST(Dialogue, VoiceNumberOutsideTheFileShowsTheListAgain) {
    TempDir disk;
    writeQuietDisk(disk.path);
    ProgramRun run = runProgram(disk.path, "k\n33\n-1\n0\ny\n");
    EXPECT_EQ(run.exitStatus, 0);
    const std::string voiceList = " Voices available:\n\n\n";
    EXPECT_EQ(maskFreeSpace(run.output),
              untilVoicePrompt(disk.path) +
                  "Voice to do by number? 33\n" + voiceList + "Voice to do by number? -1\n" + voiceList +
                  "Voice to do by number? 0\n" + "Exit program? (Y)? y\n");
}

TEST(Dialogue, CarriageReturnLineEndsWorkLikeLineFeeds) {
    TempDir disk;
    writeQuietDisk(disk.path);
    ProgramRun run = runProgram(disk.path, "\r\n\r\n0\r\ny\r\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(maskFreeSpace(run.output), untilVoicePrompt(disk.path) + "Voice to do by number? 0\n" +
                                             "Exit program? (Y)? y\n");
}

TEST(Dialogue, BreakKeyAtAPromptEndsWithoutTheErrorScreen) {
    TempDir disk;
    writeQuietDisk(disk.path);
    ProgramRun run = runProgram(disk.path, "k\nab\x03");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(maskFreeSpace(run.output), untilVoicePrompt(disk.path) + "Voice to do by number? ab*Break*");
}

}  // namespace
