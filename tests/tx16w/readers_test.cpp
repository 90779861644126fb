// The setup and voice file readers over small files in a folder of their
// own, with the console's output compared exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "files/errors.h"
#include "support/sampler_fixtures.h"
#include "tx16w/setup_file.h"
#include "tx16w/tables.h"
#include "tx16w/convert_key.h"
#include "tx16w/voice_file.h"
#include "support/error_of.h"

namespace {

using namespace std::string_literals;

const std::string zeros8(8, '\0');

// The wave list: numbered entries in print zones, then the two line ends that
// close it.
std::string slotListing(const std::vector<std::pair<int, std::string>>& slots) {
    ExpectedScreen screen;
    for (const auto& [number, name] : slots) screen.entry(number, name);
    return screen.line().line().bytes;
}

void resetTables() {
    waveNameTable = {};
    voiceNameTable = {};
    voiceSplits = {};
}

class SetupFileTest : public ::testing::Test {
protected:
    void SetUp() override { resetTables(); }
};

TEST_F(SetupFileTest, VersionTwoShowsTheMarkAndReadsNamesFrom249) {
    FolderSession session;
    Files& files = session.files;
    session.put("SETUP.S01", buildSetupFile('2', {"PIANO C3", "", "", "", "", "STRINGS"}));
    printZoned("SETUP.s01");  // as the dialogue shows the name just before
    readWaveNames(files, "SETUP.s01");
    EXPECT_EQ(session.screen(), "SETUP.s01     Version: 2    Waves Used:\n\n" +
                                    slotListing({{0, "PIANO C3"}, {5, "STRINGS "}}));
    EXPECT_EQ(waveNameTable.names[0], "PIANO C3");
    EXPECT_EQ(waveNameTable.names[1], "");
    EXPECT_EQ(waveNameTable.names[5], "STRINGS ");
}

TEST_F(SetupFileTest, VersionZeroShowsNoMarkAndReadsNamesFrom247) {
    FolderSession session;
    Files& files = session.files;
    std::string file = buildSetupFile('\0', {"", "BASS"});
    // A name two bytes later, where a versioned file keeps its table, is not read.
    file.replace(249 + 16 * 2, 8, "WRONG   ");
    session.put("OLD.S01", file);
    readWaveNames(files, "OLD.S01");
    EXPECT_EQ(session.screen(), "Waves Used:\n\n" + slotListing({{1, "BASS    "}, {2, "  WRONG "}}));
    EXPECT_EQ(waveNameTable.names[2], "  WRONG ");
}

TEST_F(SetupFileTest, OnlyEightBlanksMakeAnEmptySlot) {
    FolderSession session;
    Files& files = session.files;
    session.put("SETUP.S01", buildSetupFile('\0', {"        ", "       X", "\0       "s, "X"}));
    readWaveNames(files, "SETUP.S01");
    EXPECT_EQ(session.screen(),
              "Waves Used:\n\n" + slotListing({{1, "       X"}, {2, "\0       "s}, {3, "X       "}}));
    EXPECT_EQ(waveNameTable.names[0], "");
    EXPECT_EQ(waveNameTable.names[2], "\0       "s);
}

TEST_F(SetupFileTest, AShortFileReadsAsZeroBytesBeyondItsEnd) {
    FolderSession session;
    Files& files = session.files;
    std::vector<std::string> names;
    for (int n = 0; n < 23; ++n) names.push_back("WAVE" + std::to_string(100 + n));
    std::string file = buildSetupFile('\0', names);
    file.resize(600);  // slot 22's name keeps its first byte only
    session.put("SETUP.S01", file);
    readWaveNames(files, "SETUP.S01");

    std::vector<std::pair<int, std::string>> expected;
    for (int n = 0; n < 22; ++n) expected.push_back({n, names[n] + " "});
    expected.push_back({22, "W" + std::string(7, '\0')});
    for (int n = 23; n < 64; ++n) expected.push_back({n, zeros8});
    EXPECT_EQ(session.screen(), "Waves Used:\n\n" + slotListing(expected));
    EXPECT_EQ(waveNameTable.names[21], "WAVE121 ");
    EXPECT_EQ(waveNameTable.names[22], "W" + std::string(7, '\0'));
    EXPECT_EQ(waveNameTable.names[63], zeros8);
}

TEST_F(SetupFileTest, AMissingFileIsCreatedEmptyAndListsSixtyFourZeroNames) {
    FolderSession session;
    Files& files = session.files;
    waveNameTable.names[3] = "EARLIER ";  // every entry is overwritten
    readWaveNames(files, "NEW.S01");
    std::vector<std::pair<int, std::string>> expected;
    for (int n = 0; n < 64; ++n) expected.push_back({n, zeros8});
    EXPECT_EQ(session.screen(), "Waves Used:\n\n" + slotListing(expected));
    for (const std::string& name : waveNameTable.names) EXPECT_EQ(name, zeros8);
    ASSERT_TRUE(std::filesystem::exists(session.folder.path / "NEW.S01"));
    EXPECT_EQ(std::filesystem::file_size(session.folder.path / "NEW.S01"), 0u);
}

class VoiceFileTest : public ::testing::Test {
protected:
    void SetUp() override { resetTables(); }
};

TEST_F(VoiceFileTest, NamesAreReadAndInitVoicesHidden) {
    FolderSession session;
    Files& files = session.files;
    std::vector<FixtureVoice> voices(32, FixtureVoice{"init voice", {}, 0});
    voices[0].name = "GRAND PNO";
    voices[1].name = "Init Pad";     // capital I: listed
    voices[2].name = "my init";      // "init" anywhere: hidden
    voices[31].name = "LAST ONE  X";  // cut at 10 bytes
    session.put("SETUP.V01", buildVoiceFile('2', voices, {}));
    readVoiceNames(files, "SETUP.S01");
    listVoices();
    closeVoiceFile(files);
    // A 10-byte name ends on a zone boundary, so a whole empty zone follows it.
    EXPECT_EQ(session.screen(), "SETUP.v01     Version: 2     Voices available:\n\n"
                                " 1 -GRAND PNO " + std::string(14, ' ') + " 2 -Init Pad  " + std::string(14, ' ') +
                                    " 32 -LAST ONE  \n\n");
    EXPECT_EQ(voiceNameTable.names[1], "GRAND PNO ");
    EXPECT_EQ(voiceNameTable.names[3], "my init   ");
    EXPECT_EQ(voiceNameTable.names[32], "LAST ONE  ");
}

TEST_F(VoiceFileTest, VersionZeroShowsOnlyTheFileName) {
    FolderSession session;
    Files& files = session.files;
    session.put("SETUP.V01", buildVoiceFile('\0', {{"init", {}, 0}}, {}));
    readVoiceNames(files, "SETUP.S01");
    closeVoiceFile(files);
    EXPECT_EQ(session.screen(), "SETUP.v01     ");
}

// One voice file with the splits of several voices, read in one opening.
class SplitListTest : public VoiceFileTest {
protected:
    void SetUp() override {
        VoiceFileTest::SetUp();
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
        session.put("SETUP.V01", buildVoiceFile('2', voices, {{5, 5}, {6, 6}, {7, 7}, {8, 20}, {9, 200}}));
        readWaveNames(files, "SETUP.S01");
        readVoiceNames(files, "SETUP.S01");
        printLine("");
        session.screen();
        session.output.clear();
    }

