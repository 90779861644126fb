// A folder named as the disk image is refused as a folder on every platform
// (Windows opens one as a file with a plain "access denied").
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "files/platform_system.h"
#include "fat/system_disk_image.h"
#include "support/program_run.h"

TEST(DiskImageFolder, AFolderIsNoImageFileAndIsNamedAFolder) {
    TempDir folder;
    std::filesystem::create_directory(folder.path / "floppy.img");
    PlatformFileSystem host;
    std::unique_ptr<FileSystem> drives;
    EXPECT_EQ(openDiskImage((folder.path / "floppy.img").string(), host, drives), SystemError::IsAFolder);
    EXPECT_EQ(openDiskImage((folder.path / "none.img").string(), host, drives), SystemError::NotFound);
}
