// Drive A: the image, the other letters the host's.
#include "fat/drive_letters.h"

#include "fat/other_drives.h"

std::unique_ptr<FileSystem> joinOtherDrives(DiskImage& image, FileSystem& host) {
    return std::make_unique<OtherDrives>(image, host);
}
