// The setup and voice file readers over small files in a folder of their
// own: what they return, and that they print nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/errors.h"
#include "support/error_of.h"
#include "support/sampler_fixtures.h"
#include "tx16w/convert_key.h"
#include "tx16w/listed_waves.h"
#include "tx16w/setup_file.h"
#include "tx16w/voice_file.h"

namespace {

using namespace std::string_literals;

// Not an empty slot: the reader turns eight blanks into the empty text, while zero bytes stay a
// name.
const std::string zeros8(8, '\0');

struct SetupRead {
    char versionMark = '\0';
    WaveNameTable waves;
};

// The setup reader's steps in the dialogue's order.
SetupRead readSetup(Files& files, const std::string& name) {
    SetupRead read;
    SetupFile setup = openSetupFile(files, name);
    read.versionMark = setup.versionMark;
    for (int wave = 0; wave < waveCount; ++wave) {
        // Slots must be read in order from 0: slot 0 sets the position and the others go on from
        // the last byte read.
        read.waves.names[static_cast<std::size_t>(wave)] = readWaveName(setup, wave);
        // A slot is 16 bytes, so leaving this out would start the next name in this slot's data.
        skipWaveData(setup);
    }
    closeSetupFile(setup);
    return read;
}

TEST(SetupFile, VersionTwoReadsNamesFrom249) {
    FolderSession session;
    // A version mark other than zero puts slot n at offset 249 + 16n, so `STRINGS` in slot 5
    // starts at 329.
    session.put("SETUP.S01", buildSetupFile('2', {"PIANO C3", "", "", "", "", "STRINGS"}));
    SetupRead read = readSetup(session.files, "SETUP.s01");
    EXPECT_EQ(read.versionMark, '2');
    EXPECT_EQ(read.waves.names[0], "PIANO C3");
    EXPECT_EQ(read.waves.names[1], "");
    EXPECT_EQ(read.waves.names[5], "STRINGS ");
    EXPECT_EQ(read.waves.names[6], "");
    EXPECT_EQ(session.screen(), "");
}

TEST(SetupFile, VersionZeroReadsNamesFrom247) {
    FolderSession session;
    std::string file = buildSetupFile('\0', {"", "BASS"});
    // A name two bytes later, where a versioned file keeps its table, is not read.
    file.replace(249 + 16 * 2, 8, "WRONG   ");
    session.put("OLD.S01", file);
    SetupRead read = readSetup(session.files, "OLD.S01");
    EXPECT_EQ(read.versionMark, '\0');
    EXPECT_EQ(read.waves.names[1], "BASS    ");
    // Without a version, slot 2's name is read from 247 + 32 = 279 to 286. `WRONG` was written at
    // 281, so two blanks come first and one of its trailing blanks still fits.
    EXPECT_EQ(read.waves.names[2], "  WRONG ");
}

TEST(SetupFile, OnlyEightBlanksMakeAnEmptySlot) {
    FolderSession session;
    // The s suffix keeps the zero byte in the third name, where a plain literal would be cut off.
    // One byte that is not a blank, even a zero, makes the slot count as used.
    session.put("SETUP.S01", buildSetupFile('\0', {"        ", "       X", "\0       "s, "X"}));
    SetupRead read = readSetup(session.files, "SETUP.S01");
    EXPECT_EQ(read.waves.names[0], "");
    EXPECT_EQ(read.waves.names[1], "       X");
    EXPECT_EQ(read.waves.names[2], "\0       "s);
    EXPECT_EQ(read.waves.names[3], "X       ");
}

TEST(SetupFile, AShortFileReadsAsZeroBytesBeyondItsEnd) {
    FolderSession session;
    std::vector<std::string> names;
    for (int n = 0; n < 23; ++n) names.push_back("WAVE" + std::to_string(100 + n));
    std::string file = buildSetupFile('\0', names);
    // Slot 22 starts at 247 + 16 * 22 = 599, the last offset of a 600-byte file.
    file.resize(600);  // slot 22's name keeps its first byte only
    session.put("SETUP.S01", file);
    SetupRead read = readSetup(session.files, "SETUP.S01");
    EXPECT_EQ(read.waves.names[21], "WAVE121 ");
    EXPECT_EQ(read.waves.names[22], "W" + std::string(7, '\0'));
    EXPECT_EQ(read.waves.names[63], zeros8);
}

TEST(SetupFile, AMissingFileIsCreatedEmptyAndGivesSixtyFourZeroNames) {
    FolderSession session;
    SetupRead read = readSetup(session.files, "NEW.S01");
    // Zero names are not empty texts, so listedWaveCount would count splits that reach them as
    // named.
    for (const std::string& name : read.waves.names) EXPECT_EQ(name, zeros8);
    ASSERT_TRUE(std::filesystem::exists(session.folder.path / "NEW.S01"));
    EXPECT_EQ(std::filesystem::file_size(session.folder.path / "NEW.S01"), 0u);
}

TEST(VoiceFile, NamesAreReadAsStored) {
    FolderSession session;
    // Index n of the fixture is voice n + 1, so voices[31] comes back as names[32].
    std::vector<FixtureVoice> voices(32, FixtureVoice{"init voice", {}, 0});
    voices[0].name = "GRAND PNO";
    voices[2].name = "my init";
    voices[31].name = "LAST ONE  X";  // cut at 10 bytes
    session.put("SETUP.V01", buildVoiceFile('2', voices, {}));
    VoiceFile file = openVoiceFile(session.files, "SETUP.v01");
    VoiceNameTable names = readVoiceNames(file);
    closeVoiceFile(file);
    EXPECT_EQ(file.versionMark, '2');
    EXPECT_EQ(names.names[1], "GRAND PNO ");
    EXPECT_EQ(names.names[3], "my init   ");
    EXPECT_EQ(names.names[4], "init voice");
    EXPECT_EQ(names.names[32], "LAST ONE  ");
    EXPECT_EQ(session.screen(), "");
}

TEST(VoiceFile, AMissingVoiceFileGivesZeroNamesAndThirtyTwoSplitsOfTimbreZero) {
    FolderSession session;
    VoiceFile file = openVoiceFile(session.files, "GONE.v01");
    VoiceNameTable names = readVoiceNames(file);
    VoiceSplits splits = readVoiceSplits(file, 7, {});
    closeVoiceFile(file);
    EXPECT_TRUE(std::filesystem::exists(session.folder.path / "GONE.V01"));
    EXPECT_EQ(file.versionMark, '\0');
    EXPECT_EQ(names.names[7], std::string(10, '\0'));
    // A zero key byte does not end the list, so the loop runs to its limit of 32. Key 0 converts
    // as (0 + 5) / 4 = 1.25, rounded to 1, and the timbre record beyond the end gives wave 0.
    EXPECT_EQ(splits.splitCount, 32);
    for (int e = 1; e <= 32; ++e) {
        EXPECT_EQ(splits.rows[e].key, 1);
        EXPECT_EQ(splits.rows[e].wave, 0);
    }
}

// One voice file with the splits of several voices, read in one opening.
class SplitListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Voice v is voices[v - 1]. The number after a split list is the first byte of the entry
        // that ends it, and the last table maps timbres to waves: timbre 8 reaches wave 20, the
        // other three the wave of their own number.
        std::vector<FixtureVoice> voices(6);
        voices[0] = {"TWO SPLITS", {{5, 36}, {6, 60}}, 0};
        voices[1] = {"EMPTY", {}, 9};
        voices[2] = {"HOLE", {{5, 1}, {6, 2}, {8, 3}, {7, 4}}, 0};
        // Fills the 32 entries with keys 0, 4 ... 124 and timbres 5 and 6 in turn, leaving no room
        // for a terminator.
        for (int e = 0; e < 32; ++e) voices[3].splits.push_back({e % 2 == 0 ? 5 : 6, 4 * e});
        voices[3].name = "FULL";
        session.put("SETUP.V01", buildVoiceFile('2', voices, {{5, 5}, {6, 6}, {7, 7}, {8, 20}}));
        file = openVoiceFile(session.files, "SETUP.v01");
    }

    FolderSession session;
    VoiceFile file;
};

