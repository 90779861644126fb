// What the dialogue shows of the sampler files, in-process over small files
// in a folder of their own, with the console's output compared exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogue_state.h"
#include "app/sampler_files.h"
#include "console/console.h"
#include "files/errors.h"
#include "support/error_of.h"
#include "support/sampler_fixtures.h"
#include "tx16w/voice_file.h"

namespace {

using namespace std::string_literals;

// Runs the dialogue's display steps over fixture files and checks both the screen text and what
// the steps leave in DialogueState. Control passes through that state: showSetupFile fills the
// wave names, showVoiceFile works out the voice file's name from the setup name and opens it, and
// listVoices and showVoiceSplits then work from what was stored. The steps therefore run in that
// order, and state.voiceFile stays in use until closeVoiceFile.
const std::string zeros8(8, '\0');

// The wave list: numbered entries in print zones, then the two line ends that
// close it.
std::string slotListing(const std::vector<std::pair<int, std::string>>& slots) {
    // Names must be passed at their full stored width of 8 bytes, so a slot built from "BASS" is
    // expected as "BASS" and four blanks.
    ExpectedScreen screen;
    for (const auto& [number, name] : slots) screen.entry(number, name);
    return screen.line().line().bytes;
}

DialogueState stateFor(const std::string& setupName) {
    DialogueState state;
    state.setupName = setupName;
    return state;
}

TEST(ShowSetupFile, VersionTwoShowsTheMarkAndTheUsedSlots) {
    FolderSession session;
    session.put("SETUP.S01", buildSetupFile('2', {"PIANO C3", "", "", "", "", "STRINGS"}));
    DialogueState state = stateFor("SETUP.s01");
    printZoned("SETUP.s01");  // as the dialogue shows the name just before
    showSetupFile(session.files, state);
    // Print zones are 14 columns wide: the 9-character file name is padded to column 14, "Version:
    // 2" ends at 24, and four blanks bring the heading to 28.
    EXPECT_EQ(session.screen(), "SETUP.s01     Version: 2    Waves Used:\n\n" +
                                    slotListing({{0, "PIANO C3"}, {5, "STRINGS "}}));
    EXPECT_EQ(state.waves.names[0], "PIANO C3");
    // An unused slot is stored as an empty string, not as eight blanks.
    EXPECT_EQ(state.waves.names[1], "");
}

TEST(ShowSetupFile, VersionZeroShowsNoMark) {
    FolderSession session;
    session.put("OLD.S01", buildSetupFile('\0', {"", "BASS"}));
    DialogueState state = stateFor("OLD.S01");
    showSetupFile(session.files, state);
    EXPECT_EQ(session.screen(), "Waves Used:\n\n" + slotListing({{1, "BASS    "}}));
}

TEST(ShowSetupFile, EverySlotIsOverwrittenAndListedUnlessAllBlanks) {
    FolderSession session;
    // The s suffix keeps the bytes after the leading zero; as a plain literal the name would end
    // at that zero and become empty. A zero byte is not a blank, so slot 2 counts as used.
    session.put("SETUP.S01", buildSetupFile('\0', {"        ", "       X", "\0       "s, "X"}));
    DialogueState state = stateFor("SETUP.S01");
    state.waves.names[0] = "EARLIER ";  // from an earlier pass
    showSetupFile(session.files, state);
    EXPECT_EQ(session.screen(),
              "Waves Used:\n\n" + slotListing({{1, "       X"}, {2, "\0       "s}, {3, "X       "}}));
    EXPECT_EQ(state.waves.names[0], "");
}

TEST(ShowSetupFile, AMissingFileListsSixtyFourZeroNames) {
    FolderSession session;
    DialogueState state = stateFor("NEW.S01");
    showSetupFile(session.files, state);
    std::vector<std::pair<int, std::string>> expected;
    // A missing file raises no error here: its names read as zero bytes, which are not blanks, so
    // all 64 slots are listed, and its zero version mark is not shown.
    for (int n = 0; n < 64; ++n) expected.push_back({n, zeros8});
    EXPECT_EQ(session.screen(), "Waves Used:\n\n" + slotListing(expected));
}

TEST(ShowVoiceFile, ShowsTheNameAndMarkAndTheListHidesInitVoices) {
    FolderSession session;
    std::vector<FixtureVoice> voices(32, FixtureVoice{"init voice", {}, 0});
    voices[0].name = "GRAND PNO";
    voices[1].name = "Init Pad";      // capital I: listed
    voices[2].name = "my init";       // "init" anywhere: hidden
    voices[31].name = "LAST ONE  X";  // cut at 10 bytes
    session.put("SETUP.V01", buildVoiceFile('2', voices, {}));
    DialogueState state = stateFor("SETUP.S01");
    showVoiceFile(session.files, state);
    listVoices(state);
    closeVoiceFile(state.voiceFile);
    // A 10-byte name ends on a zone boundary, so a whole empty zone follows it.
    EXPECT_EQ(session.screen(), "SETUP.v01     Version: 2     Voices available:\n\n"
                                " 1 -GRAND PNO " + std::string(14, ' ') + " 2 -Init Pad  " + std::string(14, ' ') +
                                    " 32 -LAST ONE  \n\n");
    // Voice names are indexed by voice number from 1, so voices[2] lands in names[3]. Hiding a
    // voice affects the list only; its name is still stored, padded to 10 bytes.
    EXPECT_EQ(state.voiceNames.names[3], "my init   ");
}

TEST(ShowVoiceFile, VersionZeroShowsOnlyTheFileName) {
    FolderSession session;
    session.put("SETUP.V01", buildVoiceFile('\0', {{"init", {}, 0}}, {}));
    DialogueState state = stateFor("SETUP.S01");
    showVoiceFile(session.files, state);
    closeVoiceFile(state.voiceFile);
    EXPECT_EQ(session.screen(), "SETUP.v01     ");
}

TEST(ShowVoiceFile, AMissingVoiceFileListsThirtyTwoZeroNames) {
    FolderSession session;
    DialogueState state = stateFor("GONE.S01");
    showVoiceFile(session.files, state);
    listVoices(state);
    closeVoiceFile(state.voiceFile);
    ExpectedScreen listing;
    listing.zoned("GONE.v01").line(" Voices available:").line();
    for (int v = 1; v <= 32; ++v) listing.entry(v, std::string(10, '\0'));
    EXPECT_EQ(session.screen(), listing.line().bytes);
}

TEST(ShowVoiceFile, ASetupNameEndingInAFullStopRaisesFiveBeforeShowingAName) {
    FolderSession session;
    DialogueState state = stateFor("DEMO.");
    // The voice file's name is the setup name with the letter after the full stop changed, as
    // SETUP.S01 gives SETUP.v01. Here no letter follows the full stop.
    EXPECT_EQ(errorOf([&] { showVoiceFile(session.files, state); }), 5);
    EXPECT_EQ(session.screen(), "");
}

// A setup file and a voice file with the splits of several voices, read as
// the dialogue reads them.
class ShowVoiceSplitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> names(64);
        names[0] = "ZERO";
        names[5] = "FIVE";
        names[6] = "SIX";
        names[7] = "SEVEN";
        session.put("SETUP.S01", buildSetupFile('2', names));
        std::vector<FixtureVoice> voices(6);
        voices[0] = {"TWO SPLITS", {{5, 36}, {6, 60}}, 0};
        voices[1] = {"EMPTY", {}, 9};
        voices[2] = {"HOLE", {{5, 1}, {6, 2}, {8, 3}, {7, 4}}, 0};
        for (int e = 0; e < 32; ++e) voices[3].splits.push_back({e % 2 == 0 ? 5 : 6, 4 * e});
        voices[3].name = "FULL";
        voices[4] = {"FAR WAVE", {{5, 10}, {9, 11}}, 0};
        // Each pair ties the number a split refers to with a wave slot. HOLE's splits 5, 6, 8, 7
        // thus reach slots 5, 6, 20, 7, and slot 20 is unnamed, so SEVEN must not appear.
        session.put("SETUP.V01", buildVoiceFile('2', voices, {{5, 5}, {6, 6}, {7, 7}, {8, 20}, {9, 200}}));
        state.setupName = "SETUP.S01";
        showSetupFile(session.files, state);
        showVoiceFile(session.files, state);
        // Ends the row the voice file's heading left open, so zones in the tests are counted from
        // column 0.
        printLine("");
        // Drops the opening output, so each test compares only what its own calls print.
        session.screen();
        session.output.clear();
    }

    std::string wavesIn(const std::string& voiceName, const std::vector<std::string>& waves) {
        ExpectedScreen screen;
        screen.line().text("Waves in ").line(voiceName);
        for (const std::string& wave : waves) screen.zoned(wave);
        return screen.line().line().bytes;
    }

    // Declared before state, so it is destroyed after it.
    FolderSession session;
    DialogueState state;
};

