// What the screen holds when reading or building fails part way: each part
// of the sampler files is shown as soon as it is read, and each name field of
// the group file as soon as it is taken, so a failure leaves what came before
// it and nothing after. The whole program over a disk made to fail, and the
// dialogue's steps in-process with the Nth read of a file failing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogue_state.h"
#include "app/sampler_files.h"
#include "console/console.h"
#include "files/channels.h"
#include "files/files.h"
#include "support/error_of.h"
#include "support/faulty_file_system.h"
#include "support/program_run.h"
#include "support/sampler_fixtures.h"
#include "tx16w/voice_file.h"

namespace {

namespace fs = std::filesystem;

const std::string zeros8(8, '\0');
const std::string templatePrompt = "Name of Velkara Voice File for templet: (or <cntrl> C to exit): ? ";
const std::string errorHeading = "Error somewhere.  Please check the following:\n";

// Waves 0, 5 and 6 are named; voice 1 reaches wave 255 at its only split,
// voice 2 at split 2 of 3; the other voices are "init" voices, not listed.
struct Disk {
    TempDir folder;
    Disk() {
        writeFile(folder.path / "SETUP.S01", buildSetupFile('2', {"PIANO1", "", "", "", "", "BASSLOW", "STRINGS1"}));
        std::vector<FixtureVoice> voices(32, FixtureVoice{"init", {}, 0});
        voices[0] = {"WAVE 255", {{8, 40}}, 0};
        voices[1] = {"LATE 255", {{5, 40}, {8, 41}, {6, 42}}, 0};
        writeFile(folder.path / "SETUP.V01", buildVoiceFile('2', voices, {{5, 5}, {6, 6}, {8, 255}}));
        writeFile(folder.path / "DEMO.O01", buildTemplateFile());
    }
    std::string templateListing() const {
        return folder.path.string() + "\n" + "DEMO    .O01      " + "\n N Bytes free\n";
    }
};

const std::string setupPass =
    "Name of Setup File? \n"
    "\n"
    "SETUP.s01     Version: 2    Waves Used:\n"
    "\n"
    " 0 -PIANO1     5 -BASSLOW    6 -STRINGS1  \n"
    "\n";
const std::string voiceList =
    ExpectedScreen{}.line(" Voices available:").line().entry(1, "WAVE 255  ").entry(2, "LATE 255  ").line().bytes;

// The output from the setup prompt on, free space masked.
std::string fromSetupPrompt(const std::string& output) {
    std::string masked = maskFreeSpace(output);
    std::size_t at = masked.find("Name of Setup File? ");
    return at == std::string::npos ? masked : masked.substr(at);
}

TEST(ScreenOrder, AFailureShowsWhatCameBeforeItAndNothingAfter) {
    Disk probe;
    struct Case {
        std::string what;
        std::string input;
        std::string screen;  // from the setup prompt on, the help block after the heading left out
        std::string errors;  // how standard error's line starts (the file's name is the system's)
    };
    const std::vector<Case> cases = {
        // The voice file's name is shown before its opening fails; the wave
        // list before it.
        {"a folder as the voice file", "k\n", setupPass + "SETUP.v01     " + errorHeading,
         "tx2velkara: Path/File access error ("},
        // The name field of split 1 (no name: eight zero bytes) is shown, then
        // its wave number fails.
        {"wave 255 at split 1", "k\n1\n\n",
         setupPass + "SETUP.v01     Version: 2    " + voiceList + "Voice to do by number? 1\n\nWaves in WAVE 255  \n\n\n" +
             probe.templateListing() + templatePrompt + "\n" + zeros8 + "\n" + errorHeading,
         "tx2velkara: Illegal function call (voice 1 ("},
    };
    for (const Case& c : cases) {
        Disk disk;
        if (c.what == "a folder as the voice file") {
            fs::remove(disk.folder.path / "SETUP.V01");
            fs::create_directory(disk.folder.path / "SETUP.V01");
        }
        ProgramRun run = runProgram(disk.folder.path, c.input);
        std::string screen = fromSetupPrompt(run.output);
        std::string shownTemplate = disk.templateListing();
        // Both disks' folders differ only in their names.
        if (std::size_t at = screen.find(shownTemplate); at != std::string::npos)
            screen.replace(at, shownTemplate.size(), probe.templateListing());
        std::size_t heading = screen.find(errorHeading);
        ASSERT_NE(heading, std::string::npos) << c.what << "\n" << screen;
        EXPECT_EQ(screen.substr(0, heading + errorHeading.size()), c.screen) << c.what;
        EXPECT_EQ(run.errors.substr(0, c.errors.size()), c.errors) << c.what;
        EXPECT_EQ(run.exitStatus, 1) << c.what;
    }
}

// A wave that the file cannot number ends the list of named waves like an
// unnamed one: when it lies beyond split 1, neither the list nor the group
// file reaches it, and the conversion succeeds with split 1 alone.
TEST(ScreenOrder, Wave255BeyondSplitOneIsNeverReached) {
    Disk disk;
    ProgramRun run = runProgram(disk.folder.path, "k\n2\n\n0\ny\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(fromSetupPrompt(run.output),
              setupPass + "SETUP.v01     Version: 2    " + voiceList + "Voice to do by number? 2\n\nWaves in LATE 255  \n" +
                  "BASSLOW       \n\n" + maskFreeSpace(disk.templateListing()) + templatePrompt + "\n" + "BASSLOW" +
                  std::string(1, '\0') + "\n" + voiceList + "Voice to do by number? 0\nExit program? (Y)? y\n");
    EXPECT_EQ(readFile(disk.folder.path / "LATE_255.O01").size(), 264u);
}

// The dialogue's reading steps with the Nth positioned read failing: the
// screen holds every part read before it.
TEST(ScreenOrder, AReadThatFailsLeavesWhatWasReadBeforeIt) {
    const auto base = [] { return ExpectedScreen{}.zoned("SETUP.s01"); };
    const auto heading = [&] { return base().text("Version: ").zoned("2").line("Waves Used:").line(); };
    const auto waveList = [&] {
        return heading().entry(0, "PIANO1  ").entry(5, "BASSLOW ").entry(6, "STRINGS1").line().line();
    };
    struct Case {
        int failingRead;  // 1: the setup file's version mark
        std::string screen;
    };
    const std::vector<Case> cases = {
        {1, base().bytes},                                           // setup version mark
        {2, heading().bytes},                                        // before the wave table
        {2 + 8, heading().bytes},                                    // last name byte of slot 0
        {2 + 9, heading().entry(0, "PIANO1  ").bytes},               // slot 0's other data
        {2 + 16 * 5 + 1, heading().entry(0, "PIANO1  ").bytes},      // slot 5's name
        {2 + 16 * 5 + 9, heading().entry(0, "PIANO1  ").entry(5, "BASSLOW ").bytes},
        {2 + 16 * 64, heading().entry(0, "PIANO1  ").entry(5, "BASSLOW ").entry(6, "STRINGS1").bytes},
        {2 + 16 * 64 + 1, waveList().zoned("SETUP.v01").bytes},     // voice version mark
        {2 + 16 * 64 + 2, waveList().zoned("SETUP.v01").text("Version: ").zoned("2").bytes},  // voice names
    };
    for (const Case& c : cases) {
        FolderSession session;
        Disk disk;
        for (const char* name : {"SETUP.S01", "SETUP.V01"}) session.put(name, readFile(disk.folder.path / name));
        FaultyFileSystem faulty{session.system};
        // Reads of one byte at most: each record needs a piece of its own, so
        // the failing read is the piece of that record.
        faulty.readLimit = 1;
        faulty.fail(FileOperation::ReadAt, SystemError::DeviceFault, c.failingRead);
        Files files{faulty, {}};
        DialogueState state;
        state.setupName = "SETUP.s01";
        int error = errorOf([&] {
            printZoned(state.setupName);
            showSetupFile(files, state);
            showVoiceFile(files, state);
        });
        closeChannels(files);
        EXPECT_EQ(error, 57) << c.failingRead;
        EXPECT_EQ(session.screen(), c.screen) << c.failingRead;
    }
}

}  // namespace
