// The generated demo disk reads as a new user should see it: named waves,
// a short voice list, and voices of one split, several splits and a split
// that reaches an unnamed wave, and a template the dialogue accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/dialogue_state.h"
#include "app/sampler_files.h"
#include "console/console.h"
#include "group/template_choice.h"
#include "support/program_run.h"
#include "support/sampler_fixtures.h"
#include "tx16w/listed_waves.h"
#include "tx16w/voice_file.h"
#include "tx16w/voice_layout.h"

namespace {

TEST(DemoDisk, HoldsEveryKindOfListAndAUsableTemplate) {
    // The Return is typed ahead for chooseTemplate at the end of the test, which takes it as the
    // default answer.
    FolderSession session("\r");
    // The disk is made in the session's folder, which is also the current directory, so the bare
    // file names below find it. Everything after depends on it, hence the ASSERT.
    ASSERT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, {session.folder.path.string()}, session.folder.path, "").exitStatus, 0);

    DialogueState state;
    // The generator writes SETUP.S01; the small s checks that the name is found whatever its case.
    state.setupName = "SETUP.s01";
    // The calls run in the order of a dialogue and pass their results on in state: the waves are
    // needed again for the counts below, and the voice file stays open for the split reads. The
    // expected screen lists the same steps in the same order.
    printZoned(state.setupName);
    showSetupFile(session.files, state);
    showVoiceFile(session.files, state);
    listVoices(state);
    EXPECT_EQ(session.screen(),
              ExpectedScreen{}
                  .zoned("SETUP.s01").text("Version: ").zoned("2").line("Waves Used:").line()
                  .entry(0, "PIANO C3").entry(1, "STR LOW ").entry(2, "STR MID ").entry(3, "STR HIGH")
                  .entry(4, "PAD A   ").entry(5, "PAD B   ").entry(6, "PAD C   ").line().line()
                  .zoned("SETUP.v01").text("Version: ").zoned("2").line(" Voices available:").line()
                  .entry(1, "GRAND PNO ").entry(2, "STRINGS   ").entry(3, "PAD MIX   ").line()
                  .bytes);

    struct Case {
        int voice;
        int splits;
        int listed;
    };
    // Splits and listed waves are separate counts: voice 3 has four splits but only two listed
    // waves, so returning the split count would fail there. Voice 4 is missing from the screen's
    // list, yet its split can still be read.
    for (Case c : {Case{1, 1, 1}, Case{2, 3, 3}, Case{3, 4, 2}, Case{4, 1, 1}}) {
        // The splits of the voice before are handed to the next read, so something left over from
        // voice 3's four splits would show in voice 4's single one.
        state.splits = readVoiceSplits(state.voiceFile, c.voice, state.splits);
        EXPECT_EQ(state.splits.splitCount, c.splits) << c.voice;
        EXPECT_EQ(listedWaveCount(state.splits, state.waves), c.listed) << c.voice;
    }
    closeVoiceFile(state.voiceFile);

    // The default template answer finds the disk's template, signature and all.
    EXPECT_EQ(chooseTemplate(session.files).header, readFile(session.folder.path / "DEMO.O01").substr(0, 240));
}

// Every disk the generator makes holds its voice file in the sampler's full
// layout of a version 2 file (other tools of the sampler refuse less); what
// the demo leaves unsaid is zero bytes.
TEST(DemoDisk, TheVoiceFileHasTheSamplersFullLayout) {
    // The first element spells out its type so that the braced list can be deduced; the empty one
    // stands for a run without options.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--full"}, {"--seed", "7"},
                                                    {"--same-wave-names"}}) {
        const std::string shown = options.empty() ? "(none)" : options[0];
        TempDir folder;
        // The folder operand is relative, and the generator runs in folder.path, so it has to
        // create "disk" there itself.
        std::vector<std::string> arguments = options;
        arguments.push_back("disk");
        ASSERT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, arguments, folder.path, "").exitStatus, 0) << shown;
        const std::string voices = readFile(folder.path / "disk" / "SETUP.V01");
        // The sum at the end of the test for version 2: 16 + 4672 + 7168 + 2048 + 1024 + 432 =
        // 15360.
        EXPECT_EQ(voices.size(), 15360u) << shown;
        EXPECT_EQ(voices[8], '2') << shown;
        // Past the demo's timbres (at most 32), nothing.
        EXPECT_EQ(voices.find_first_not_of('\0', static_cast<std::size_t>(timbreRecordOffset(32))), std::string::npos)
            << shown;
    }
    // Version 1 has half as many timbre records and nothing after them: 16 + 4672 + 3584 = 8272
    // bytes.
    EXPECT_EQ(voiceFileLength(1), 16 + 32 * 146 + 64 * 56);
    EXPECT_EQ(voiceFileLength(2), 16 + 32 * 146 + 128 * 56 + 32 * 64 + 128 * 8 + 432);
}

