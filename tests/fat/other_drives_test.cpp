// With a disk image as drive A:, the other drive letters are the host's own
// drives where the host has drive letters, and "Device unavailable" where it
// has none. The host here is a stand-in with one drive, C:, holding the image
// file and a few files of its own; its handles count from 0 as the image's do.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/listing.h"
#include "fat/fat_volume.h"
#include "fat/other_drives.h"
#include "fat/system_disk_image.h"
#include "files/channels.h"
#include "files/files.h"
#include "support/error_of.h"
#include "support/memory_file_system.h"
#include "support/memory_host.h"

namespace {

const std::string imagePath = "C:\\WORK\\DISK.IMG";

// What the host has of drives: C: alone, only the current drive (as POSIX),
// or no answer at all.
enum class HostDrives { DriveC, CurrentOnly, Unknown };

class OtherDrivesTest : public ::testing::Test {
protected:
    MemoryFileSystem host{"C:\\WORK", '\\'};
    std::unique_ptr<DiskImage> image;
    std::unique_ptr<OtherDrives> joined;
    FileSystem* drives = nullptr;  // the joined drives, or the image alone
    std::optional<Files> files;

    void SetUp() override {
        const auto bytes = formatFloppyImage(737280);
        host.addFile(imagePath, std::string(bytes.begin(), bytes.end()));
        host.addFile("C:\\WORK\\DATA.S01", "host bytes");
        host.freeBytes = 123456;
    }

    void TearDown() override {
        try {
            if (files) closeChannels(*files);
        } catch (const NumberedError&) {
        }
        attachConsole(memoryHost("", nullptr));
    }

    // The image's drives as the program makes them where the host has drive
    // letters; with `alone`, the image by itself, as where it has none.
    void useImage(HostDrives kind, bool alone = false) {
        if (kind == HostDrives::CurrentOnly) host.directories.erase('C');
        if (kind == HostDrives::Unknown) host.directories.clear();
        files.reset();
        joined.reset();
        image = openDiskImage(imagePath, host).image;
        ASSERT_NE(image, nullptr);
        if (!alone) joined = std::make_unique<OtherDrives>(*image, host);
        drives = joined ? static_cast<FileSystem*>(joined.get()) : image.get();
        files.emplace(Files{*drives, {}});
    }

