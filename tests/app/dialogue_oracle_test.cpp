// The oracle of the batch conversion: the piped dialogue run once per voice
// on a fresh copy of the disk, and the files each run leaves.
#include "support/dialogue_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/batch_plan.h"
#include "support/program_run.h"

namespace {

using Files = std::map<std::string, std::string>;

void makeDisk(const std::vector<std::string>& arguments) {
    TempDir anywhere;
    ASSERT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, arguments, anywhere.path, "").exitStatus, 0);
}

// The two length fields the group image patches, big-endian.
int lengthField(const std::string& image, std::size_t at) {
    return static_cast<unsigned char>(image[at]) * 256 + static_cast<unsigned char>(image[at + 1]);
}

TEST(DialogueOracle, ConvertsEachListedVoiceOfTheDemoDiskAlone) {
    TempDir work;
    makeDisk({(work.path / "disk").string()});
    const Files pristine = diskFiles(work.path / "disk");
    const std::vector<OracleRun> runs = runDialogueOracle(work.path / "disk");

    // The hidden "init brass" (voice 4) is not among them.
    const std::pair<std::string, int> expected[] = {{"GRAND_PN.O01", 264}, {"STRINGS.O01", 356}, {"PAD_MIX.O01", 310}};
    ASSERT_EQ(runs.size(), 3u);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const OracleRun& run = runs[i];
        EXPECT_EQ(run.setupName, "SETUP.S01");
        EXPECT_EQ(run.voice, static_cast<int>(i) + 1);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        ASSERT_EQ(run.changedFiles.size(), 1u) << run.voice;
        const auto& [name, bytes] = *run.changedFiles.begin();
        EXPECT_EQ(name, expected[i].first);
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(expected[i].second)) << name;
        EXPECT_EQ(lengthField(bytes, 6), expected[i].second - 8) << name;
        EXPECT_EQ(lengthField(bytes, 42), expected[i].second - 44) << name;
        EXPECT_EQ(bytes.substr(0, 4), "FORM");
    }
    EXPECT_EQ(runs[0].voiceName, "GRAND PNO ");
    // Every run had a copy of its own: the disk is as it was.
    EXPECT_EQ(diskFiles(work.path / "disk"), pristine);
}

TEST(DialogueOracle, AnImageGivesTheFolderSBytes) {
    TempDir work;
    makeDisk({"--seed", "3", (work.path / "disk").string()});
    makeDisk({"--seed", "3", "--image", (work.path / "disk.img").string()});
    const std::vector<OracleRun> folder = runDialogueOracle(work.path / "disk");
    const std::vector<OracleRun> image = runDialogueOracle(work.path / "disk.img");
    ASSERT_EQ(image.size(), folder.size());
    for (std::size_t i = 0; i < folder.size(); ++i) {
        EXPECT_EQ(image[i].voice, folder[i].voice);
        EXPECT_EQ(image[i].changedFiles, folder[i].changedFiles) << folder[i].voice;
        EXPECT_EQ(image[i].exitStatus, folder[i].exitStatus) << folder[i].voice;
    }
}

TEST(DialogueOracle, ASeededDiskShowsWhatTheDialogueRefusesAndReplaces) {
    TempDir work;
    makeDisk({"--seed", "3", (work.path / "disk").string()});
    const std::vector<OracleRun> runs = runDialogueOracle(work.path / "disk");
    // 32 voices but two empty slots (blanks, zero bytes) and the init voice;
    // a repeated name can make more of one kind.
    EXPECT_LE(runs.size(), 29u);
    EXPECT_GE(runs.size(), 20u);
    int refused = 0;
    bool templateKept = false;
    for (const OracleRun& run : runs) {
        EXPECT_NE(run.voiceName.find_first_not_of(std::string(" \0", 2)), std::string::npos);
        EXPECT_EQ(run.voiceName.find("init"), std::string::npos);
        if (run.voiceName == "demo      ") {
            // The template just read is never written over.
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_EQ(run.errors, "tx2velkara: Permission denied (DEMO.O01 is the template)\n");
            EXPECT_TRUE(run.changedFiles.empty());
            templateKept = true;
            continue;
        }
        if (run.exitStatus != 0) {
            ++refused;
            // The group file's name as the program made it (blanks as '_'
            // where the refusal comes once the name is made).
            std::string made = run.voiceName.substr(0, run.voiceName.find_last_not_of(' ') + 1).substr(0, 8);
            std::replace(made.begin(), made.end(), ' ', '_');
            EXPECT_EQ(run.errors, "tx2velkara: Bad file name (" + printableText(made + ".o01") + ")\n") << run.voice;
            EXPECT_TRUE(run.changedFiles.empty()) << run.voice;
            continue;
        }
        ASSERT_EQ(run.changedFiles.size(), 1u) << run.voice;
        if (run.voiceName == "LONGNAME\x07X") {
            EXPECT_EQ(run.changedFiles.count("LONGNAME.O01"), 1u);
        }
    }
    EXPECT_GE(refused, 3);  // a control character, a second dot, a slash
    EXPECT_TRUE(templateKept);
}

TEST(DialogueOracle, TheTemplateAnswerIsPassedOn) {
    TempDir work;
    makeDisk({(work.path / "disk").string()});
    std::filesystem::copy_file(work.path / "disk" / "DEMO.O01", work.path / "disk" / "OTHER.O01");
    const std::vector<OracleRun> runs = runDialogueOracle(work.path / "disk", "other.o01");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].changedFiles.count("STRINGS.O01"), 1u);
    // A template that is not there: the dialogue creates it empty and asks
    // again, taking the answers that follow as template names too, until its
    // input ends.
    const std::vector<OracleRun> missing = runDialogueOracle(work.path / "disk", "NONE.O01");
    ASSERT_EQ(missing.size(), 3u);
    EXPECT_EQ(missing[0].exitStatus, 1);
    EXPECT_EQ(missing[0].changedFiles, (Files{{"0", ""}, {"NONE.O01", ""}, {"Y", ""}}));
}

}  // namespace
