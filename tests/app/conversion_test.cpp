// Whole conversions through the built program: piped answers, the exact
// dialogue, and the bytes of the group files it leaves in the folder.
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"
#include "support/sampler_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string templatePrompt = "Name of Velkara Voice File for templet: (or <cntrl> C to exit): ? ";

// Everything after the first occurrence of `marker` (the start screen and the
// first listing are the dialogue tests' business).
std::string after(const std::string& output, const std::string& marker) {
    auto at = output.find(marker);
    return at == std::string::npos ? "<" + marker + " not found in>\n" + output : output.substr(at);
}

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

std::string zeros(std::size_t n) { return std::string(n, '\0'); }

// Voice 1 "GRAND PNO" plays waves 5 and 6 from keys 36 and 60; voice 2 has
// no splits; voice 3 reaches wave 70, beyond the wave table; voice 4 is named
// with a slash. The rest are "init" voices, which are not listed.
struct Disk {
    TempDir folder;
    Disk() {
        writeFile(folder.path / "SETUP.S01", buildSetupFile('2', {"PIANO1", "", "", "", "", "BASSLOW", "STRINGS1"}));
        std::vector<FixtureVoice> voices(32, FixtureVoice{"init", {}, 0});
        voices[0] = {"GRAND PNO", {{5, 36}, {6, 60}}, 0};
        voices[1] = {"EMPTY", {}, 6};
        voices[2] = {"FAR WAVE", {{5, 40}, {7, 50}, {6, 60}}, 0};
        voices[3] = {"AC/DC", {{5, 40}}, 0};
        voices[4] = {"LAST WAVE", {{8, 40}}, 0};
        writeFile(folder.path / "SETUP.V01", buildVoiceFile('2', voices, {{0, 0}, {5, 5}, {6, 6}, {7, 70}, {8, 255}}));
        writeFile(folder.path / "DEMO.O01", buildTemplateFile());
    }
    fs::path operator/(const std::string& name) const { return folder.path / name; }
    std::string listing(const std::string& cells) const {
        return folder.path.string() + "\n" + cells + "\n N Bytes free\n";
    }
};

// The group image of a voice with two splits, built by hand over this disk's
// template.
std::string grandPianoImage() {
    std::string header = buildTemplateFile().substr(0, 240);
    header.replace(6, 2, bytes({1, 46}));
    header.replace(42, 2, bytes({1, 10}));
    header.replace(52, 4, bytes({0, 96, 0, 127}));
    return header + bytes({0, 0, 0, 20}) + "BASSLOW" + zeros(1) + bytes({0, 0, 0, 6}) + zeros(8) + "Splt" +
           bytes({0, 0, 0, 38}) + "Parm" + bytes({0, 0, 0, 2, 46, 0}) + "Wave" + bytes({0, 0, 0, 20}) + "STRINGS1" +
           bytes({0, 0, 0, 7}) + zeros(8);
}

// Names of ten bytes end on a zone boundary, so an empty zone follows each.
const std::string voiceEntries =
    " 1 -GRAND PNO                2 -EMPTY                    3 -FAR WAVE  \n"
    " 4 -AC/DC                    5 -LAST WAVE               \n";
const std::string voiceList = " Voices available:\n\n" + voiceEntries;

TEST(Conversion, ConvertsAVoiceEndToEnd) {
    Disk disk;
    ProgramRun run = runProgram(disk.folder.path, "k\n1\n\n0\ny\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(maskFreeSpace(after(run.output, "Name of Setup File? ")),
              "Name of Setup File? \n"
              "\n"
              "SETUP.s01     Version: 2    Waves Used:\n"
              "\n"
              " 0 -PIANO1     5 -BASSLOW    6 -STRINGS1  \n"
              "\n"
              "SETUP.v01     Version: 2     Voices available:\n"
              "\n" +
                  voiceEntries +
                  "Voice to do by number? 1\n"
                  "\n"
                  "Waves in GRAND PNO \n"
                  "BASSLOW       STRINGS1      \n"
                  "\n" +
                  disk.listing("DEMO    .O01      ") + templatePrompt + "\n" + "BASSLOW" + zeros(1) + "\n" +
                  "STRINGS1\n" + voiceList + "Voice to do by number? 0\n" + "Exit program? (Y)? y\n");
    EXPECT_EQ(readFile(disk / "GRAND_PN.O01"), grandPianoImage());
    EXPECT_EQ(grandPianoImage().size(), 310u);
}