// A disk whose waves share names, for the note of --all: the demo's waves,
// three empty slots (timbre 7 plays the last), and three more named like the
// first two.
TEST(DemoDisk, SameWaveNamesAddsWavesNamedLikeTheFirstTwo) {
    FolderSession session;
    ASSERT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, {"--same-wave-names", session.folder.path.string()},
                         session.folder.path, "")
                  .exitStatus,
              0);
    DialogueState state;
    state.setupName = "SETUP.s01";
    showSetupFile(session.files, state);
    std::vector<std::string> named;
    for (const std::string& name : state.waves.names) named.push_back(name);
    // Fourteen slots take in the last added wave, in slot 12, and one more to show that the names
    // stop there. Used names keep their filling blanks, while an empty slot reads as an empty
    // string. Slot 11 differs from slot 1 only in case, slot 12 not at all.
    named.resize(14);
    EXPECT_EQ(named, (std::vector<std::string>{"PIANO C3", "STR LOW ", "STR MID ", "STR HIGH", "PAD A   ", "PAD B   ",
                                               "PAD C   ", "", "", "", "PIANO C3", "str low ", "STR LOW ", ""}));
}

// The generator's command line: options never become folders, and a wrong
// line writes nothing.
TEST(DemoDisk, CommandLineAnswersOnTheRightStreamAndCreatesOnlyTheDisk) {
    struct Case {
        std::vector<std::string> arguments;
        // Only the beginning of the output is compared, so the help text can grow without changing
        // the table. An empty string means that nothing may be printed.
        std::string outputStart;
        std::string errors;
        int status;
        std::vector<std::string> entries;  // what the folder holds afterwards
    };
    const std::string usage = "Try 'make-demo-disk --help'.\n";
    const std::vector<std::string> disk = {"disk", "disk/DEMO.O01", "disk/SETUP.S01", "disk/SETUP.V01"};
    // An option may stand before or after the folder, and help wins over a folder given with it.
    // The last row names a good folder first, yet not even that one is created, so the whole line
    // has to be checked before anything is written.
    const Case cases[] = {
        {{"disk"}, "", "", 0, disk},
        {{"--full", "disk"}, "", "", 0, disk},
        {{"disk", "--full"}, "", "", 0, disk},
        {{"--help"}, "Usage: make-demo-disk [--full] [--seed N] [--same-wave-names] DIR\n", "", 0, {}},
        {{"-h", "disk"}, "Usage: make-demo-disk [--full] [--seed N] [--same-wave-names] DIR\n", "", 0, {}},
        {{"--version"}, "make-demo-disk (tx2velkara) " TX2VELKARA_VERSION "\n", "", 0, {}},
        {{}, "", "make-demo-disk: missing folder operand\n" + usage, 2, {}},
        {{"--full"}, "", "make-demo-disk: missing folder operand\n" + usage, 2, {}},
        {{"--bogus", "disk"}, "", "make-demo-disk: unrecognized argument '--bogus'\n" + usage, 2, {}},
        {{"disk", "other"}, "", "make-demo-disk: unrecognized argument 'other'\n" + usage, 2, {}},
    };
    for (const Case& c : cases) {
        std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        // A new folder for each case, so that the entries compared below come from this run alone.
        TempDir folder;
        CommandRun run = runCommand(TX2VELKARA_DEMO_GENERATOR, c.arguments, folder.path, "");
        // The generator's messages end their lines as the platform's text does.
        for (std::string* text : {&run.output, &run.errors}) std::erase(*text, '\r');
        EXPECT_EQ(run.output.substr(0, c.outputStart.size()), c.outputStart) << shown;
        // An empty beginning matches any output, so silence needs a check of its own.
        if (c.outputStart.empty()) {
            EXPECT_EQ(run.output, "") << shown;
        }
        EXPECT_EQ(run.errors, c.errors) << shown;
        EXPECT_EQ(run.exitStatus, c.status) << shown;
        EXPECT_EQ(folderEntries(folder.path), c.entries) << shown;
    }
}

}  // namespace