TEST_F(SplitListTest, ATerminatedListGivesItsSplitsKeysAndWaves) {
    VoiceSplits splits = readVoiceSplits(file, 1, {});
    EXPECT_EQ(splits.splitCount, 2);
    EXPECT_EQ(splits.rows[1].timbre, 5);
    // Key byte 36 gives (3 * 36 + 5) / 4 = 28.25, so 28; key byte 60 gives 185 / 4 = 46.25, so 46.
    EXPECT_EQ(splits.rows[1].key, 28);
    EXPECT_EQ(splits.rows[1].wave, 5);
    EXPECT_EQ(splits.rows[2].timbre, 6);
    EXPECT_EQ(splits.rows[2].key, 46);
    EXPECT_EQ(splits.rows[2].wave, 6);
    EXPECT_EQ(session.screen(), "");
}

TEST_F(SplitListTest, AListEndingAtOnceKeepsTheEarlierRowsButTheTimbre) {
    // The inner call runs first. Voice 2 ends at its first entry: the timbre byte is stored before
    // the key byte shows the end, so row 1 gets a new timbre and keeps voice 1's key and wave.
    VoiceSplits splits = readVoiceSplits(file, 2, readVoiceSplits(file, 1, {}));
    EXPECT_EQ(splits.splitCount, 0);
    EXPECT_EQ(splits.rows[1].timbre, 9);  // the terminator's first byte
    EXPECT_EQ(splits.rows[1].key, 28);
    EXPECT_EQ(splits.rows[1].wave, 5);
    EXPECT_EQ(splits.rows[2].wave, 6);
}

