// The group image byte for byte, and the group file's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/errors.h"
#include "group/group_file.h"
#include "group/group_image.h"
#include "support/error_of.h"

namespace {

using namespace std::string_literals;

// A 240-byte header whose every byte tells its own offset (mod 251), with the
// signature in it, so a copied or patched byte can be told apart.
std::string numberedHeader() {
    std::string header;
    // With 240 bytes the values run from 0 to 239 and none occurs twice. The signature then takes
    // the place of bytes 8 to 12.
    for (int i = 0; i < templateHeaderLength; ++i) header += static_cast<char>(i % 251);
    header.replace(8, 5, "VLKVV");
    return header;
}

// The cast keeps a byte such as 255 from reading as -1 where char is signed, and at() throws when
// the image is too short.
int byteAt(const std::string& image, std::size_t at) { return static_cast<unsigned char>(image.at(at)); }

// Taking numbers instead of a literal lets zero bytes stand anywhere, where a plain C string would
// end at the first one.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

WaveNameTable tableWith(std::initializer_list<std::pair<int, std::string>> entries) {
    WaveNameTable table;
    for (const auto& [wave, name] : entries) table.names[wave] = name;
    return table;
}

// Rows are filled from index 1, and the count is the number of rows given. In each row the second
// value is the key and the third the wave.
VoiceSplits splitsOf(std::initializer_list<VoiceSplit> rows) {
    VoiceSplits splits;
    int e = 1;
    for (const VoiceSplit& row : rows) splits.rows[e++] = row;
    splits.splitCount = static_cast<int>(rows.size());
    return splits;
}

// The name fields of the splits the image gets, as the dialogue shows them.
std::vector<std::string> shownFields(const VoiceSplits& splits, const WaveNameTable& waves) {
    // Going through writtenSplits ties this list to the splits that are written, not to all the
    // splits of the voice.
    std::vector<std::string> shown;
    for (const VoiceSplit& split : writtenSplits(splits, waves)) shown.push_back(waveNameField(waves, split.wave));
    return shown;
}

// Every byte of the header outside the patched fields is the template's.
void expectHeaderKept(const std::string& image, const std::string& header) {
    // Bytes 6 to 7 and 42 to 43 hold sizes that change with the image, while bytes 52 to 55 get
    // the same four values in every image and are checked here for all callers.
    for (std::size_t i = 0; i < 240; ++i) {
        bool patched = i == 6 || i == 7 || i == 42 || i == 43 || (i >= 52 && i <= 55);
        if (!patched) {
            EXPECT_EQ(image[i], header[i]) << "header byte " << i;
        }
    }
    EXPECT_EQ(image.substr(52, 4), bytes({0, 96, 0, 127}));
}

TEST(GroupImage, TwoSplitsGiveThreeHundredTenBytes) {
    const std::string header = numberedHeader();
    WaveNameTable waves = tableWith({{5, "PIANO_C3"}, {6, "PIANO_C5"}});
    VoiceSplits splits = splitsOf({{5, 28, 5}, {6, 46, 6}});
    const std::string b = composeGroupImage(header, splits, waves);

    ASSERT_EQ(b.size(), 310u);
    expectHeaderKept(b, header);
    // The size is stored high byte first: 1 * 256 + 46 = 302, which is the 310 bytes of the image
    // less 8.
    EXPECT_EQ(byteAt(b, 6), 1);
    EXPECT_EQ(byteAt(b, 7), 46);
    // Here the value is 1 * 256 + 10 = 266, the image size less 44.
    EXPECT_EQ(byteAt(b, 42), 1);
    EXPECT_EQ(byteAt(b, 43), 10);

    // The length 20 covers what follows up to byte 263: 8 bytes of name, 4 of wave number and 8
    // zeros.
    EXPECT_EQ(b.substr(240, 4), bytes({0, 0, 0, 20}));
    EXPECT_EQ(b.substr(244, 8), "PIANO_C3");
    // Wave numbers are written one higher than they are held, so wave 5 becomes 6.
    EXPECT_EQ(b.substr(252, 4), bytes({0, 0, 0, 6}));
    EXPECT_EQ(b.substr(256, 8), std::string(8, '\0'));

    // Each split after the first adds a block of 46 bytes. Its outer length 38 leaves out the 8
    // bytes of "Splt" and the length itself; inside are the key, 46, and a wave part laid out like
    // that of split 1. Starting at 264, the key falls on byte 280 and the name on byte 290.
    const std::string block = "Splt"s + bytes({0, 0, 0, 38}) + "Parm" + bytes({0, 0, 0, 2}) + bytes({46, 0}) +
                              "Wave" + bytes({0, 0, 0, 20}) + "PIANO_C5" + bytes({0, 0, 0, 7}) +
                              std::string(8, '\0');
    ASSERT_EQ(block.size(), 46u);
    EXPECT_EQ(b.substr(264), block);
    EXPECT_EQ(byteAt(b, 280), 46);
    EXPECT_EQ(b.substr(290, 8), "PIANO_C5");
    EXPECT_EQ(b.substr(298, 4), bytes({0, 0, 0, 7}));

    EXPECT_EQ(shownFields(splits, waves), (std::vector<std::string>{"PIANO_C3", "PIANO_C5"}));
}

TEST(GroupImage, NoneOrOneListedWaveGivesTwoHundredSixtyFourBytes) {
    const std::string header = numberedHeader();
    struct Case {
        WaveNameTable waves;
        std::string firstField;
    };
    const Case cases[] = {
        {tableWith({{5, "PIANO_C3"}}), "PIANO_C3"},              // split 2's wave unnamed: one listed
        {tableWith({{6, "PIANO_C5"}}), std::string(8, '\0')},  // split 1's wave unnamed: none listed
    };
    for (const Case& c : cases) {
        // Both cases use the same two splits, so only the names decide the size: the list ends at
        // the first unnamed wave, yet split 1 is written even when its own wave has no name.
        VoiceSplits splits = splitsOf({{5, 28, 5}, {6, 46, 6}});
        const std::string b = composeGroupImage(header, splits, c.waves);
        ASSERT_EQ(b.size(), 264u) << c.firstField;
        expectHeaderKept(b, header);
        // 1 * 256 + 0 = 256 is 264 less 8, and the 220 below is 264 less 44.
        EXPECT_EQ(b.substr(6, 2), bytes({1, 0})) << c.firstField;
        EXPECT_EQ(b.substr(42, 2), bytes({0, 220})) << c.firstField;
        // Split 1 is written in either case.
        EXPECT_EQ(b.substr(240, 24), bytes({0, 0, 0, 20}) + c.firstField + bytes({0, 0, 0, 6}) + std::string(8, '\0'));
        EXPECT_EQ(shownFields(splits, c.waves), std::vector<std::string>{c.firstField});
    }
}

TEST(GroupImage, ThirtyTwoSplitsGiveTheLargestImage) {
    WaveNameTable waves = tableWith({{1, "W"}});
    VoiceSplits splits;
    // All the splits share wave 1, which shows that a repeated wave is written each time and not
    // merged.
    for (int e = 1; e <= 32; ++e) splits.rows[e] = {e, static_cast<std::int16_t>(e), 1};
    splits.splitCount = 32;
    const std::string image = composeGroupImage(numberedHeader(), splits, waves);
    // The first split is part of the 264 bytes and the other 31 add 46 each: 264 + 31 * 46 = 1690.
    ASSERT_EQ(image.size(), 1690u);
    EXPECT_EQ(image.substr(6, 2), bytes({(1682 >> 8), 1682 & 0xFF}));
    EXPECT_EQ(image.substr(42, 2), bytes({(1646 >> 8), 1646 & 0xFF}));
    // Split 2 has the first block, so the block of split 32 comes after 30 others, and the key
    // lies 16 bytes into it.
    EXPECT_EQ(byteAt(image, 264 + 46 * 30 + 16), 32);  // key of split 32
    EXPECT_EQ(shownFields(splits, waves).size(), 32u);
}

TEST(GroupImage, NameFieldsDropTrailingBlanksOnlyAndFillWithZeros) {
    struct Case {
        std::string entry;
        std::string field;
    };
    // Blanks go only from the end, so those in front or between letters stay. A zero byte inside
    // the name does not end it, as "AB\0CD   " shows; the s suffix keeps such zeros in the
    // literals.
    const std::vector<Case> cases = {
        {"SAXO    ", "SAXO\0\0\0\0"s},
        {"  SAXO  ", "  SAXO\0\0"s},
        {"ABCDEFGH", "ABCDEFGH"},
        {"A B     ", "A B\0\0\0\0\0"s},
        {"\0\0\0\0\0\0\0\0"s, "\0\0\0\0\0\0\0\0"s},
        {"AB\0CD   "s, "AB\0CD\0\0\0"s},
        {"        ", std::string(8, '\0')},
        {"", std::string(8, '\0')},
    };
    for (const Case& c : cases) {
        WaveNameTable waves = tableWith({{3, c.entry}});
        EXPECT_EQ(waveNameField(waves, 3), c.field) << c.entry;
    }
    WaveNameTable named = tableWith({{0, "NAMED   "}});
    // Slot 0 has a name so that a lookup that fell back to it for a number outside the table would
    // be noticed.
    for (int outside : {64, 200, 254, -1}) EXPECT_EQ(waveNameField(named, outside), std::string(8, '\0')) << outside;
}

TEST(GroupImage, AnEmptyFirstSlotStillGivesAWaveBlock) {
    WaveNameTable waves;  // every slot empty
    // Wave 9 has no name, so its field is all zeros, but its number is still written as 10.
    VoiceSplits splits = splitsOf({{2, 10, 9}});
    const std::string image = composeGroupImage(numberedHeader(), splits, waves);
    ASSERT_EQ(image.size(), 264u);
    EXPECT_EQ(image.substr(244, 12), std::string(8, '\0') + bytes({0, 0, 0, 10}));
}

TEST(GroupImage, AVoiceWithoutSplitsIsWrittenAsWaveZero) {
    WaveNameTable waves = tableWith({{0, "FIRST   "}, {7, "EARLIER "}});
    VoiceSplits splits = splitsOf({{3, 40, 7}, {4, 41, 7}});  // rows left by an earlier voice
    // With a count of 0 the leftover rows must not be read. Wave 7 is named so that using them
    // would show EARLIER instead of FIRST.
    splits.splitCount = 0;
    const std::string image = composeGroupImage(numberedHeader(), splits, waves);
    ASSERT_EQ(image.size(), 264u);
    EXPECT_EQ(image.substr(244, 12), "FIRST\0\0\0"s + bytes({0, 0, 0, 1}));
    EXPECT_EQ(shownFields(splits, waves), std::vector<std::string>{"FIRST\0\0\0"s});
}

TEST(GroupImage, AWaveNumberOf255RaisesFiveWithoutAnImage) {
    WaveNameTable waves;
    VoiceSplits splits = splitsOf({{1, 10, 255}, {2, 11, 3}});
    // The number is written one higher, and 255 + 1 = 256 no longer fits in a byte. The error
    // comes although neither wave has a name.
    EXPECT_EQ(errorOf([&] { composeGroupImage(numberedHeader(), splits, waves); }), 5);
    // 254 is the last number that fits: it is written as 255.
    splits.rows[1].wave = 254;
    // The wave number of split 1 fills bytes 252 to 255, so its low byte happens to lie at offset
    // 255 as well.
    EXPECT_EQ(byteAt(composeGroupImage(numberedHeader(), splits, waves), 255), 255);
}

TEST(GroupImage, TheWrittenSplitsEndBeforeTheFirstUnnamedWave) {
    WaveNameTable waves = tableWith({{1, "ONE     "}, {2, "TWO     "}});
    // Wave 3 has no name, so the list ends after two splits. Split 4 is left out although it uses
    // the named wave 1.
    VoiceSplits splits = splitsOf({{1, 5, 1}, {2, 6, 2}, {3, 7, 3}, {4, 8, 1}});
    const std::vector<VoiceSplit> written = writtenSplits(splits, waves);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].key, 6);
    EXPECT_EQ(shownFields(splits, waves), (std::vector<std::string>{"ONE\0\0\0\0\0"s, "TWO\0\0\0\0\0"s}));
    EXPECT_EQ(composeGroupImage(numberedHeader(), splits, waves).size(), 310u);
}

