// The listing's exact output, over a folder whose entries the test chooses
// (so the order is known) and a fixed free-space figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/listing.h"
#include "files/errors.h"
#include "files/files.h"
#include "files/system.h"
#include "support/error_of.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/memory_host.h"

namespace {

// An entry as the test's folder holds it: a folder or a plain file, or, for
// the platforms that have them, any set of attributes.
struct Entry {
    // `attributes` reaches the file system for entries with `isDirectory` false; for a folder
    // putEntries passes the name alone. A directory given by its attributes is therefore written
    // with `isDirectory` false.
    std::string name;
    bool isDirectory = false;
    unsigned attributes = 0;
};

// Calls go from `files` through `faulty`, which records them and can fail them, to `system`, which
// holds the entries. `out` is declared before `console` and so outlives it, as the attached host
// writes through its address.
class ListingTest : public ::testing::Test {
protected:
    std::string out;
    ConsoleGuard console;
    std::vector<Entry> entries;  // put in each drive's current directory
    MemoryFileSystem system{"/home/ana/disk1"};
    FaultyFileSystem faulty{system};
    Files files{faulty, {}};

    // The console gets no input and writes into `out`. The 1024 bytes here must agree with
    // `freeLine` below.
    void SetUp() override {
        attachConsole(memoryHost("", &out));
        system.freeBytes = 1024;
    }

    // Paths come in call order and pile up over several listings until a test clears
    // `faulty.calls`.
    std::vector<std::string> foldersRead() const {
        std::vector<std::string> paths;
        for (const FileCall& call : faulty.callsOf(FileOperation::ReadFolder)) paths.push_back(call.path);
        return paths;
    }

    // The entries go into the current directory of each drive, so a test of one drive must check
    // which folder was read. A separator is added only where the folder lacks one: `A:\` has it
    // already, `/home/ana/disk1` does not.
    void putEntries() {
        for (const auto& [drive, folder] : system.directories) {
            const std::string in = folder.back() == system.separator() ? folder : folder + system.separator();
            for (const Entry& entry : entries) {
                if (entry.isDirectory)
                    system.addFolder(in + entry.name);
                else
                    system.addFile(in + entry.name, "", entry.attributes);
            }
        }
    }

    // This only extends `entries`; the files come into being when `list` runs.
    void addFiles(int count, const std::string& extension) {
        for (int i = 1; i <= count; ++i) entries.push_back({"FILE" + std::to_string(i) + extension, false});
    }

    // The listing's output, and the number of the error it raised (0: none).
    int list(std::string_view pattern) {
        // Entries are placed at each call, so a test may change `entries` or the directories
        // between listings. The flush also runs after an error, so that text printed before it can
        // be compared.
        putEntries();
        int error = errorOf([&] { listDirectory(files, pattern); });
        flushConsole();
        return error;
    }

    // FILE1 with .S01 gives 5 characters, 3 blanks, the extension and 6 blanks, 18 in all. The
    // name must fit in 8 and the extension in 4, since the unsigned subtractions would wrap.
    static std::string cell(int i, const std::string& extension) {
        std::string name = "FILE" + std::to_string(i);
        return name + std::string(8 - name.size(), ' ') + extension + std::string(4 - extension.size(), ' ') + "      ";
    }
};

const std::string directoryLine = "/home/ana/disk1\n";
const std::string freeLine = " 1024 Bytes free\n";

}  // namespace

// The directory line is written before the search has a result, so it stays on the screen when
// error 53 follows. No free-space line comes after it.
TEST_F(ListingTest, NoSetupFilesShowsTheDirectoryLineThenFileNotFound) {
    addFiles(3, ".O01");
    EXPECT_EQ(list("*.s??"), 53);
    EXPECT_EQ(out, directoryLine);
}

// Four cells of 18 make 72 columns and the row is broken there. The break that closes the listing
// then falls on an empty line.
TEST_F(ListingTest, FourMatchesFillALineAndLeaveAnEmptyOne) {
    addFiles(4, ".S01");
    addFiles(2, ".O01");
    EXPECT_EQ(list("*.s??"), 0);
    std::string row;
    for (int i = 1; i <= 4; ++i) row += cell(i, ".S01");
    EXPECT_EQ(out, directoryLine + row + "\n" + "\n" + freeLine);
}

// The fifth cell stands on the second row, so the closing break ends that row and leaves no gap.
TEST_F(ListingTest, FiveMatchesMakeASecondLineWithoutAnEmptyOne) {
    addFiles(5, ".S01");
    EXPECT_EQ(list("*.s??"), 0);
    std::string row;
    for (int i = 1; i <= 4; ++i) row += cell(i, ".S01");
    EXPECT_EQ(out, directoryLine + row + "\n" + cell(5, ".S01") + "\n" + freeLine);
}

TEST_F(ListingTest, ASubdirectoryCarriesItsTag) {
    entries = {{"FOO.S01", true}, {"VOICES.S01", false}, {".", true}, {"..", true}};
    EXPECT_EQ(list("*.s??"), 0);
    EXPECT_EQ(out, directoryLine + "FOO     .S01<DIR> VOICES  .S01      \n" + freeLine);
}

// A backslash ends a folder name here too, although this system's separator is `/`. Each round
// places the same entries again, and the expected text holds each of them once.
TEST_F(ListingTest, AnEmptyPatternOrATrailingSeparatorListsEverything) {
    entries = {{"README", false}, {"A.S", false}, {"disk2", true}};
    const std::string all = "README            A       .S        DISK2       <DIR> \n";
    for (std::string pattern : {"", "./", ".\\"}) {
        out.clear();
        EXPECT_EQ(list(pattern), 0) << pattern;
        EXPECT_EQ(out, directoryLine + all + freeLine) << pattern;
    }
}

