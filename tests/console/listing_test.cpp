// The listing's exact output, over a folder whose entries the test chooses
// (so the order is known) and a fixed free-space figure.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/memory_host.h"
#include "console/listing.h"
#include "files/errors.h"
#include "files/system.h"
#include "support/error_of.h"

namespace {

class ListingTest : public ::testing::Test {
protected:
    std::string out;
    ConsoleGuard console;
    std::vector<DirectoryEntry> entries;
    std::vector<std::string> foldersRead;

    void SetUp() override {
        attachConsole(memoryHost("", &out));
        fileSystem() = posixFileSystem();
        fileSystem().currentDirectory = [](std::string& path) {
            path = "/home/ana/disk1";
            return 0;
        };
        fileSystem().readDirectory = [this](const std::string& path, std::vector<DirectoryEntry>& found) {
            foldersRead.push_back(path);
            found = entries;
            return 0;
        };
        fileSystem().freeSpace = [](const std::string&, std::int64_t& bytes) {
            bytes = 1024;
            return 0;
        };
    }
    void TearDown() override { fileSystem() = posixFileSystem(); }

    void addFiles(int count, const std::string& extension) {
        for (int i = 1; i <= count; ++i) entries.push_back({"FILE" + std::to_string(i) + extension, false});
    }

    // The listing's output, and the number of the error it raised (0: none).
    int list(std::string_view pattern) {
        int error = errorOf([&] { listDirectory(pattern); });
        flushConsole();
        return error;
    }

    static std::string cell(int i, const std::string& extension) {
        std::string name = "FILE" + std::to_string(i);
        return name + std::string(8 - name.size(), ' ') + extension + std::string(4 - extension.size(), ' ') + "      ";
    }
};

const std::string directoryLine = "/home/ana/disk1\n";
const std::string freeLine = " 1024 Bytes free\n";

}  // namespace

TEST_F(ListingTest, NoSetupFilesShowsTheDirectoryLineThenFileNotFound) {
    addFiles(3, ".O01");
    EXPECT_EQ(list("*.s??"), 53);
    EXPECT_EQ(out, directoryLine);
}

TEST_F(ListingTest, FourMatchesFillALineAndLeaveAnEmptyOne) {
    addFiles(4, ".S01");
    addFiles(2, ".O01");
    EXPECT_EQ(list("*.s??"), 0);
    std::string row;
    for (int i = 1; i <= 4; ++i) row += cell(i, ".S01");
    EXPECT_EQ(out, directoryLine + row + "\n" + "\n" + freeLine);
}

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

TEST_F(ListingTest, AnEmptyPatternOrATrailingSeparatorListsEverything) {
    entries = {{"README", false}, {"A.S", false}, {"disk2", true}};
    const std::string all = "README            A       .S        DISK2       <DIR> \n";
    for (std::string pattern : {"", "./", ".\\"}) {
        out.clear();
        EXPECT_EQ(list(pattern), 0) << pattern;
        EXPECT_EQ(out, directoryLine + all + freeLine) << pattern;
    }
}

TEST_F(ListingTest, APatternNamingAFolderSearchesItButNamesTheCurrentOne) {
    entries = {{"sub", true}, {"A.S01", false}};
    EXPECT_EQ(list("sub/*.s??"), 0);
    EXPECT_EQ(foldersRead.back(), "/home/ana/disk1/sub");  // found without regard to case
    EXPECT_EQ(out.substr(0, directoryLine.size()), directoryLine);
}

TEST_F(ListingTest, AListingStartsWhereTheCursorStands) {
    entries = {{"A.S01", false}};
    printText("Look:");
    EXPECT_EQ(list("*.s??"), 0);
    EXPECT_EQ(out, "Look:" + directoryLine + "A       .S01      \n" + freeLine);
    EXPECT_EQ(consoleColumn(), 0);
}

TEST_F(ListingTest, FreeSpaceIsWrittenInFull) {
    entries = {{"A.S01", false}};
    fileSystem().freeSpace = [](const std::string&, std::int64_t& bytes) {
        bytes = 5'000'000'000;
        return 0;
    };
    EXPECT_EQ(list("*.s??"), 0);
    EXPECT_NE(out.find("\n 5000000000 Bytes free\n"), std::string::npos) << out;
}

TEST_F(ListingTest, ErrorsBeforeAnythingIsWritten) {
    entries = {{"A.S01", false}};
    EXPECT_EQ(list("A:*.S??"), 68);
    EXPECT_EQ(list("*.S+?"), 64);
    fileSystem().currentDirectory = [](std::string&) { return -ENOENT; };
    EXPECT_EQ(list("*.s??"), 68);
    EXPECT_EQ(list("/*.s??"), 68);
    EXPECT_EQ(out, "");
}

TEST_F(ListingTest, AFaultWhileReadingStopsAfterTheDirectoryLine) {
    fileSystem().readDirectory = [](const std::string&, std::vector<DirectoryEntry>&) { return -EIO; };
    EXPECT_EQ(list("*.s??"), 57);
    EXPECT_EQ(out, directoryLine);
}

TEST_F(ListingTest, TheDirectoryLineShowsNoControlCharacter) {
    fileSystem().currentDirectory = [](std::string& path) {
        path = "/home/ana/disk\x1b[2J";
        return 0;
    };
    entries = {{"A.S01", false}};
    EXPECT_EQ(list("*.s??"), 0);
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}
