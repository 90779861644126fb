// The generated demo disk reads as a new user should see it: named waves,
// a short voice list, and voices of one split, several splits and a split
// that reaches an unnamed wave, and a template the dialogue accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "group/group_file.h"
#include "support/sampler_fixtures.h"
#include "tx16w/setup_file.h"
#include "tx16w/tables.h"
#include "tx16w/voice_file.h"

namespace {

TEST(DemoDisk, HoldsEveryKindOfListAndAUsableTemplate) {
    FolderSession session("\r");
    std::string command = std::string(TX2VELKARA_DEMO_GENERATOR) + " \"" + session.folder.path.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);

    printZoned("SETUP.s01");
    readWaveNames("SETUP.s01");
    readVoiceNames("SETUP.s01");
    listVoices();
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
    for (Case c : {Case{1, 1, 1}, Case{2, 3, 3}, Case{3, 4, 2}, Case{4, 1, 1}}) {
        readVoiceSplits(c.voice);
        listVoiceWaves(c.voice);
        EXPECT_EQ(voiceSplits.splitCount, c.splits) << c.voice;
        EXPECT_EQ(voiceSplits.listedWaveCount, c.listed) << c.voice;
    }
    closeVoiceFile();

    // The default template answer finds the disk's template, signature and all.
    EXPECT_EQ(chooseTemplate(), readFile(session.folder.path / "DEMO.O01").substr(0, 240));
}

}  // namespace
