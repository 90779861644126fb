// The file services over a floppy image as drive A:, with the POSIX seam as
// the host of the image file; what reaches the image file is checked with
// mtools and fsck.fat.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fat/system_disk_image.h"
#include "files/channels.h"
#include "files/file_fixture.h"
#include "files/system_posix.h"
#include "support/disk_tools.h"

namespace {

class DiskImageTest : public ::testing::Test {
protected:
    TempDir folder;
    std::filesystem::path image = folder.path / "disk.img";
    PosixFileSystem real;
    FaultyFileSystem host{real};
    std::unique_ptr<DiskImage> drives;
    std::optional<Files> files;

    void SetUp() override {
        formatFloppy(image, 720);
        copyIntoImage(image, "SETUP.S01", patternBytes(1300, 1));
        copyIntoImage(image, "SUB/INNER.S01", patternBytes(40, 2));
    }

    void TearDown() override {
        try {
            if (files) closeChannels(*files);
        } catch (const NumberedError&) {
        }
    }

    // The image becomes drive A: of the file services.
    void useImage() { useImage(image.string()); }

    void useImage(const std::string& path) {
        files.reset();
        ImageOpening opening = openDiskImage(path, host);
        ASSERT_EQ(opening.error, SystemError::None);
        drives = std::move(opening.image);
        files.emplace(Files{*drives, {}});
    }

    // Steps as the dialogue takes them: the image saved after each (a
    // missing name read is made empty).
    std::string readThrough(const std::string& name, int length) {
        std::string bytes;
        savingAfter(drives.get(), [&] {
            openRecordFile(*files, name, 1, length, RecordAccess::Read);
            FieldRef field;
            bindFields(*files, 1, {{length, &field}});
            readNextRecord(*files, 1);
            bytes = fieldValue(*files, field);
            closeChannels(*files, {1});
        });
        return bytes;
    }

    void writeThrough(const std::string& name, const std::string& bytes) {
        savingAfter(drives.get(), [&] {
            openOutputFile(*files, name, 2);
            writeBytes(*files, 2, bytes);
            closeChannels(*files, {2});
        });
    }