    FolderSession session;

    Files& files = session.files;
};

TEST_F(SplitListTest, ATerminatedListGivesItsSplitsKeysAndWaves) {
    readVoiceSplits(files, 1);
    listVoiceWaves(1);
    EXPECT_EQ(voiceSplits.splitCount, 2);
    EXPECT_EQ(voiceSplits.listedWaveCount, 2);
    EXPECT_EQ(voiceSplits.rows[1].timbre, 5);
    EXPECT_EQ(voiceSplits.rows[1].key, 28);
    EXPECT_EQ(voiceSplits.rows[1].wave, 5);
    EXPECT_EQ(voiceSplits.rows[2].timbre, 6);
    EXPECT_EQ(voiceSplits.rows[2].key, 46);
    EXPECT_EQ(voiceSplits.rows[2].wave, 6);
    EXPECT_EQ(session.screen(),
              ExpectedScreen{}.line().text("Waves in ").line("TWO SPLITS").zoned("FIVE    ").zoned("SIX     ").line().line().bytes);
}

TEST_F(SplitListTest, AListEndingAtOnceListsNothingAndKeepsTheRowsButTheTimbre) {
    readVoiceSplits(files, 1);
    readVoiceSplits(files, 2);
    listVoiceWaves(2);
    EXPECT_EQ(voiceSplits.splitCount, 0);
    EXPECT_EQ(voiceSplits.listedWaveCount, 0);
    EXPECT_EQ(voiceSplits.rows[1].timbre, 9);  // the terminator's first byte
    EXPECT_EQ(voiceSplits.rows[1].key, 28);
    EXPECT_EQ(voiceSplits.rows[1].wave, 5);
    EXPECT_EQ(session.screen(), "\nWaves in EMPTY     \n\n\n");
}

TEST_F(SplitListTest, AnUnnamedWaveEndsTheListedSplits) {
    readVoiceSplits(files, 3);
    listVoiceWaves(3);
    EXPECT_EQ(voiceSplits.splitCount, 4);
    EXPECT_EQ(voiceSplits.rows[3].wave, 20);
    EXPECT_EQ(voiceSplits.listedWaveCount, 2);
    EXPECT_EQ(session.screen(),
              ExpectedScreen{}.line().text("Waves in ").line("HOLE      ").zoned("FIVE    ").zoned("SIX     ").line().line().bytes);
}

TEST_F(SplitListTest, ThirtyTwoEntriesWithoutTerminatorAreAllSplits) {
    readVoiceSplits(files, 4);
    listVoiceWaves(4);
    EXPECT_EQ(voiceSplits.splitCount, 32);
    EXPECT_EQ(voiceSplits.listedWaveCount, 32);
    EXPECT_EQ(voiceSplits.rows[32].key, convertKey(124));
    EXPECT_EQ(voiceSplits.rows[32].wave, 6);
}

TEST_F(SplitListTest, AWaveBeyondTheTableCountsAsUnnamed) {
    readVoiceSplits(files, 5);
    listVoiceWaves(5);
    EXPECT_EQ(voiceSplits.splitCount, 2);
    EXPECT_EQ(voiceSplits.rows[2].wave, 200);
    EXPECT_EQ(voiceSplits.listedWaveCount, 1);
}

TEST_F(VoiceFileTest, AMissingVoiceFileGivesZeroNamesAndThirtyTwoSplitsOfTimbreZero) {
    FolderSession session;
    Files& files = session.files;
    readVoiceNames(files, "GONE.S01");
    listVoices();
    readVoiceSplits(files, 7);
    closeVoiceFile(files);
    EXPECT_TRUE(std::filesystem::exists(session.folder.path / "GONE.V01"));
    EXPECT_EQ(voiceNameTable.names[7], std::string(10, '\0'));
    EXPECT_EQ(voiceSplits.splitCount, 32);
    for (int e = 1; e <= 32; ++e) {
        EXPECT_EQ(voiceSplits.rows[e].key, 1);
        EXPECT_EQ(voiceSplits.rows[e].wave, 0);
    }
    ExpectedScreen listing;
    listing.zoned("GONE.v01").line(" Voices available:").line();
    for (int v = 1; v <= 32; ++v) listing.entry(v, std::string(10, '\0'));
    EXPECT_EQ(session.screen(), listing.line().bytes);
}

TEST_F(VoiceFileTest, ASetupNameEndingInAFullStopRaisesFive) {
    FolderSession session;
    Files& files = session.files;
    EXPECT_EQ(errorOf([&] { readVoiceNames(files, "DEMO."); }), 5);
    EXPECT_EQ(session.screen(), "");
}

}  // namespace
