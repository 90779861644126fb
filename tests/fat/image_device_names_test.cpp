// Device names inside a floppy image, on every platform the program builds
// for (under wine too): a new entry never gets one, an existing file of such
// a name is just a file there. The image is made by the program's own FAT
// engine, since this runs where mtools may not.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fat/fat_file.h"
#include "fat/fat_folder.h"
#include "fat/fat_volume.h"
#include "fat/system_disk_image.h"
#include "files/channels.h"
#include "files/file_fixture.h"
#include "files/platform_system.h"

namespace {

class ImageDeviceNameTest : public ::testing::Test {
protected:
    TempDir folder;
    std::filesystem::path image = folder.path / "disk.img";
    PlatformFileSystem host;
    std::unique_ptr<DiskImage> drives;
    std::optional<Files> files;

    // A 360K floppy holding CON.S01 (written as XON.S01, then renamed in the bytes).
    void SetUp() override {
        FatVolume volume;
        ASSERT_EQ(mountVolume(formatFloppyImage(368640), volume), SystemError::None);
        FatEntry file;
        ASSERT_EQ(createEntry(volume, 0, "XON.S01", 0x20, DosStamp{}, file), SystemError::None);
        ASSERT_EQ(writeFatFile(volume, file, 0, "device-named", 12), SystemError::None);
        volume.image[file.slot] = 'C';
        writeFile(image, std::string(volume.image.begin(), volume.image.end()));
        drives = openDiskImage(image.string(), host).image;
        ASSERT_NE(drives, nullptr);
        files.emplace(Files{*drives, {}});
    }

    void TearDown() override {
        try {
            if (files) closeChannels(*files);
        } catch (const NumberedError&) {
        }
    }
};

}  // namespace

TEST_F(ImageDeviceNameTest, ANewEntryNeverGetsADeviceNameAndAnExistingOneIsAFile) {
    const std::string before = readFile(image);
    for (const std::string name : {"CON.O01", "nul", "Aux.S01", "PRN.V01", "com1.o01", "LPT9"}) {
        EXPECT_EQ(errorOf([&] {
                      openOutputFile(*files, name, 2);
                      writeBytes(*files, 2, "x");
                      closeChannels(*files, {2});
                  }),
                  75)
            << name;
        EXPECT_EQ(errorOf([&] { openRecordFile(*files, name, 1, 1, RecordAccess::Read); }), 75) << name;
        closeChannels(*files);
    }
    EXPECT_EQ(readFile(image), before);
    openRecordFile(*files, "con.s01", 1, 12, RecordAccess::Read);
    FieldRef field;
    bindFields(*files, 1, {{12, &field}});
    readNextRecord(*files, 1);
    EXPECT_EQ(fieldValue(*files, field), "device-named");
    closeChannels(*files, {1});
    std::vector<std::string> names;
    drives->readFolder("A:\\", [&](const FolderEntry& entry) {
        names.emplace_back(entry.name);
        return true;
    });
    EXPECT_EQ(names, std::vector<std::string>{"CON.S01"});
}