TEST(GroupFileName, KeepsEightBytesAndTurnsBlanksIntoUnderscores) {
    struct Case {
        std::string voice;
        std::string file;
    };
    // Blanks at the end go before the name is cut to eight bytes: "STRINGS   " loses them all,
    // while "ABCDEFG HI" ends in a letter, is cut to "ABCDEFG " and keeps its eighth byte as an
    // underscore.
    const std::vector<Case> cases = {
        {"GRAND PNO ", "GRAND_PN.o01"},
        {"STRINGS   ", "STRINGS.o01"},
        {"A B       ", "A_B.o01"},
        {"ABCDEFG HI", "ABCDEFG_.o01"},
        {" LEAD     ", "_LEAD.o01"},
        {"ABCDEFGHIJ", "ABCDEFGH.o01"},
        {"X", "X.o01"},
    };
    for (const Case& c : cases) EXPECT_EQ(groupFileName(c.voice), c.file) << c.voice;
}

TEST(GroupFileName, NeverLeavesTheCurrentFolder) {
    struct Case {
        std::string voice;
        int error;
    };
    // A name that is empty or only blanks is refused with 64, like one with a slash or backslash.
    // A colon after a drive letter gives 68, in either case of the letter.
    const std::vector<Case> cases = {
        {"../ETC   ", 64}, {"A/B       ", 64}, {"A\\B       ", 64}, {"C:PIANO   ", 68},
        {"a:PIANO   ", 68}, {"          ", 64}, {"", 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { groupFileName(c.voice); }), c.error) << c.voice;
    }
    // A slash beyond the eighth byte is not part of the name.
    EXPECT_EQ(groupFileName("ABCDEFGH/I"), "ABCDEFGH.o01");
}

}  // namespace