TEST_F(SplitListTest, ALaterVoiceOverwritesOnlyTheRowsItReaches) {
    // Voice 3 fills rows 1 to 4 first; voice 1 then rewrites rows 1 and 2 and leaves row 4 alone.
    VoiceSplits splits = readVoiceSplits(file, 1, readVoiceSplits(file, 3, {}));
    EXPECT_EQ(splits.splitCount, 2);
    EXPECT_EQ(splits.rows[2].key, 46);
    EXPECT_EQ(splits.rows[3].timbre, 0);  // the terminator of voice 1
    EXPECT_EQ(splits.rows[3].wave, 20);   // left by voice 3
    EXPECT_EQ(splits.rows[4].wave, 7);
}

TEST_F(SplitListTest, ThirtyTwoEntriesWithoutTerminatorAreAllSplits) {
    VoiceSplits splits = readVoiceSplits(file, 4, {});
    EXPECT_EQ(splits.splitCount, 32);
    // Row 32 is entry 31 of the fixture: key 4 * 31 = 124, and timbre 6 because 31 is odd.
    EXPECT_EQ(splits.rows[32].key, convertKey(124));
    EXPECT_EQ(splits.rows[32].wave, 6);
}

TEST_F(SplitListTest, VoiceNumbersOutsideOneToThirtyTwoAreRefusedBeforeAnyRead) {
    for (int v : {0, -1, 33, 32767}) {
        EXPECT_EQ(errorOf([&] { readVoiceSplits(file, v, {}); }), 5) << "voice " << v;
    }
    closeVoiceFile(file);
    // Refused before the closed channel could be reached.
    EXPECT_EQ(errorOf([&] { readVoiceSplits(file, 33, {}); }), 5);
}

// The listed count: the first split whose wave has no name ends it.
TEST(ListedWaveCount, StopsAtTheFirstSplitWithoutANamedWave) {
    WaveNameTable waves;
    waves.names[5] = "FIVE    ";
    waves.names[6] = "SIX     ";
    waves.names[63] = "LAST    ";
    struct Case {
        std::vector<int> splitWaves;
        int listed;
    };
    // In {5, 6, 8, 5} wave 8 has no name, so the count stays 2 although wave 5 follows. A timbre
    // record's wave byte can reach 255; numbers from 64 on lie outside the table and end the count
    // like an empty slot.
    const std::vector<Case> cases = {
        {{}, 0},           {{5}, 1},          {{5, 6}, 2},     {{5, 6, 8, 5}, 2}, {{8, 5}, 0},
        {{5, 64, 6}, 1},   {{63, 200}, 1},    {{5, 255}, 1},   {{-1, 5}, 0},
    };
    for (const Case& c : cases) {
        VoiceSplits splits;
        for (std::size_t e = 0; e < c.splitWaves.size(); ++e) splits.rows[e + 1].wave = c.splitWaves[e];
        splits.splitCount = static_cast<int>(c.splitWaves.size());
        EXPECT_EQ(listedWaveCount(splits, waves), c.listed) << testing::PrintToString(c.splitWaves);
    }
    // Rows beyond the split count never count, named or not.
    VoiceSplits stale;
    stale.rows[1].wave = stale.rows[2].wave = 5;
    stale.splitCount = 1;
    EXPECT_EQ(listedWaveCount(stale, waves), 1);
    // With 32 named rows the split count is what stops the loop before row 33, which the table
    // does not have.
    stale.splitCount = 32;
    for (int e = 1; e <= 32; ++e) stale.rows[e].wave = 6;
    EXPECT_EQ(listedWaveCount(stale, waves), 32);
}

}  // namespace
