// Drive letters around a floppy image: where the host has them (Windows),
// drive A: is the image and every other letter the host's own drive; where it
// has none (POSIX, the page), the image is the whole file system, with no
// layer in front of it.
#pragma once

#include <memory>

#include "fat/system_disk_image.h"

// The file system of the drives around `image`, served by `host`, which both
// must outlive; null where the host has no drive letters.
std::unique_ptr<FileSystem> joinOtherDrives(DiskImage& image, FileSystem& host);