    std::vector<std::string> hostNames() const {
        std::vector<std::string> names;
        for (const MemoryEntry& entry : host.entries)
            if (entry.kind == FileKind::Regular) names.push_back(entry.path);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string hostFile(const std::string& path) { return host.find(path)->bytes; }

    std::string listing(const std::string& pattern) {
        std::string out;
        attachConsole(memoryHost("", &out));
        listDirectory(*files, pattern);
        flushConsole();
        return out;
    }

    std::string recordOn(int channel, int length) {
        FieldRef field;
        bindFields(*files, channel, {{length, &field}});
        readNextRecord(*files, channel);
        return fieldValue(*files, field);
    }

    // As the dialogue writes a group file: the image saved after it.
    void writeThrough(const std::string& name, const std::string& bytes) {
        savingAfter(image.get(), [&] {
            openOutputFile(*files, name, 3);
            writeBytes(*files, 3, bytes);
            closeChannels(*files, {3});
        });
    }
};

}  // namespace
TEST_F(OtherDrivesTest, DriveAIsTheImageAndTheOtherLettersAreTheHostsDrives) {
    useImage(HostDrives::DriveC);
    std::string path;
    EXPECT_EQ(drives->currentDirectory(0, path), SystemError::None);
    EXPECT_EQ(path, "A:\\");
    EXPECT_EQ(drives->currentDirectory('a', path), SystemError::None);
    EXPECT_EQ(path, "A:\\");
    EXPECT_EQ(drives->currentDirectory('c', path), SystemError::None);
    EXPECT_EQ(path, "C:\\WORK");
    EXPECT_EQ(drives->currentDirectory('B', path), SystemError::NoDrive);

    // A file on each drive open at once, both handle 0 underneath.
    writeThrough("SETUP.S01", "image bytes");
    openRecordFile(*files, "SETUP.S01", 1, 11, RecordAccess::Read);
    openRecordFile(*files, "c:data.s01", 2, 10, RecordAccess::Read);
    EXPECT_EQ(recordOn(2, 10), "host bytes");
    EXPECT_EQ(recordOn(1, 11), "image bytes");
    closeChannels(*files, {1, 2});
    openRecordFile(*files, "C:\\WORK\\DATA.S01", 1, 4, RecordAccess::Read);
    EXPECT_EQ(recordOn(1, 4), "host");
    closeChannels(*files, {1});
    EXPECT_EQ(errorOf([&] { openRecordFile(*files, "B:DATA.S01", 1, 1, RecordAccess::Read); }), 68);

    // Written on C:, through the host's own safe replace; the image gains nothing.
    const std::string imageBefore = hostFile(imagePath);
    writeThrough("C:VOICE.O01", "to the host");
    EXPECT_EQ(hostFile("C:\\WORK\\VOICE.O01"), "to the host");
    EXPECT_EQ(hostFile(imagePath), imageBefore);
    FoundEntry found;
    EXPECT_EQ(drives->lookup("A:\\", "VOICE.O01", found), SystemError::NotFound);
    writeThrough("A:VOICE.O01", "to the image");
    EXPECT_EQ(drives->lookup("A:\\", "VOICE.O01", found), SystemError::None);
    EXPECT_EQ(hostFile("C:\\WORK\\VOICE.O01"), "to the host");
    const std::vector<std::string> left{"C:\\WORK\\DATA.S01", imagePath, "C:\\WORK\\VOICE.O01"};
    EXPECT_EQ(hostNames(), left);
    // A rename never moves a file from one drive to another.
    EXPECT_EQ(drives->replace("A:\\VOICE.O01", "C:\\WORK\\OTHER.O01"), SystemError::NotPermitted);
}

TEST_F(OtherDrivesTest, TheListingOfAnotherDriveShowsItsDirectoryAndFreeSpace) {
    useImage(HostDrives::DriveC);
    EXPECT_EQ(listing("C:*.S01"), "C:\\WORK\nDATA    .S01      \n 123456 Bytes free\n");
    writeThrough("SETUP.S01", "image bytes");
    std::int64_t imageFree = 0;
    ASSERT_EQ(drives->freeSpace("A:\\", imageFree), SystemError::None);
    EXPECT_EQ(listing("*.S01"), "A:\\\nSETUP   .S01      \n " + std::to_string(imageFree) + " Bytes free\n");
}

TEST_F(OtherDrivesTest, AHostWithoutDriveLettersHasNoOtherDrive) {
    for (const auto& [kind, alone] : {std::pair{HostDrives::CurrentOnly, false}, std::pair{HostDrives::Unknown, false},
                                      std::pair{HostDrives::DriveC, true}}) {
        SCOPED_TRACE(static_cast<int>(kind) + (alone ? 10 : 0));
        useImage(kind, alone);
        std::string path;
        EXPECT_EQ(drives->currentDirectory('C', path), SystemError::NoDrive);
        EXPECT_EQ(drives->currentDirectory(0, path), SystemError::None);
        EXPECT_EQ(path, "A:\\");
        EXPECT_EQ(errorOf([&] { openRecordFile(*files, "C:DATA.S01", 1, 1, RecordAccess::Read); }), 68);
        EXPECT_EQ(errorOf([&] { openOutputFile(*files, "C:VOICE.O01", 3); }), 68);
        EXPECT_EQ(errorOf([&] { listing("C:*.*"); }), 68);
        // The path itself, as the listing or a caller may hand it on.
        FileHandle handle = -1;
        EXPECT_EQ(drives->open("C:\\WORK\\DATA.S01", OpenAccess::ReadOnly, handle), SystemError::NoDrive);
        std::int64_t bytes = 0;
        EXPECT_EQ(drives->freeSpace("C:\\WORK", bytes), SystemError::NoDrive);
    }
    EXPECT_EQ(host.find("C:\\WORK\\VOICE.O01"), nullptr);
}