namespace {

// The voice names of a generated disk, read by the program's own reader.
std::vector<std::string> seededVoiceNames(const std::string& seed, const std::vector<std::string>& more = {}) {
    // Each call makes its disk in a new session and folder, so two calls with one seed compare two
    // separate runs of the generator.
    FolderSession session;
    std::vector<std::string> arguments = {"--seed", seed};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(session.folder.path.string());
    // EXPECT and not ASSERT, which can only be used in a function that returns void.
    EXPECT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, arguments, session.folder.path, "").exitStatus, 0);
    VoiceFile file = openVoiceFile(session.files, "SETUP.v01");
    VoiceNameTable names = readVoiceNames(file);
    // Every voice is read, not just the named ones, and each has to hold at least one split. The
    // empty splits passed in keep the voices independent of each other.
    for (int v = 1; v <= voiceCount; ++v) {
        EXPECT_GE(readVoiceSplits(file, v, {}).splitCount, 1) << seed << " voice " << v;
    }
    closeVoiceFile(file);
    return {names.names.begin(), names.names.end()};
}

TEST(DemoDisk, ASeedGivesTheSameDiskWithEveryAwkwardName) {
    using namespace std::string_literals;
    // The last seed is 2^64 - 1, the largest that fits in 64 unsigned bits.
    for (const char* seed : {"1", "2", "31337", "18446744073709551615"}) {
        std::vector<std::string> names = seededVoiceNames(seed);
        EXPECT_EQ(seededVoiceNames(seed), names) << seed;
        auto holds = [&](const std::string& name) { return std::count(names.begin(), names.end(), name) > 0; };
        // Each name is exactly 10 bytes, filling included, as the reader returns the whole field.
        // A \x escape takes in all hex digits that follow, so the letter after it must not be one
        // of A to F; N and X are fine.
        for (const std::string& name : {"          "s, std::string(10, '\0'), "demo      "s, "BAD\x01NAME  "s,
                                        "LONGNAME\x07X"s, "A.B       "s, "A/B       "s}) {
            EXPECT_TRUE(holds(name)) << seed << ": " << name;
        }
        // rfind from position 0 can match only at the start, so this is a test for the prefix.
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind("init ", 0) == 0; }));
        // Two different names that give one group file name.
        bool sameAfterTheCut = false;
        // Looks for two names with the same first eight bytes that differ in the last two, such as
        // "ABCDEFGH1 " and "ABCDEFGH2 ". Names starting with a blank or a zero byte do not count,
        // or the unnamed voices could satisfy it; testing a is enough, since b starts with the
        // same byte.
        for (const std::string& a : names)
            for (const std::string& b : names)
                sameAfterTheCut = sameAfterTheCut || (a != b && a.size() == 10 && b.size() == 10 &&
                                                      a.substr(0, 8) == b.substr(0, 8) && a[0] != ' ' && a[0] != '\0');
        EXPECT_TRUE(sameAfterTheCut) << seed;
    }
    // Without this, a generator that ignored its seed would pass all the comparisons above.
    EXPECT_NE(seededVoiceNames("1"), seededVoiceNames("2"));
    EXPECT_EQ(seededVoiceNames("5", {"--full"}), seededVoiceNames("5"));  // --full keeps the names
}

TEST(DemoDisk, ASeededImageHoldsTheSameFiles) {
    TempDir folder;
    // The same seed is used twice, once for a folder and once for an image, so the folder's files
    // serve as the expected content.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--seed", "9", (folder.path / "disk").string()},
          std::vector<std::string>{"--seed", "9", "--image", (folder.path / "disk.img").string()}}) {
        ASSERT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, arguments, folder.path, "").exitStatus, 0);
    }
    const std::string image = readFile(folder.path / "disk.img");
    // 737280 bytes are 1440 sectors of 512, the size of a 720 KB floppy disk.
    EXPECT_EQ(image.size(), 737280u);
    for (const char* name : {"SETUP.S01", "SETUP.V01", "DEMO.O01"}) {
        const std::string bytes = readFile(folder.path / "disk" / name);
        // The bytes are looked for as one run, so each file has to lie unbroken in the image.
        EXPECT_NE(image.find(bytes), std::string::npos) << name;
    }
}

TEST(DemoDisk, ASeedMustBeANumber) {
    TempDir folder;
    // In turn nothing, a letter, a sign, a fraction, and a number of digits only that is greater
    // than 2^64 - 1 and so has to be refused rather than wrapped round.
    for (const char* seed : {"", "x", "-1", "1.5", "99999999999999999999"}) {
        CommandRun run = runCommand(TX2VELKARA_DEMO_GENERATOR, {"--seed", seed, folder.path.string()}, folder.path, "");
        EXPECT_EQ(run.exitStatus, 2) << seed;
    }
    // Here --seed is the last word and has no value after it.
    EXPECT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, {folder.path.string(), "--seed"}, folder.path, "").exitStatus, 2);
    // All the refused lines named this one folder, so a single look at the end shows that none of
    // them wrote to it.
    EXPECT_TRUE(folderEntries(folder.path).empty());
}

}  // namespace