// A.S01 lies in both folders, so the output cannot tell which one was searched; the recorded reads
// can. The directory line still names the current folder.
TEST_F(ListingTest, APatternNamingAFolderSearchesItButNamesTheCurrentOne) {
    entries = {{"sub", true}, {"A.S01", false}};
    system.addFile("/home/ana/disk1/sub/A.S01");
    EXPECT_EQ(list("sub/*.s??"), 0);
    EXPECT_EQ(foldersRead().back(), "/home/ana/disk1/sub");  // found without regard to case
    EXPECT_EQ(out.substr(0, directoryLine.size()), directoryLine);
}

// No line break is put before the directory line, so it follows the text already on the row.
TEST_F(ListingTest, AListingStartsWhereTheCursorStands) {
    entries = {{"A.S01", false}};
    printText("Look:");
    EXPECT_EQ(list("*.s??"), 0);
    EXPECT_EQ(out, "Look:" + directoryLine + "A       .S01      \n" + freeLine);
    EXPECT_EQ(consoleColumn(), 0);
}

TEST_F(ListingTest, FreeSpaceIsWrittenInFull) {
    entries = {{"A.S01", false}};
    system.freeBytes = 5'000'000'000;
    EXPECT_EQ(list("*.s??"), 0);
    EXPECT_NE(out.find("\n 5000000000 Bytes free\n"), std::string::npos) << out;
}

// Drive A has no directory here, which gives 68, and `+` is not allowed in a pattern, which gives
// 64. With no current directory even a pattern from the root fails with 68. These checks come
// before the directory line, so `out` stays empty.
TEST_F(ListingTest, ErrorsBeforeAnythingIsWritten) {
    entries = {{"A.S01", false}};
    EXPECT_EQ(list("A:*.S??"), 68);
    EXPECT_EQ(list("*.S+?"), 64);
    system.directories.clear();
    EXPECT_EQ(list("*.s??"), 68);
    EXPECT_EQ(list("/*.s??"), 68);
    EXPECT_EQ(out, "");
}

// Key 0 holds the directory used when the pattern names no drive, and a letter holds that of its
// drive. The lower-case `a:` must find `A`.
TEST_F(ListingTest, ADriveNamedInThePatternShowsItsOwnDirectory) {
    system.useSeparator('\\');
    system.directories = {{0, "C:\\Users\\ana"}, {'A', "A:\\"}, {'C', "C:\\Users\\ana"}};
    entries = {{"A.S01", false}};
    EXPECT_EQ(list("a:*.s??"), 0);
    EXPECT_EQ(out, "A:\\\nA       .S01      \n 1024 Bytes free\n");
    EXPECT_EQ(foldersRead(), (std::vector<std::string>{"A:\\"}));
    out.clear();
    // Without this the read of `A:\` from the first listing would still be in the record.
    faulty.calls.clear();
    EXPECT_EQ(list("*.s??"), 0);
    EXPECT_EQ(out, "C:\\Users\\ana\nA       .S01      \n 1024 Bytes free\n");
    EXPECT_EQ(foldersRead(), (std::vector<std::string>{"C:\\Users\\ana"}));
}

// The folder is read after its line is written, so the fault gives 57 with that line already out.
TEST_F(ListingTest, AFaultWhileReadingStopsAfterTheDirectoryLine) {
    faulty.fail(FileOperation::ReadFolder, SystemError::DeviceFault);
    EXPECT_EQ(list("*.s??"), 57);
    EXPECT_EQ(out, directoryLine);
}

TEST_F(ListingTest, TheDirectoryLineShowsNoControlCharacter) {
    system.directories[0] = "/home/ana/disk\x1b[2J";
    entries = {{"A.S01", false}};
    EXPECT_EQ(list("*.s??"), 0);
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

// Hidden, system and volume label entries are left out; archive and read-only ones are shown. The
// tag needs the directory attribute by itself: RODIR.S01, which is also read-only, is listed
// without it.
TEST_F(ListingTest, AttributesDecideWhatIsShownAndWhatIsTagged) {
    entries = {{"HIDDEN.S01", false, attributeHidden},
               {"SYSTEM.S01", false, attributeSystem},
               {"LABEL.S01", false, attributeVolumeLabel},
               {"PLAIN.S01", false, attributeArchive | attributeReadOnly},
               {"RODIR.S01", false, attributeDirectory | attributeReadOnly},
               {"DIR.S01", false, attributeDirectory}};
    EXPECT_EQ(list("*.s??"), 0);
    EXPECT_EQ(out, directoryLine + "PLAIN   .S01      RODIR   .S01      DIR     .S01<DIR> \n" + freeLine);
}

// The count must rise by exactly one per listing: a kept answer would show the old name, and a
// second question within one listing could get a different answer from the first.
TEST_F(ListingTest, EachListingAsksForTheWorkingDirectoryOnceAndAfresh) {
    // A folder renamed between two listings is shown under its new name.
    auto asked = [this] { return faulty.callsOf(FileOperation::CurrentDirectory).size(); };
    entries = {{"A.S01", false}};
    EXPECT_EQ(list("*.s??"), 0);
    EXPECT_EQ(asked(), 1u);
    // The next `list` places A.S01 in this new folder, so the second listing has a match there.
    system.directories[0] = "/home/ana/renamed";
    EXPECT_EQ(list("*.s??"), 0);
    EXPECT_EQ(asked(), 2u);
    EXPECT_EQ(foldersRead(), (std::vector<std::string>{"/home/ana/disk1", "/home/ana/renamed"}));
    EXPECT_NE(out.find("/home/ana/renamed\n"), std::string::npos);
}