TEST_F(ShowVoiceSplitsTest, ListsTheNamedWavesUpToTheFirstUnnamedOne) {
    struct Case {
        int voice;
        std::string name;
        std::vector<std::string> waves;
    };
    const std::vector<std::string> full = [] {
        std::vector<std::string> waves;
        for (int e = 0; e < 32; ++e) waves.push_back(e % 2 == 0 ? "FIVE    " : "SIX     ");
        return waves;
    }();
    // Voice numbers start at 1, so case 1 is voices[0]. FULL checks that a voice using all 32
    // splits ends its list there, with no unnamed wave to stop it.
    const std::vector<Case> cases = {
        {1, "TWO SPLITS", {"FIVE    ", "SIX     "}},
        {2, "EMPTY     ", {}},
        {3, "HOLE      ", {"FIVE    ", "SIX     "}},  // wave 20 has no name
        {4, "FULL      ", full},
        {5, "FAR WAVE  ", {"FIVE    "}},  // wave 200 lies beyond the table
    };
    for (const Case& c : cases) {
        session.output.clear();
        showVoiceSplits(state, c.voice);
        EXPECT_EQ(session.screen(), wavesIn(c.name, c.waves)) << c.voice;
    }
}

TEST_F(ShowVoiceSplitsTest, AVoiceNumberOutsideTheFileShowsNothing) {
    // These are the numbers just outside 1 to 32; the range is that of the file's voice table, not
    // of the six voices the fixture fills in.
    for (int v : {0, 33}) EXPECT_EQ(errorOf([&] { showVoiceSplits(state, v); }), 5) << v;
    EXPECT_EQ(session.screen(), "");
}

}  // namespace
