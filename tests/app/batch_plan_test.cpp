// The batch conversion's decisions, as tables: which voices, which names,
// which skips, which folder under --out, and every line it prints.
#include "app/batch_plan.h"

#include <gtest/gtest.h>

#include "app/voice_steps.h"
#include "support/error_of.h"

namespace {

using namespace std::string_literals;

TEST(BatchPlan, ConvertsTheListedVoicesThatAreNotEmptySlots) {
    // Thirty-three entries give index 32 a place, and an entry's index is its voice number. All of
    // them start blank, so an index not set below must be missing from the result.
    std::vector<std::string> names(33, "          ");
    names[1] = "GRAND PNO ";
    names[2] = std::string(10, '\0');         // an empty slot read from a short file
    // The s suffix keeps the zero bytes inside the string. As a plain literal it would end at the
    // first one and test only two blanks.
    names[3] = "  \0  \0    "s;                // blanks and zero bytes: still empty
    names[4] = "init voice";                   // the list hides it
    names[5] = "Init voice";                   // listed: the match is exact
    names[6] = "\x01         ";                // a control character is a name
    names[7] = "     .    ";
    names[32] = "LAST      ";
    EXPECT_EQ(voicesToConvert(names), (std::vector<int>{1, 5, 6, 7, 32}));
}

TEST(BatchPlan, EmptySlots) {
    // Only blanks and zero bytes, in whatever mix or length, make a slot empty. A tab or the byte
    // 0xFF is already a name, and one underscore in the last place is enough.
    const std::pair<std::string, bool> cases[] = {
        {"", true}, {"          ", true}, {std::string(10, '\0'), true}, {" \0 \0"s, true},
        {"A         ", false}, {"         _", false}, {"\t         ", false}, {"\xff", false},
    };
    for (const auto& [name, empty] : cases) EXPECT_EQ(isEmptySlot(name), empty) << printableText(name);
}

TEST(BatchPlan, SetupFilesInTheOrderOfTheirUpperCasedNames) {
    // Upper-casing serves the comparison alone; the names come back as spelled. The underscore
    // (0x5F) lies after Z but before a, so comparing in lower case would move _X.S01 to the front,
    // and comparing raw bytes would put a.s01 after it.
    EXPECT_EQ(setupFileOrder({"b.s01", "A.S02", "a.s01", "SETUP.S01", "B.S00", "_X.S01"}),
              (std::vector<std::string>{"a.s01", "A.S02", "B.S00", "b.s01", "SETUP.S01", "_X.S01"}));
}

// The name a voice's group file is created under, as the dialogue and the
// batch compose it.
std::string createdName(std::string_view voice) {
    // Only the created name is kept, so zero bytes for the template and empty tables are enough. A
    // refused name leaves here as an exception, which the errorOf calls below turn into its
    // number.
    return composeGroupFile(std::string(240, '\0'), VoiceSplits{}, WaveNameTable{}, voice).created;
}

TEST(BatchPlan, GroupFileNamesAreTheDialoguesInUpperCase) {
    // Trailing blanks are cut, the other blanks become underscores, and eight bytes remain before
    // the extension: "GRAND PNO " gives GRAND_PNO, then GRAND_PN.O01. Leading blanks are kept as
    // underscores.
    const std::pair<std::string, std::string> cases[] = {
        {"GRAND PNO ", "GRAND_PN.O01"}, {"STRINGS   ", "STRINGS.O01"}, {"A B       ", "A_B.O01"},
        {"pad mix   ", "PAD_MIX.O01"},  {"  lead    ", "__LEAD.O01"},  {"demo      ", "DEMO.O01"},
        {"LONGNAME\x07X", "LONGNAME.O01"},  // the cut drops what lies beyond eight bytes
    };
    for (const auto& [voice, file] : cases) EXPECT_EQ(createdName(voice), file) << voice;
    // The dialogue's refusals come through as its errors.
    EXPECT_EQ(errorOf([] { createdName("          "); }), 64);
    EXPECT_EQ(errorOf([] { createdName("A/B       "); }), 64);
    // A colon is refused under a number of its own, so it cannot share one check and one error
    // with the slash.
    EXPECT_EQ(errorOf([] { createdName("C:X       "); }), 68);
}

TEST(BatchPlan, VoiceTextNamesTheSetupTheNumberAndTheName) {
    EXPECT_EQ(voiceText("SETUP.S01", 3, "GRAND PNO "), "SETUP.S01 voice 3 (GRAND PNO)");
    // Unprintable bytes become question marks one for one. The blanks after the zero byte are cut,
    // but the zero byte itself is no blank and stays as the last question mark.
    EXPECT_EQ(voiceText("setup.s01", 12, "A\x1b[2J\0   "s), "setup.s01 voice 12 (A?[2J?)");
    // The setup file's name is made printable too, and leading blanks of the voice name survive.
    EXPECT_EQ(voiceText("S\xe9.S01", 1, "  X       "), "S?.S01 voice 1 (  X)");
}

TEST(BatchPlan, TheFirstFileOfANameWinsAndNoFileReadIsReplaced) {
    // The values are: a file is there, the file system numbers its files, the device, the file's
    // number, and the place used where there are no numbers. Device and number must both match for
    // two keys to be the same file.
    const FileKey templateFile{true, true, 1, 10, ""};
    const FileKey setupFile{true, true, 1, 11, ""};
    const FileKey otherFile{true, true, 2, 10, ""};  // another device's file of the same number
    const FileKey nothing{};                         // no file there yet
    // The claims start with the template and one file read. The names written are added during the
    // loop, so the order of the steps below matters.
    GroupFileClaims claims{templateFile, {{setupFile, "the setup file SETUP.S01"}}, {}};
    struct Step {
        std::string file;
        FileKey target;
        ClaimConflict::Kind kind;
        std::string earlier;
    };
    const Step steps[] = {
        {"GRAND_PN.O01", nothing, ClaimConflict::None, ""},
        {"grand_pn.o01", nothing, ClaimConflict::WrittenBefore, "voice 1"},
        // Judged as files: any name of the template, none of another file.
        {"DEMO.O01", templateFile, ClaimConflict::IsTemplate, ""},
        {"MINE.O01", templateFile, ClaimConflict::IsTemplate, ""},
        {"DEMO.O01", otherFile, ClaimConflict::None, ""},
        {"LINK.O01", setupFile, ClaimConflict::IsReadFile, "the setup file SETUP.S01"},
        {"STRINGS.O01", nothing, ClaimConflict::None, ""},
        {"Strings.O01", nothing, ClaimConflict::WrittenBefore, "voice 7"},
        {"GRAND_PN.O01", nothing, ClaimConflict::WrittenBefore, "voice 1"},
    };
    int voice = 0;
    for (const Step& step : steps) {
        // Every step counts, skipped ones too, which is why STRINGS.O01, the seventh step, is
        // later reported as "voice 7".
        ++voice;
        ClaimConflict conflict = findClaimConflict(claims, step.file, step.target);
        EXPECT_EQ(conflict.kind, step.kind) << voice;
        EXPECT_EQ(conflict.earlierVoice, step.earlier) << voice;
        // Looking for a conflict claims nothing; that is done here, and only for a name without
        // one. A skipped voice therefore never becomes the earlier one: the last step still names
        // voice 1, not voice 2.
        if (conflict.kind == ClaimConflict::None) claimGroupFile(claims, step.file, "voice " + std::to_string(voice));
    }
    // Where the file system has no numbers, the place after links decides.
    const FileKey placed{true, false, 0, 0, "\n/work/disk/DEMO.O01"};
    EXPECT_EQ(findClaimConflict(GroupFileClaims{placed, {}, {}}, "DEMO.O01", placed).kind, ClaimConflict::IsTemplate);
    // The file name is the same but the place differs, so this is another file and may be written.
    EXPECT_EQ(findClaimConflict(GroupFileClaims{placed, {}, {}}, "DEMO.O01",
                                FileKey{true, false, 0, 0, "disk.img\nA:\\DEMO.O01"}).kind,
              ClaimConflict::None);
    // Neither key stands for an existing file. Two such keys must not count as the same file, or
    // every new group file would be taken for the template.
    EXPECT_EQ(findClaimConflict(GroupFileClaims{}, "DEMO.O01", nothing).kind, ClaimConflict::None);
}

TEST(BatchPlan, OutputBaseNames) {
    struct Case {
        std::string path;
        // Used only when the path's last part is no name, as with ".", ".." or a trailing slash.
        // The "x" in the other cases shows that it is ignored there.
        std::string resolved;
        std::string base;
    };
    // One .img or .ima ending is cut, in either case, unless nothing would be left, as with
    // ".img". What remains of "...img" is "..", which would lead out of the output folder, so
    // "disk" takes its place.
    const Case cases[] = {
        {"disks/piano.img", "x", "piano"},   {"disks/piano.IMA", "x", "piano"}, {"piano.ima", "x", "piano"},
        {"disks/strings", "x", "strings"},   {"disks/strings/", "strings", "strings"},
        {".", "library", "library"},         {"..", "home", "home"},           {"a/b/.", "b", "b"},
        {"pad.img.bak", "x", "pad.img.bak"}, {".img", "x", ".img"},
        // No name of a folder of its own: "disk".
        {"/", "", "disk"},                   {"...img", "x", "disk"},          {"..IMA", "x", "disk"},
        {"a/...img", "x", "disk"},
        {"x.imgs", "x", "x.imgs"},           {"a\\b.img", "x", "a\\b"},
    };
    for (const Case& c : cases) EXPECT_EQ(outputBaseName(c.path, c.resolved), c.base) << c.path;
    // The third argument lists the separators. With the backslash among them the last part is
    // piano.img; without it, a backslash is an ordinary character, as in the last case above.
    EXPECT_EQ(outputBaseName("A:\\disks\\piano.img", "x", "/\\"), "piano");
}

TEST(BatchPlan, ATakenBaseGetsTheNextNumber) {
    // The set is carried through all the steps, so each result depends on those before it. PIANO
    // matches piano whatever the case, finds -2 taken and becomes PIANO-3 in its own spelling; the
    // later piano then gets -4. A base that already ends in a number gets another: piano-2-2.
    std::set<std::string> taken;
    const std::pair<std::string, std::string> steps[] = {
        {"piano", "piano"}, {"piano", "piano-2"}, {"strings", "strings"}, {"PIANO", "PIANO-3"},
        {"piano-2", "piano-2-2"}, {"piano", "piano-4"},
    };
    for (const auto& [base, given] : steps) EXPECT_EQ(takeOutputBase(taken, base), given) << base;
}

TEST(BatchPlan, LinesAreExact) {
    const std::string voice = voiceText("SETUP.S01", 2, "STRINGS   ");
    // A detail is put in brackets only when there is one. Each byte outside printable ASCII
    // becomes one question mark, so a two-byte UTF-8 letter gives two. In the summary only a count
    // of exactly 1 takes the singular; 0 takes the plural.
    const std::pair<std::string, std::string> cases[] = {
        {wroteLine("disks/a.img", "STRINGS.O01", voice),
         "tx2velkara: disks/a.img: wrote STRINGS.O01 (SETUP.S01 voice 2 (STRINGS))\n"},
        {skippedLine(".", voice, "STRINGS.O01", {ClaimConflict::WrittenBefore, "SETUP.S01 voice 1 (STRINGS)"}),
         "tx2velkara: .: skipped SETUP.S01 voice 2 (STRINGS): STRINGS.O01 was written for SETUP.S01 voice 1 "
         "(STRINGS)\n"},
        {skippedLine("lib/", voice, "DEMO.O01", {ClaimConflict::IsTemplate, ""}),
         "tx2velkara: lib/: skipped SETUP.S01 voice 2 (STRINGS): DEMO.O01 is the template\n"},
        {skippedLine("lib/", voice, "LINK.O01", {ClaimConflict::IsReadFile, "the voice file SETUP.V01"}),
         "tx2velkara: lib/: skipped SETUP.S01 voice 2 (STRINGS): LINK.O01 is the voice file SETUP.V01\n"},
        {voiceProblemLine("d\x01sk", voice, NumberedError{ErrorNumber::BadFileName, ""}),
         "tx2velkara: d?sk: SETUP.S01 voice 2 (STRINGS): Bad file name\n"},
        {voiceProblemLine("a.img", voice, NumberedError{ErrorNumber::DiskFull, "STRINGS.O01"}),
         "tx2velkara: a.img: SETUP.S01 voice 2 (STRINGS): Disk full (STRINGS.O01)\n"},
        {pathProblemLine("a.img", NumberedError{ErrorNumber::FileNotFound, "DEMO.O01"}),
         "tx2velkara: a.img: File not found (DEMO.O01)\n"},
        {pathProblemLine("\xc3\xa9t\xc3\xa9", NumberedError{ErrorNumber::FileNotFound, "T\x7fMPL.O01"}),
         "tx2velkara: ??t??: File not found (T?MPL.O01)\n"},
        {summaryLine({3, 3, 87, 2}), "tx2velkara: 87 group files written from 3 disks; 2 problems\n"},
        {summaryLine({1, 1, 1, 1}), "tx2velkara: 1 group file written from 1 disk; 1 problem\n"},
        {summaryLine({2, 2, 1, 2}), "tx2velkara: 1 group file written from 2 disks; 2 problems\n"},
        {summaryLine({0, 0, 0, 0}), "tx2velkara: 0 group files written from 0 disks; 0 problems\n"},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(line, expected);
}

// Splits that play the given waves, in order.
std::vector<VoiceSplit> playing(std::initializer_list<int> waves) {
    std::vector<VoiceSplit> splits;
    // The first two values are the same in every split, so only the wave can make a difference.
    for (int wave : waves) splits.push_back(VoiceSplit{0, 1, wave});
    return splits;
}

TEST(BatchPlan, WavesOfTheVoiceThatShareANameWithAnotherWave) {
    WaveNameTable waves;
    // Wave 14 stays apart from 12 and 13: a zero byte follows its blanks, so they are not trailing
    // ones and count as part of the name.
    const std::pair<int, std::string> named[] = {
        {0, "PIANO C3"}, {3, "Sample_r"}, {5, "SAMPLE_R"}, {7, "sample_r"}, {9, "STR LOW "}, {10, "STR LOW"},
        {11, "STR  LOW"}, {12, "PAD\0\0\0\0\0"s}, {13, "PAD     "}, {14, "PAD  \0  "s}, {20, "LONE    "},
        {21, std::string(8, '\0')}, {22, std::string(8, '\0')}, {30, " X      "}, {31, "X       "},
    };
    for (const auto& [wave, name] : named) waves.names[static_cast<std::size_t>(wave)] = name;
    struct Case {
        std::vector<VoiceSplit> written;
        std::vector<std::pair<std::string, std::vector<int>>> shared;
    };
    // Names come in the order the voice first plays them, but the waves of a name in ascending
    // order, including those the voice does not play: playing 7, 5, 3 gives one entry with 3, 5,
    // 7.
    const Case cases[] = {
        {playing({0, 20}), {}},                                  // names of their own
        {playing({3}), {{"SAMPLE_R", {3, 5, 7}}}},               // letters compare upper-cased
        {playing({7, 5, 3, 0}), {{"SAMPLE_R", {3, 5, 7}}}},      // one note for the name, all its waves
        {playing({9}), {{"STR LOW", {9, 10}}}},                  // trailing blanks cut; inner ones count
        {playing({12}), {{"PAD", {12, 13}}}},                    // as the group file holds them
        {playing({20, 10, 13}), {{"STR LOW", {9, 10}}, {"PAD", {12, 13}}}},  // in the order played
        {playing({21}), {}},                                     // zero bytes only: no name
        {playing({31}), {}},                                     // a leading blank is part of the name
        {playing({1, 40, 200}), {}},                             // empty slots and numbers past the table
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::vector<int>>> found;
        for (const SharedWaveName& shared : sharedWaveNames(c.written, waves)) found.emplace_back(shared.name, shared.waves);
        // The first wave labels a failing case, so each case must have at least one split; front()
        // on an empty vector is undefined.
        EXPECT_EQ(found, c.shared) << c.written.front().wave;
    }
}

TEST(BatchPlan, ANoteNamesTheVoiceAndEveryWaveOfTheName) {
    const std::string voice = voiceText("SETUP.S01", 3, "PIANO     ");
    // Two waves are "both" named so and joined by "and"; from three on it is "all", with commas
    // before the last.
    const std::pair<std::string, std::string> cases[] = {
        {sharedNameNote(".", voice, {"SAMPLE_R", {3, 7}}),
         "tx2velkara: .: note: SETUP.S01 voice 3 (PIANO): waves 3 and 7 are both named SAMPLE_R; load them one by "
         "one with the wave utility\n"},
        {sharedNameNote("disks/a.img", voice, {"STR LOW", {3, 5, 7}}),
         "tx2velkara: disks/a.img: note: SETUP.S01 voice 3 (PIANO): waves 3, 5 and 7 are all named STR LOW; load "
         "them one by one with the wave utility\n"},
        {sharedNameNote("a", voice, {"\x01\xe9", {0, 1, 2, 63}}),
         "tx2velkara: a: note: SETUP.S01 voice 3 (PIANO): waves 0, 1, 2 and 63 are all named ??; load them one by "
         "one with the wave utility\n"},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(line, expected);
}

TEST(BatchPlan, ProgressIsOneLineRedrawnInPlace) {
    // The counts are disks done, disks in all, group files written and problems. The word "disk"
    // follows the total, not the number done: "0 of 1 disk" but "1 of 2 disks".
    EXPECT_EQ(progressText({4, 100, 120, 3}), "tx2velkara: 4 of 100 disks, 120 group files written, 3 problems");
    EXPECT_EQ(progressText({0, 1, 1, 1}), "tx2velkara: 0 of 1 disk, 1 group file written, 1 problem");
    EXPECT_EQ(progressText({1, 2, 0, 0}), "tx2velkara: 1 of 2 disks, 0 group files written, 0 problems");
    EXPECT_EQ(progressRedraw("abc", 0), "\rabc");
    // The second argument is the length of the text drawn before. A shorter text is padded to
    // cover it, here with two blanks for 5 - 3; a longer one needs none.
    EXPECT_EQ(progressRedraw("abc", 5), "\rabc  ");
    EXPECT_EQ(progressRedraw("abcdef", 5), "\rabcdef");
    // An empty text erases the row: four blanks, then a second carriage return, so that what is
    // printed next starts at the left edge.
    EXPECT_EQ(progressRedraw("", 4), "\r    \r");
}

TEST(BatchPlan, ExitStatusFollowsTheProblems) {
    EXPECT_EQ(batchExitStatus({2, 2, 64, 0}), 0);
    // No file written is still a success when there was no problem. Only the last count decides,
    // and any number of problems gives 1, as the five below do.
    EXPECT_EQ(batchExitStatus({2, 2, 0, 0}), 0);
    EXPECT_EQ(batchExitStatus({2, 2, 63, 1}), 1);
    EXPECT_EQ(batchExitStatus({0, 1, 0, 5}), 1);
}

}  // namespace