TEST(Conversion, TwoVoicesInOnePassAndTheSecondReplacesTheFirstFile) {
    Disk disk;
    writeFile(disk / "GRAND_PN.O01", std::string(5000, 'x'));
    // Voice 1 twice, then voice 3 from the same open voice file.
    ProgramRun run = runProgram(disk.folder.path, "k\n1\n\n1\n\n3\n\n0\ny\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(readFile(disk / "GRAND_PN.O01"), grandPianoImage());
    // Wave 70 lies beyond the table: it ends the list like an unnamed wave, so
    // only the first split is written.
    std::string farWave = readFile(disk / "FAR_WAVE.O01");
    ASSERT_EQ(farWave.size(), 264u);
    EXPECT_EQ(farWave.substr(244, 12), "BASSLOW" + zeros(1) + bytes({0, 0, 0, 6}));
    EXPECT_NE(run.output.find("Waves in FAR WAVE  \nBASSLOW       \n\n"), std::string::npos) << run.output;
    // The voice list comes back after every conversion.
    std::size_t lists = 0;
    for (auto at = run.output.find(voiceList); at != std::string::npos; at = run.output.find(voiceList, at + 1))
        ++lists;
    EXPECT_EQ(lists, 4u);
}

TEST(Conversion, EmptySplitListIsWrittenAsTheFirstConversionWould) {
    Disk disk;
    // Voice 1 first, so row 1 holds wave 5; the empty voice must not inherit it.
    ProgramRun run = runProgram(disk.folder.path, "k\n1\n\n2\n\n0\ny\n");
    EXPECT_EQ(run.exitStatus, 0);
    std::string empty = readFile(disk / "EMPTY.O01");
    ASSERT_EQ(empty.size(), 264u);
    EXPECT_EQ(empty.substr(6, 2), bytes({1, 0}));
    EXPECT_EQ(empty.substr(42, 2), bytes({0, 220}));
    EXPECT_EQ(empty.substr(240, 24), bytes({0, 0, 0, 20}) + "PIANO1" + zeros(2) + bytes({0, 0, 0, 1}) + zeros(8));
}

TEST(Conversion, TemplateWithoutSignatureIsAskedAgain) {
    Disk disk;
    writeFile(disk / "PLAIN.O02", buildTemplateFile(240, false));
    writeFile(disk / "SMALL.O03", buildTemplateFile(100, true));
    // A bad template, a name that does not exist, then the 100-byte one.
    ProgramRun run = runProgram(disk.folder.path, "k\n1\nplain.o02\nnothere\nsmall.o03\n0\ny\n");
    EXPECT_EQ(run.exitStatus, 0);
    std::string out = maskFreeSpace(run.output);
    EXPECT_NE(out.find(templatePrompt + "plain.o02\n\nNeed full name:\n" + disk.folder.path.string() + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(templatePrompt + "nothere\n\nNeed full name:\n"), std::string::npos) << out;
    // The name typed without an extension was created, empty.
    EXPECT_TRUE(fs::exists(disk / "NOTHERE"));
    EXPECT_EQ(fs::file_size(disk / "NOTHERE"), 0u);
    std::string image = readFile(disk / "GRAND_PN.O01");
    ASSERT_EQ(image.size(), 310u);
    std::string header = buildTemplateFile(100, true) + zeros(140);
    EXPECT_EQ(image.substr(0, 6), header.substr(0, 6));
    EXPECT_EQ(image.substr(8, 34), header.substr(8, 34));
    EXPECT_EQ(image.substr(56, 184), header.substr(56, 184));
}

TEST(Conversion, SecondSetupFileAfterDecliningToLeave) {
    Disk disk;
    writeFile(disk / "OTHER.S02", buildSetupFile('\0', {"", "", "", "", "", "OTHER5", "OTHER6"}));
    std::vector<FixtureVoice> voices(32, FixtureVoice{"init", {}, 0});
    voices[0] = {"SECOND", {{5, 36}}, 0};
    writeFile(disk / "OTHER.V02", buildVoiceFile('\0', voices, {{5, 6}}));
    ProgramRun run = runProgram(disk.folder.path, "k\n0\nn\nother.s02\n1\n\n0\ny\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.output.find("other.s02     Waves Used:\n\n 5 -OTHER5     6 -OTHER6    \n\n"
                              "other.v02      Voices available:\n\n 1 -SECOND                  \n"),
              std::string::npos)
        << run.output;
    std::string image = readFile(disk / "SECOND.O01");
    ASSERT_EQ(image.size(), 264u);
    EXPECT_EQ(image.substr(244, 12), "OTHER6" + zeros(2) + bytes({0, 0, 0, 7}));
}

std::string errorScreenTail() { return "Error somewhere.  Please check the following:\n"; }

TEST(Conversion, FailuresEndInTheErrorScreenAndWriteNothingOutside) {
    struct Case {
        std::string input;
        std::string beforeError;  // the last thing shown before the error heading
        std::string errorLine;    // on standard error; "{disk}/" for the folder's full path and separator
    };
    const Case cases[] = {
        // A setup name ending in a full stop has no voice file name.
        {"kSETUP.\n", "SETUP.        Waves Used:\n", "tx2velkara: Illegal function call (SETUP.)\n"},
        // A voice named with a slash would name a file in another folder.
        {"k\n4\n\n", std::string("BASSLOW\0\n", 9), "tx2velkara: Bad file name (AC/DC.o01)\n"},
        // Wave 255 has no number in the group file.
        {"k\n5\n\n", "Waves in LAST WAVE \n", "tx2velkara: Illegal function call (voice 5 (LAST WAVE) of {disk}/SETUP.V01)\n"},
    };
    for (const Case& c : cases) {
        Disk disk;
        fs::create_directory(disk / "AC");
        ProgramRun run = runProgram(disk.folder.path, c.input);
        EXPECT_EQ(run.exitStatus, 1);
        std::string errorLine = c.errorLine;
        if (std::size_t at = errorLine.find("{disk}/"); at != std::string::npos)
            errorLine.replace(at, 7, fs::canonical(disk.folder.path).string() + char(fs::path::preferred_separator));
        EXPECT_EQ(run.errors, errorLine) << c.input;
        EXPECT_NE(run.output.find(errorScreenTail()), std::string::npos) << c.input << run.output;
        EXPECT_NE(run.output.find(c.beforeError), std::string::npos) << c.input << run.output;
        EXPECT_TRUE(fs::is_empty(disk / "AC")) << c.input;
        for (const auto& entry : fs::directory_iterator(disk.folder.path))
            EXPECT_EQ(entry.path().extension() == ".O01" && entry.path().filename() != "DEMO.O01", false)
                << c.input << " left " << entry.path();
    }
}

TEST(Conversion, DemoDiskConvertsWithTheDefaultAnswers) {
    TempDir disk;
    ASSERT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, {disk.path.string()}, disk.path, "").exitStatus, 0);
    ProgramRun run = runProgram(disk.path, "k\n1\n\n0\ny\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(fs::exists(disk.path / "GRAND_PN.O01")) << run.output;
    EXPECT_EQ(run.output.find("Error somewhere"), std::string::npos) << run.output;
}

}  // namespace
