/*
 * Checks how a typed name becomes a path and how that path is matched with what is on disk.
 * Resolution works on text alone: it asks the file system for a current directory, applies the
 * name to it and yields upper-case components or an error number. Looking up comes second, takes
 * the resolved name and searches the folder for an entry that differs only in case. Resolution is
 * therefore tested on file systems in memory, the lookup on a real folder.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "files/names.h"
#include "support/memory_file_system.h"

namespace {

// Resolution only asks the seam for the working directory. A system without
// drives: only the current one, and "/" between folders.
class NameTest : public ::testing::Test {
protected:
    MemoryFileSystem system{"/home/ana/disk1"};
};

// A system with drives, "\\" between folders: `current` is the current drive,
// `directories` holds each drive's current directory, no other drive exists.
class DriveNameTest : public ::testing::Test {
protected:
    MemoryFileSystem system{"A:\\", '\\'};
    void useDrives(char current, std::map<char, std::string> directories) {
        system.directories = directories;
        // Key 0 holds the directory of the current drive, which serves names without a prefix. The
        // current drive must itself be in the map, since at() throws when it is missing.
        system.directories[0] = directories.at(current);
    }
};

struct Resolution {
    std::string name;
    bool forListing;
    std::string path;  // empty when an error is expected
    int error;
};

// Each name resolves to its path, or raises its error.
void expectResolutions(FileSystem& system, const std::vector<Resolution>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (c.forListing ? " (listing)" : ""));
        // An error of 0 means that the name has to resolve; with any other number the path of the
        // case is not looked at.
        if (c.error != 0) {
            EXPECT_EQ(errorOf([&] { resolveName(system, c.name, c.forListing); }), c.error);
        } else {
            EXPECT_EQ(resolveName(system, c.name, c.forListing).path, c.path);
        }
    }
}

}  // namespace

TEST_F(NameTest, ResolvesNamesAndRaisesTheirErrors) {
    const std::string here = "/home/ana/disk1";
    // Fourteen folders of nine characters, separators included, make 126. Adding "AB" gives 128,
    // which is accepted below, and "ABC" gives 129, which is refused with 64.
    const std::string eightDeep = "ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/"
                                  "ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/";
    // A long name without a dot is split after eight characters, so SETUPFILE becomes SETUPFIL.E,
    // while more than eight before a dot are refused. An extension is cut to three characters.
    // Wildcards, an empty name and a closing separator pass only for a listing. Climbing above the
    // root gives 64: the working directory is three folders deep, so a fourth ".." is one too
    // many.
    const std::vector<Resolution> cases{
        {"SETUP.s01", false, here + "/SETUP.S01", 0},
        {"setup.s01", false, here + "/SETUP.S01", 0},
        {"/x.s01", false, "/X.S01", 0},
        {"\\dir\\x", false, "/DIR/X", 0},
        {"sub/data.v01", false, here + "/SUB/DATA.V01", 0},
        {"../voice.s01", false, "/home/ana/VOICE.S01", 0},
        {"./a/./b.txt", false, here + "/A/B.TXT", 0},
        {"a/../b", false, here + "/B", 0},
        {"SETUPFILE", false, here + "/SETUPFIL.E", 0},
        {"SETUP.S012", false, here + "/SETUP.S01", 0},
        {"ABCDEFGHIJKL", false, here + "/ABCDEFGH.IJK", 0},
        {"ABCDEFGH.S01", false, here + "/ABCDEFGH.S01", 0},
        {"NAME.", false, here + "/NAME", 0},
        {"A B.S01", false, here + "/A B.S01", 0},
        {"*.s??", true, here + "/*.S??", 0},
        {"", true, here, 0},
        {"sub/", true, here + "/SUB", 0},
        {"/", true, "/", 0},
        {eightDeep + "AB", false, "/home/ana/disk1/" + eightDeep + "AB", 0},
        {"", false, "", 52},
        {"A:SETUP.S01", false, "", 68},
        {"a:", true, "", 68},
        {"ABCDEFGHI.S01", false, "", 64},
        {"A.B.C", false, "", 64},
        {"VOICE.AB.o01", false, "", 64},
        {"A+B", false, "", 64},
        {"*.S01", false, "", 64},
        {"SETUP.S0?", false, "", 64},
        {std::string("A\0B", 3), false, "", 64},
        {"A\tB", false, "", 64},
        {"A\x7f", false, "", 64},
        {"caf\xc3\xa9", true, "", 64},
        {"sub/", false, "", 64},
        {"/..", false, "", 64},
        {"../../../../x", false, "", 64},
        {eightDeep + "ABC", false, "", 64},
    };
    expectResolutions(system, cases);
    for (char forbidden : std::string("\"+,:;<=>[]|")) {
        std::string name = std::string("AB") + forbidden + "C";
        // Asked as a listing, the more lenient form, so these characters are refused even where
        // wildcards pass. The colon gives 64 and not 68 here, because after two letters it marks
        // no drive.
        EXPECT_EQ(errorOf([&] { resolveName(system, name, true); }), 64) << name;
    }
}

TEST_F(DriveNameTest, ADrivePrefixIsKeptAndEachDriveHasItsOwnDirectory) {
    useDrives('C', {{'C', "C:\\Users\\ana\\disk1"}, {'A', "A:\\"}});
    const std::string here = "C:\\Users\\ana\\disk1";
    // A prefix without a separator after it starts in that drive's own directory, so
    // "C:..\\voice.s01" climbs from disk1 to ana. Folders of the directory keep their case; only
    // the typed parts turn to upper case. A single character before the colon that names no
    // existing drive gives 68, while a colon with nothing before it, or a second one, gives 64.
    const std::vector<Resolution> cases{
        {"SETUP.s01", false, here + "\\SETUP.S01", 0},
        {"c:setup.s01", false, here + "\\SETUP.S01", 0},
        {"a:setup.s01", false, "A:\\SETUP.S01", 0},
        {"A:\\sub/x.s01", false, "A:\\SUB\\X.S01", 0},
        {"A:/x.s01", false, "A:\\X.S01", 0},
        {"\\x.s01", false, "C:\\X.S01", 0},
        {"/dir\\x", false, "C:\\DIR\\X", 0},
        {"C:..\\voice.s01", false, "C:\\Users\\ana\\VOICE.S01", 0},
        {"", true, here, 0},
        {"a:", true, "A:\\", 0},
        {"a:*.s??", true, "A:\\*.S??", 0},
        {"A:..", true, "", 64},
        {"A:\\..\\x", false, "", 64},
        {"A:B:C", false, "", 64},
        {"q:x", false, "", 68},
        {"Q:", true, "", 68},
        {"1:x", false, "", 68},
        {":x", false, "", 64},
    };
    expectResolutions(system, cases);
    // Drive A is at its root and adds no folders, and the prefix itself is not counted among them.
    EXPECT_EQ(resolveName(system, "A:SUB\\X", false).folders, (std::vector<std::string>{"SUB"}));
}

TEST_F(NameTest, ReportsTheLastComponentAndWildcards) {
    ResolvedName pattern = resolveName(system, "*.s??", true);
    EXPECT_EQ(pattern.last, "*.S??");
    EXPECT_TRUE(pattern.hasWildcard);
    ResolvedName file = resolveName(system, "sub/setup.s01", false);
    EXPECT_EQ(file.last, "SETUP.S01");
    EXPECT_FALSE(file.hasWildcard);
    EXPECT_EQ(file.folders, (std::vector<std::string>{"home", "ana", "disk1", "SUB"}));
    // The first three folders come from the working directory and keep their spelling; those from
    // this index on were typed, like SUB.
    EXPECT_EQ(file.hostFolders, 3u);
    EXPECT_EQ(resolveName(system, "", true).last, "");
    // Resolution never touches a file: it only asks for the working directory.
    EXPECT_EQ(operationsOf(system.calls), std::vector<FileOperation>(3, FileOperation::CurrentDirectory));
}

TEST_F(NameTest, TheWorkingDirectoryIsTakenAsItIs) {
    // A deep folder with a long, lower-case, non-8.3 path is not refused.
    const std::string deep = "/home/ana/" + std::string(300, 'x') + "/My Samples.folder";
    // The 300 letters alone exceed the 128 allowed for a typed name, so the limit cannot be
    // measured on the finished path.
    system.directories[0] = deep;
    EXPECT_EQ(resolveName(system, "setup.s01", false).path, deep + "/SETUP.S01");
}

TEST_F(NameTest, AWorkingDirectoryThatCannotBeObtainedIsDeviceUnavailable) {
    system.directories.clear();
    EXPECT_EQ(errorOf([&] { resolveName(system, "SETUP.S01", false); }), 68);
    EXPECT_EQ(errorOf([&] { resolveName(system, "*.s??", true); }), 68);
    // A name that starts at the root does not need the working directory, so it resolves even when
    // there is none.
    EXPECT_EQ(resolveName(system, "/SETUP.S01", false).path, "/SETUP.S01");
}

TEST(ResolvableNames, OnlyNamesThatComeBackUnchanged) {
    // Unchanged leaves case aside, so "setup.s01" passes. ".ABC" passes as an extension without a
    // name before it; ".hidden" fails below because its extension is longer than three.
    for (std::string name : {"SETUP.S01", "setup.s01", "A", "A.B", "ABCDEFGH.XYZ", "ABCDEFGH", "A B", ".ABC"})
        EXPECT_TRUE(isResolvableName(name)) << name;
    // Some of these do resolve, but to another name: "NAME." loses its dot, "A.S012" its last
    // digit, and "ABCDEFGHI" gains a dot before the I.
    for (std::string name : {"", ".", "..", ".hidden", "ABCDEFGHI", "A.S012", "A.B.C", "NAME.", "A*", "A?B", "A+B",
                             "a\\b", "caf\xc3\xa9", "tab\t"})
        EXPECT_FALSE(isResolvableName(name)) << name;
}

TEST(Names, TypableNamesHoldNoByteTheResolutionRefuses) {
    // Only the characters are judged, not the lengths, so LONGFOLDERNAME passes. A colon is
    // accepted as the second character alone, which is why "ab:c" fails below.
    for (std::string name : {"SETUP.S01", "a b/c.o01", "A:x\\y.o01", "../LONGFOLDERNAME/T.O01", "~$%&'()-@^_`{}!#"})
        EXPECT_TRUE(isTypableName(name)) << name;
    for (std::string name : {"caf\xc3\xa9.o01", "C:\\Users\\Jos\xc3\xa9\\T.O01", "a+b/T.O01", "ab:c", "T?.O01",
                             "*.O01", "tab\t", "del\x7f", "a[1]", "a;b", "a|b", "\"q\""})
        EXPECT_FALSE(isTypableName(name)) << name;
}

class LookupTest : public FileTest {};

TEST_F(LookupTest, FindsEntriesWithoutRegardToCaseExactSpellingFirst) {
    writeFile(at("setup.s01"), "lower");
    // Finding the other spelling shows that this file system ignores case. The three spellings
    // below could not exist side by side there, so the test ends early.
    if (std::filesystem::exists(at("SETUP.S01"))) {
        // A file system that ignores case holds one spelling: the stored one.
        EXPECT_EQ(locateFile(system, resolveName(system, "SETUP.s01", false)), at("setup.s01").string());
        EXPECT_EQ(locateFile(system, resolveName(system, "new.o01", false)), at("NEW.O01").string());
        return;
    }
    writeFile(at("Setup.S01"), "mixed");
    // None of exactly that spelling: the first in byte order.
    EXPECT_EQ(locateFile(system, resolveName(system, "SETUP.s01", false)), at("Setup.S01").string());
    writeFile(at("SETUP.S01"), "upper");
    // The exact spelling is the resolved, upper-case one and not the typed one: setup.s01 exists
    // too and is passed over.
    EXPECT_EQ(locateFile(system, resolveName(system, "setup.s01", false)), at("SETUP.S01").string());
    // A missing file is named in upper case, as it is to be created.
    EXPECT_EQ(locateFile(system, resolveName(system, "new.o01", false)), at("NEW.O01").string());
}

TEST_F(LookupTest, FoldersTheNameContributesAreFoundToo) {
    std::filesystem::create_directory(at("samples"));
    writeFile(at("samples") / "voice.v01", "v");
    EXPECT_EQ(locateFile(system, resolveName(system, "SAMPLES/VOICE.V01", false)), (at("samples") / "voice.v01").string());
    // The pattern is not part of the result; only the folder to be listed is located, in its
    // stored spelling.
    EXPECT_EQ(locateFolder(system, resolveName(system, "samples/*.v??", true)), at("samples").string());
}

TEST_F(DriveNameTest, ADrivePrefixSelectsThatDrive) {
    // Drive A at its root is current, as inside a disk image.
    useDrives('A', {{'A', "A:\\"}, {'C', "C:\\Users\\ana"}});
    // With drive A at its root, "..\\X" has nowhere to climb and gives 64, while "C:..\\x" climbs
    // from ana to Users. "A:" alone names a folder, so it passes for a listing and is refused as a
    // file name. Drive B is not in the map and gives 68.
    const std::vector<Resolution> cases{
        {"SETUP.s01", false, "A:\\SETUP.S01", 0},
        {"a:setup.s01", false, "A:\\SETUP.S01", 0},
        {"A:SUB/NAME.S01", false, "A:\\SUB\\NAME.S01", 0},
        {"SUB\\NAME.S01", false, "A:\\SUB\\NAME.S01", 0},
        {"\\SUB\\X", false, "A:\\SUB\\X", 0},
        {"A:\\X", false, "A:\\X", 0},
        {"c:voice.v01", false, "C:\\Users\\ana\\VOICE.V01", 0},
        {"C:\\voice.v01", false, "C:\\VOICE.V01", 0},
        {"C:..\\x", false, "C:\\Users\\X", 0},
        {"*.s??", true, "A:\\*.S??", 0},
        {"", true, "A:\\", 0},
        {"A:", true, "A:\\", 0},
        {"B:X", false, "", 68},
        {"b:*.*", true, "", 68},
        {"..\\X", false, "", 64},
        {"A:", false, "", 64},
        {"A:B:X", false, "", 64},
    };
    expectResolutions(system, cases);
}
