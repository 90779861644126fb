// A folder named as the disk image is refused as a folder on every platform
// (Windows opens one as a file with a plain "access denied").
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "fat/system_disk_image.h"
#include "files/platform_system.h"
#include "support/program_run.h"

TEST(DiskImageFolder, AFolderIsNoImageFileAndIsNamedAFolder) {
    TempDir folder;
    std::filesystem::create_directory(folder.path / "floppy.img");
    PlatformFileSystem host;
    const ImageOpening folderOpened = openDiskImage((folder.path / "floppy.img").string(), host);
    EXPECT_EQ(folderOpened.error, SystemError::IsAFolder);
    EXPECT_EQ(folderOpened.problem, ImageProblem::Unreadable);
    EXPECT_EQ(folderOpened.image, nullptr);
    EXPECT_EQ(openDiskImage((folder.path / "none.img").string(), host).error, SystemError::NotFound);
}
