// The pure parts of the voice file reader: key conversion and the voice
// file's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/errors.h"
#include "files/files.h"
#include "tx16w/convert_key.h"
#include "tx16w/voice_file.h"
#include "support/error_of.h"
#include "support/memory_file_system.h"

namespace {

TEST(ConvertKey, MatchesTheTableWithTiesToEven) {
    struct Case {
        int k;
        int key;
    };
    // k = 3 gives 14 / 4 = 3.5 and goes up to the even 4; k = 7 gives 26 / 4 = 6.5 and stays at
    // the even 6.
    const std::vector<Case> cases = {{0, 1},   {1, 2},   {2, 3},    {3, 4},    {4, 4},
                                     {5, 5},   {6, 6},   {7, 6},    {11, 10},  {36, 28},
                                     {60, 46}, {64, 49}, {126, 96}, {127, 96}, {128, 97},
                                     {254, 192}};
    for (const Case& c : cases) EXPECT_EQ(convertKey(c.k), c.key) << "k = " << c.k;
}

TEST(ConvertKey, AgreesWithExactRoundingOverEveryKeyByte) {
    // 254 is the last key byte to convert: 255 ends a split list.
    for (int k = 0; k <= 254; ++k) {
        // 4 * key must be the nearest multiple of 4 to 3k + 5, ties to an even key.
        int twice = 2 * (3 * k + 5);  // (3k + 5) / 4 in eighths, times 2
        int key = convertKey(k);
        // Both terms are doubled, so a distance of 4 is exactly half a key. For k = 3 it is 28 -
        // 32 = -4, a tie, and key 4 is even.
        int distance = twice - 8 * key;
        EXPECT_LE(distance, 4) << k;
        EXPECT_GE(distance, -4) << k;
        if (distance == 4 || distance == -4) {
            EXPECT_EQ(key % 2, 0) << k;
        }
    }
}

TEST(VoiceFileName, ChangesTheCharacterAfterTheFirstDotOfTheLastComponent) {
    struct Case {
        std::string setup;
        std::string voice;
    };
    // The search starts after the last slash, backslash or drive colon, so the dot in `TX.OLD` is
    // passed over. `SETUPS01` has no dot and loses its first character instead.
    const std::vector<Case> cases = {
        {"SETUP.s01", "SETUP.v01"},
        {"A:SONG.S03", "A:SONG.v03"},
        {"SETUPS01", "vETUPS01"},
        {"DEMO.S01", "DEMO.v01"},
        {"TX.OLD/SETUP.S01", "TX.OLD/SETUP.v01"},
        {"TX.OLD\\SETUP.S01", "TX.OLD\\SETUP.v01"},
        {"A.B.C", "A.v.C"},
    };
    for (const Case& c : cases) EXPECT_EQ(voiceFileName(c.setup), c.voice) << c.setup;
}

TEST(VoiceFileName, RaisesFiveWhenThereIsNothingToReplace) {
    // In `DEMO.` the position after the dot is 5, the length of the name; the other three have an
    // empty last component. overwriteAt refuses a position past the end.
    for (std::string setup : {"DEMO.", "DIR/", "A:", ""}) {
        EXPECT_EQ(errorOf([&] { voiceFileName(setup); }), 5) << setup;
    }
}

TEST(VoiceNumbers, OutsideOneToThirtyTwoAreRefusedBeforeAnyRead) {
    MemoryFileSystem system;
    Files files{system, {}};
    for (int v : {0, -1, 33, 32767}) {
        EXPECT_EQ(errorOf([&] { readVoiceSplits(files, v); }), 5) << "voice " << v;
        EXPECT_EQ(errorOf([&] { listVoiceWaves(v); }), 5) << "voice " << v;
    }
    EXPECT_TRUE(system.calls.empty());
}

}  // namespace
