/*
 * Checks how folder entries become the cells of a listing: which names are listed, which of them a
 * pattern selects, and how each is laid out. The first tests call these rules on bare names; the
 * later ones run the whole path over a temporary folder, reached through a wrapper that can be
 * told to fail. Failures are compared by their error number, which errorOf takes from the call.
 * Free space is tested beside the listing because it meets the same drive faults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/listing_entries.h"
#include "files/errors.h"
#include "files/system.h"
#include "files/text.h"
#include "support/error_of.h"
#include "support/faulty_file_system.h"
#include "support/folder_file_system.h"
#include "support/memory_file_system.h"
#include "support/program_run.h"

namespace {

// What the listing's printer shows of each entry.
std::vector<std::string> cellsOf(const std::vector<ListingEntry>& entries) {
    std::vector<std::string> cells;
    for (const ListingEntry& entry : entries) cells.push_back(listingCell(entry));
    return cells;
}

// Cells are compared in sorted order, so that a test does not depend on the order in which the
// folder gives its entries.
std::vector<std::string> sorted(std::vector<std::string> cells) {
    std::sort(cells.begin(), cells.end());
    return cells;
}

// The order of the members matters: real is built from the path of folder, and system from real,
// so each must be declared after the one it uses. The folder is then also the last to be
// destroyed.
class ListingEntriesTest : public ::testing::Test {
protected:
    TempDir folder;
    PlatformFolder real{folder.path.string()};
    FaultyFileSystem system{real};
    std::string here() const { return folder.path.string(); }
};

}  // namespace

TEST(ListingCell, EighteenCharactersInThreeFields) {
    struct Case {
        std::string name;
        bool isDirectory;
        std::string cell;
    };
    // A cell is 8 characters of name, 4 for the dot and extension, and 6 for the directory tag or
    // blanks. Without an extension the dot is blank too, so "README" is followed by 12 blanks.
    const std::vector<Case> cases{
        {"VOICES.S01", false, "VOICES  .S01      "},
        {"setup.s01", false, "SETUP   .S01      "},
        {"FOO.S01", true, "FOO     .S01<DIR> "},
        {"ABCDEFGH.XYZ", false, "ABCDEFGH.XYZ      "},
        {"A.S", false, "A       .S        "},
        {"README", false, "README            "},
        {"DISK1", true, "DISK1       <DIR> "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listingCell(c.name, c.isDirectory), c.cell) << c.name;
        EXPECT_EQ(listingCell(c.name, c.isDirectory).size(), 18u);
    }
}

TEST(ListingCell, AnEntryIsShownUnderTheNameItsCellShows) {
    // Blanks at the end of either field are lost and those inside stay: "A B .S0 " is shown as "A
    // B.S0".
    const std::vector<std::pair<ListingEntry, std::string>> cases{
        {{"VOICES.S01", false}, "VOICES.S01"}, {{"setup.s01", false}, "SETUP.S01"}, {{"A B .S0 ", false}, "A B.S0"},
        {{"FOO.S01", true}, "FOO.S01"},         {{"README", false}, "README"},       {{"x.s", false}, "X.S"},
    };
    for (const auto& [entry, shown] : cases) {
        EXPECT_EQ(shownName(entry), shown) << entry.name;
        const std::string cell = listingCell(entry);
        // Rebuilds the name from the first two fields of the cell, so a change to the layout that
        // shownName does not follow fails here.
        EXPECT_EQ(shown, trimTrailingBlanks(cell.substr(0, 8)) + trimTrailingBlanks(cell.substr(8, 4))) << entry.name;
    }
}

TEST(PatternMatching, EightThreeFieldsWithWildcards) {
    struct Case {
        std::string pattern, name;
        bool matches;
    };
    const std::vector<Case> cases{
        {"*.S??", "A.S", true},        {"*.S??", "A.S1", true},       {"*.S??", "SETUP.S01", true},
        {"*.S??", "setup.s01", true},  {"*.S??", "A.O01", false},     {"*.S??", "SETUP", false},
        {"*.S??", "FOO.S01", true},    {"*.O??", "demo.o01", true},   {"*.O??", "SETUP.S01", false},
        {"*.*", "README", true},       {"*.*", "A.B", true},          {"A*B.*", "AXYZ.Q", true},
        {"SETUP.S01", "Setup.S01", true}, {"SETUP.S01", "SETUP.S02", false}, {"SET?P", "SETUP", true},
        {"SET?P", "SETP", false},      {"??", "A", true},             {"??", "ABC", false},
        {"*", "ANY", true},            {"*", "ANY.EXT", false},      {"*.*", "ABCDEFGHI", false},
        {"*.*", "A.BCDE", false},      {"a?.s", "AB.S", true},        {"ABCDEFGHIJ", "ABCDEFGH", true},
    };
    for (const auto& c : cases) EXPECT_EQ(matchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(ListedEntries, HiddenAndUntypeableNamesAreLeftOut) {
    for (std::string name : {"SETUP.S01", "setup.s01", "A", "FOO.S01"}) EXPECT_TRUE(isListedEntry(name)) << name;
    // Refused are names that start with a dot, have more than 8 characters before it or 3 after
    // it, hold a second dot, or contain a character such as a plus, a backslash, a tab or a byte
    // above ASCII.
    for (std::string name : {".", "..", ".hidden.s01", "LONGFILENAME.S01", "A.S012", "A.B.S01", "A+B.S01",
                             "caf\xc3\xa9.s01", "a\\b.s01", "tab\t.s01"})
        EXPECT_FALSE(isListedEntry(name)) << name;
}

TEST_F(ListingEntriesTest, MatchingCellsOfARealFolder) {
    writeFile(folder.path / "SETUP.S01", "");
    writeFile(folder.path / "setup.s02", "");
    writeFile(folder.path / "A.S", "");
    writeFile(folder.path / "DEMO.O01", "");
    writeFile(folder.path / ".HIDDEN.S01", "");
    writeFile(folder.path / "TOOLONGNAME.S01", "");
    // A directory is matched by its name like a file and differs only in the tag of its cell.
    std::filesystem::create_directory(folder.path / "FOO.S01");
    EXPECT_EQ(sorted(cellsOf(matchingEntries(system, here(), "*.S??"))),
              sorted({"SETUP   .S01      ", "SETUP   .S02      ", "A       .S        ", "FOO     .S01<DIR> "}));
    EXPECT_EQ(cellsOf(matchingEntries(system, here(), "*.O??")), std::vector<std::string>{"DEMO    .O01      "});
}

TEST_F(ListingEntriesTest, NothingMatchingIsFileNotFound) {
    writeFile(folder.path / "DEMO.O01", "");
    EXPECT_EQ(errorOf([&] { cellsOf(matchingEntries(system, here(), "*.S??")); }), 53);
    // A missing folder, and below it a path that leads to a file, give the same number as a folder
    // without a match.
    EXPECT_EQ(errorOf([&] { cellsOf(matchingEntries(system, here() + "/NOSUCH", "*.*")); }), 53);
    EXPECT_EQ(errorOf([&] { cellsOf(matchingEntries(system, here() + "/DEMO.O01", "*.*")); }), 53);
}

TEST_F(ListingEntriesTest, FaultsOfTheDriveGiveTheirNumbers) {
    // Other has no number of its own and shares 57 with DeviceFault.
    const std::vector<std::pair<SystemError, int>> faults{
        {SystemError::DeviceFault, 57}, {SystemError::NoMedium, 71}, {SystemError::UnknownMedium, 72},
        {SystemError::Other, 57}};
    for (auto [code, error] : faults) {
        system.clearFaults();
        // Both operations must fail, since the listing reads the folder while freeBytes asks for
        // the free space.
        system.fail(FileOperation::ReadFolder, code);
        system.fail(FileOperation::FreeSpace, code);
        EXPECT_EQ(errorOf([&] { cellsOf(matchingEntries(system, here(), "*.*")); }), error) << static_cast<int>(code);
        EXPECT_EQ(errorOf([&] { freeBytes(system, here()); }), error) << static_cast<int>(code);
    }
}

TEST_F(ListingEntriesTest, FreeBytesAreNotCutToThirtyTwoBits) {
    MemoryFileSystem large;
    // The figure is above 4,294,967,296, so 32 bits would cut it to 705,032,704.
    large.freeBytes = 5'000'000'000;
    EXPECT_EQ(freeBytes(large, "/work"), 5'000'000'000);
    // Starting from -1 shows that the call on the real folder stored a figure, whose size cannot
    // be known here.
    std::int64_t bytes = -1;
    EXPECT_EQ(real.freeSpace(here(), bytes), SystemError::None);
    EXPECT_GE(bytes, 0);
}
