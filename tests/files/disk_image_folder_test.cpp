// A folder named as the disk image is refused as a folder on every platform
// (Windows opens one as a file with a plain "access denied").
#include <gtest/gtest.h>

#include <filesystem>

#include "files/system_disk_image.h"
#include "support/program_run.h"

TEST(DiskImageFolder, AFolderIsNoImageFileAndIsNamedAFolder) {
    TempDir folder;
    std::filesystem::create_directory(folder.path / "floppy.img");
    FileSystem table;
    EXPECT_EQ(openDiskImage((folder.path / "floppy.img").string(), systemFileSystem(), table),
              SystemError::IsAFolder);
    EXPECT_EQ(openDiskImage((folder.path / "none.img").string(), systemFileSystem(), table), SystemError::NotFound);
}