    std::vector<std::string> folderEntries() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

}  // namespace

TEST_F(DiskImageTest, NamesResolveInTheImageAndWrittenFilesReachTheImageFile) {
    useImage();
    EXPECT_EQ(readThrough("setup.s01", 1300), patternBytes(1300, 1));
    EXPECT_EQ(readThrough("A:SUB/inner.s01", 40), patternBytes(40, 2));
    EXPECT_EQ(readThrough("a:\\sub\\INNER.S01", 40), patternBytes(40, 2));
    writeThrough("VOICE.O01", patternBytes(2600, 3));
    writeThrough("SUB\\OTHER.O01", patternBytes(300, 4));
    EXPECT_EQ(copyOutOfImage(image, "VOICE.O01"), patternBytes(2600, 3));
    EXPECT_EQ(copyOutOfImage(image, "SUB/OTHER.O01"), patternBytes(300, 4));
    EXPECT_EQ(fsckComplaints(image), "");
    // Only the image is left in its folder: the temporary file went over it.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"disk.img"});
    // A missing name is created empty, in the image.
    EXPECT_EQ(readThrough("NEW.S01", 10), std::string(10, '\0'));
    EXPECT_NE(runTool("mdir -i " + quoted(image.string()) + " ::NEW.S01").output.find("NEW      S01         0"),
              std::string::npos);
    EXPECT_EQ(fsckComplaints(image), "");
}

TEST_F(DiskImageTest, TheImageIsDriveAAtItsRootAndNoOtherDriveExists) {
    useImage();
    std::string path;
    EXPECT_EQ(drives->currentDirectory(0, path), SystemError::None);
    EXPECT_EQ(path, "A:\\");
    EXPECT_EQ(drives->currentDirectory('A', path), SystemError::None);
    EXPECT_EQ(drives->currentDirectory('C', path), SystemError::NoDrive);
    EXPECT_EQ(errorOf([&] { openRecordFile(*files, "B:SETUP.S01", 1, 1, RecordAccess::Read); }), 68);
    std::int64_t bytes = 0;
    EXPECT_EQ(drives->freeSpace("A:\\", bytes), SystemError::None);
    EXPECT_EQ(bytes, freeBytesByMdir(image));
    std::vector<std::pair<std::string, unsigned>> entries;
    EXPECT_EQ(drives->readFolder("A:\\", [&](const FolderEntry& entry) {
        entries.emplace_back(std::string(entry.name), entry.attributes);
        return true;
    }),
              SystemError::None);
    const std::vector<std::pair<std::string, unsigned>> expected{{"SETUP.S01", 0x20}, {"SUB", 0x10}};
    EXPECT_EQ(entries, expected);
    FileHandle handle = -1;
    EXPECT_EQ(drives->open("A:\\SUB", OpenAccess::ReadOnly, handle), SystemError::IsAFolder);
    EXPECT_EQ(drives->open("A:\\NONE", OpenAccess::ReadOnly, handle), SystemError::NotFound);
    EXPECT_EQ(drives->open("A:\\SETUP.S01\\X", OpenAccess::ReadOnly, handle), SystemError::NotAFolder);
}

TEST_F(DiskImageTest, TheSafeReplaceIsARenameOfAHiddenEntryAndReachesTheImageFileOnlyThen) {
    copyIntoImage(image, "Group of voice.o01", patternBytes(5000, 5));
    useImage();
    const auto before = loadImage(image);
    FileHandle handle = -1;
    std::string temporary;
    ASSERT_EQ(drives->createTemporary("A:\\", handle, temporary), SystemError::None);
    const std::string bytes = patternBytes(700, 6);
    ASSERT_EQ(drives->write(handle, bytes.data(), bytes.size()), SystemError::None);
    ASSERT_EQ(drives->flush(handle), SystemError::None);
    ASSERT_EQ(drives->close(handle), SystemError::None);
    EXPECT_TRUE(loadImage(image) == before);
    unsigned temporaryAttributes = 0;
    drives->readFolder("A:\\", [&](const FolderEntry& entry) {
        if (temporary.ends_with(entry.name)) temporaryAttributes = entry.attributes;
        return true;
    });
    EXPECT_NE(temporaryAttributes & attributeHidden, 0u);
    ASSERT_EQ(drives->replace(temporary, "A:\\GROUPO~1.O01"), SystemError::None);
    EXPECT_TRUE(loadImage(image) == before);  // until it is saved
    ASSERT_EQ(drives->save(), SystemError::None);
    EXPECT_EQ(copyOutOfImage(image, "GROUPO~1.O01"), bytes);
    EXPECT_EQ(fsckComplaints(image), "");
    const auto listing = runTool("mattrib -i " + quoted(image.string()) + " ::GROUPO~1.O01").output;
    EXPECT_EQ(listing.substr(0, 5), "  A  ") << listing;
    EXPECT_EQ(runTool("mdir -i " + quoted(image.string()) + " ::").output.find("Group of voice"), std::string::npos);
}

TEST_F(DiskImageTest, ANearlyFullImageRaises61AndKeepsTheImageFileAsItWas) {
    copyIntoImage(image, "FILLER", std::string(static_cast<std::size_t>(freeBytesByMdir(image)) - 1024, 'f'));
    const auto before = loadImage(image);
    useImage();
    EXPECT_EQ(errorOf([&] { writeThrough("VOICE.O01", patternBytes(3000, 7)); }), 61);
    EXPECT_TRUE(loadImage(image) == before);
    EXPECT_EQ(fsckComplaints(image), "");
}

TEST_F(DiskImageTest, AFullRootFolderRaises61) {
    for (int i = 0; i < 110; ++i) copyIntoImage(image, numberedName(i), "");
    const auto before = loadImage(image);
    useImage();
    EXPECT_EQ(errorOf([&] { writeThrough("VOICE.O01", "x"); }), 61);
    EXPECT_TRUE(loadImage(image) == before);
}

TEST_F(DiskImageTest, AnImageFileThatCannotBeWrittenIsAWriteProtectedDisk) {
    // As for an unprivileged user or a read-only mount: the host refuses writing.
    // The image file is opened for reading and writing first.
    host.fail(FileOperation::Open, SystemError::ReadOnly, 1);
    const auto before = loadImage(image);
    useImage();
    EXPECT_EQ(readThrough("SETUP.S01", 1300), patternBytes(1300, 1));
    EXPECT_EQ(errorOf([&] { writeThrough("VOICE.O01", "x"); }), 70);
    EXPECT_EQ(errorOf([&] { readThrough("MISSING.S01", 1); }), 70);
    EXPECT_TRUE(loadImage(image) == before);
}

TEST_F(DiskImageTest, AFailedReplaceOfTheImageFileLeavesItAndTheDiskAsTheyWere) {
    host.fail(FileOperation::Replace, SystemError::DeviceFault);
    const auto before = loadImage(image);
    useImage();
    EXPECT_EQ(errorOf([&] { writeThrough("VOICE.O01", "x"); }), 57);
    EXPECT_TRUE(loadImage(image) == before);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"disk.img"});
    FoundEntry found;
    EXPECT_EQ(drives->lookup("A:\\", "VOICE.O01", found), SystemError::NotFound);
}

TEST_F(DiskImageTest, ALinkIsFollowedAndItsFileReplaced) {
    std::filesystem::create_directory(folder.path / "links");
    const auto link = folder.path / "links" / "floppy.img";
    std::filesystem::create_symlink(image, link);
    useImage(link.string());
    writeThrough("VOICE.O01", "voice");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(copyOutOfImage(image, "VOICE.O01"), "voice");
    EXPECT_EQ(std::filesystem::directory_iterator(folder.path / "links")->path().filename(), "floppy.img");
}

