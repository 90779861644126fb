// The template dialogue and the group file written to disk, in a folder of
// their own with the console captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/conversion.h"
#include "app/dialogue_state.h"
#include "app/sampler_files.h"
#include "files/errors.h"
#include "group/group_image.h"
#include "group/template_choice.h"
#include "support/sampler_fixtures.h"
#include "support/error_of.h"

namespace {

const std::string templatePrompt = "Name of Velkara Voice File for templet: (or <cntrl> C to exit): ? ";

// The screen with each directory listing (the folder's line down to the
// free-space line) replaced by "[listing]", so that neither the order of the
// folder's entries nor the free space of the disk takes part in a comparison.
std::string withoutListings(std::string screen) {
    const std::string folderLine = std::filesystem::current_path().string() + "\n";
    const std::string freeLine = " Bytes free\n";
    for (std::size_t at = screen.find(folderLine); at != std::string::npos; at = screen.find(folderLine, at)) {
        std::size_t end = screen.find(freeLine, at);
        if (end == std::string::npos) break;
        screen.replace(at, end + freeLine.size() - at, "[listing]\n");
    }
    return screen;
}

TEST(ChooseTemplate, AsksAgainUntilTheHeaderHoldsTheSignature) {
    FolderSession session("BAD.O01\rGOOD.O01\r");
    session.put("BAD.O01", buildTemplateFile(240, false));
    session.put("GOOD.O01", buildTemplateFile(300, true));
    std::string header = chooseTemplate(session.files).header;
    EXPECT_EQ(header, buildTemplateFile(300, true).substr(0, 240));
    EXPECT_EQ(withoutListings(session.screen()), "[listing]\n" + templatePrompt + "BAD.O01\n\nNeed full name:\n" +
                                                     "[listing]\n" + templatePrompt + "GOOD.O01\n");
}

TEST(ChooseTemplate, AShortTemplateIsFilledWithZeroBytes) {
    FolderSession session("SHORT.O01\r");
    session.put("SHORT.O01", buildTemplateFile(100, true));
    EXPECT_EQ(chooseTemplate(session.files).header, buildTemplateFile(100, true) + std::string(140, '\0'));
}

TEST(ChooseTemplate, AnEmptyAnswerMeansTheDemoTemplate) {
    FolderSession session("\rGOOD.O01\r");
    session.put("GOOD.O01", buildTemplateFile(240, true));
    chooseTemplate(session.files);
    // There was no demo template: it is created empty, reads as zeros and is refused.
    ASSERT_TRUE(std::filesystem::exists(session.folder.path / "DEMO.O01"));
    EXPECT_EQ(std::filesystem::file_size(session.folder.path / "DEMO.O01"), 0u);
    EXPECT_EQ(withoutListings(session.screen()), "[listing]\n" + templatePrompt + "\n\nNeed full name:\n" +
                                                     "[listing]\n" + templatePrompt + "GOOD.O01\n");
}

// A setup file, a voice file and a template, read as the dialogue reads them.
class ConvertVoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> names(64);
        names[5] = "PIANO C3";
        names[6] = "PIANO C5";
        session.put("SETUP.S01", buildSetupFile('2', names));
        std::vector<FixtureVoice> voices = {
            {"GRAND PNO", {{5, 36}, {6, 60}}, 0},
            {"BAD WAVE", {{9, 36}}, 0},
            {"A/B", {{5, 36}}, 0},
        };
        session.put("SETUP.V01", buildVoiceFile('2', voices, {{5, 5}, {6, 6}, {9, 255}}));
        session.put("GOOD.O01", buildTemplateFile(240, true));
        state.setupName = "SETUP.S01";
        showSetupFile(session.files, state);
        showVoiceFile(session.files, state);
    }

    void prepare(int v) {
        showVoiceSplits(state, v);
        session.screen();
        session.output.clear();
    }

    bool anyGroupFile() const {
        for (const auto& entry : std::filesystem::directory_iterator(session.folder.path))
            if (entry.path().extension() == ".O01" && entry.path().filename() != "GOOD.O01") return true;
        return false;
    }

    FolderSession session{"GOOD.O01\rGOOD.O01\r"};
    DialogueState state;
};

TEST_F(ConvertVoiceTest, WritesTheImageUnderTheVoicesName) {
    prepare(1);
    convertVoice(session.files, state, 1);
    const std::string expected = composeGroupImage(buildTemplateFile(240, true), state.splits, state.waves);
    EXPECT_EQ(expected.size(), 310u);
    EXPECT_EQ(readFile(session.folder.path / "GRAND_PN.O01"), expected);
    // The name fields are shown, each on a line of its own, after the prompt.
    EXPECT_EQ(withoutListings(session.screen()), "[listing]\n" + templatePrompt + "GOOD.O01\nPIANO C3\nPIANO C5\n");
}

TEST_F(ConvertVoiceTest, ConvertingAgainReplacesTheFile) {
    session.put("GRAND_PN.O01", std::string(2000, 'x'));
    prepare(1);
    convertVoice(session.files, state, 1);
    convertVoice(session.files, state, 1);
    EXPECT_EQ(std::filesystem::file_size(session.folder.path / "GRAND_PN.O01"), 310u);
}

TEST_F(ConvertVoiceTest, AWaveNumberOf255WritesNothing) {
    prepare(2);
    EXPECT_EQ(errorOf([&] { convertVoice(session.files, state, 2); }), 5);
    EXPECT_FALSE(anyGroupFile());
}

TEST_F(ConvertVoiceTest, AVoiceNameWithASlashWritesNothing) {
    prepare(3);
    EXPECT_EQ(errorOf([&] { convertVoice(session.files, state, 3); }), 64);
    EXPECT_FALSE(anyGroupFile());
    EXPECT_FALSE(std::filesystem::exists(session.folder.path / "A"));
}

}  // namespace