TEST_F(DiskImageTest, AnUnrecognisedImageStartsAndItsFirstAccessRaises72) {
    writeFile(image, std::string(5000, 'x'));
    EXPECT_EQ(openDiskImage(image.string(), host).problem, ImageProblem::NotAFloppy);
    useImage();
    EXPECT_EQ(errorOf([&] { readThrough("SETUP.S01", 1); }), 72);
    std::int64_t bytes = 0;
    EXPECT_EQ(drives->freeSpace("A:\\", bytes), SystemError::UnknownMedium);
    FileHandle handle = -1;
    EXPECT_EQ(drives->createExclusive("A:\\NEW.S01", handle), SystemError::UnknownMedium);
    drives->flushFolder("A:\\");
    EXPECT_EQ(drives->save(), SystemError::None);
    EXPECT_EQ(readFile(image), std::string(5000, 'x'));
}

TEST_F(DiskImageTest, OnlyARegularFileOfAtMost32MiBIsAnImage) {
    std::filesystem::create_directory(folder.path / "folder");
    const auto large = folder.path / "large.img";
    writeFile(large, "");
    std::filesystem::resize_file(large, 32u * 1024 * 1024 + 1);
    struct Refusal {
        std::string path;
        SystemError error;
    };
    const std::vector<Refusal> refusals{
        {(folder.path / "none.img").string(), SystemError::NotFound},
        {(folder.path / "folder").string(), SystemError::IsAFolder},
        {"/dev/null", SystemError::Other},
        {large.string(), SystemError::TooLarge},
    };
    for (const auto& refusal : refusals) {
        const ImageOpening refused = openDiskImage(refusal.path, host);
        EXPECT_EQ(refused.error, refusal.error) << refusal.path;
        EXPECT_EQ(refused.image, nullptr) << refusal.path;
    }
}

// Records of an image come out of a piece read ahead while the image reads as
// it did: a change made in place, an operation under way or abandoned, the
// file replaced under the channel, the end of the file, all come out as the
// one read per record of a file system without a read mark gives them.
TEST_F(DiskImageTest, RecordsComeFromThePieceThatHoldsThemAndChangesShowAtTheNextPieceOrOpening) {
    // Larger than one piece of 64 KiB, so that a reading pass takes two.
    const std::string original = patternBytes(70000, 5);
    copyIntoImage(image, "BIG.S01", original);
    useImage();
    Files reading{*drives, {}};
    auto pass = [&](std::vector<std::int32_t> records) {
        std::string seen;
        FieldRef field;
        bindFields(reading, 1, {{1, &field}});
        for (std::int32_t record : records) {
            try {
                readRecord(reading, 1, record);
                seen += fieldValue(reading, field);
            } catch (const NumberedError& error) {
                seen += "<" + std::to_string(static_cast<int>(error.number)) + ">";
            }
        }
        return seen;
    };
    auto originalAt = [&](std::vector<std::int32_t> records) {
        std::string bytes;
        for (std::int32_t record : records) bytes += original[static_cast<std::size_t>(record - 1)];
        return bytes;
    };
    openRecordFile(reading, "BIG.S01", 1, 1, RecordAccess::Default);
    EXPECT_EQ(pass({1, 2, 3}), originalAt({1, 2, 3}));
    // Another writer changes the first bytes and four bytes of the second piece.
    FileHandle inPlace = -1;
    ASSERT_EQ(drives->open("A:\\BIG.S01", OpenAccess::ReadWrite, inPlace), SystemError::None);
    std::string changed = original.substr(0, 65540);
    changed.replace(0, 8, "ABCDEFGH");
    changed.replace(65536, 4, "WXYZ");
    ASSERT_EQ(drives->write(inPlace, changed.data(), changed.size()), SystemError::None);
    ASSERT_EQ(drives->close(inPlace), SystemError::None);
    // Records in the piece read before the change come from it; the next
    // piece is read as the file is now.
    EXPECT_EQ(pass({1, 2, 8, 65536}), originalAt({1, 2, 8, 65536}));
    EXPECT_EQ(pass({65537, 65538, 65539, 65540, 65541}), "WXYZ" + originalAt({65541}));
    // Back before that piece: a piece of its own, as the file is now.
    EXPECT_EQ(pass({1, 8, 9}), "AH" + originalAt({9}));
    closeChannels(reading);
    // The next opening reads the file as it is.
    openRecordFile(reading, "BIG.S01", 1, 1, RecordAccess::Default);
    EXPECT_EQ(pass({1, 2, 65537, 70000, 70001}), "ABW" + originalAt({70000}) + std::string(1, '\0'));
    closeChannels(reading);
}
