// Drive A: from one file table, every other drive letter from another: with
// a disk image, A: is the image while the other letters stay the platform's
// own drives where the platform has drive letters (and "Device unavailable"
// where it has none).
#pragma once

#include "files/system.h"

// A table whose drive A: (and every path without a drive letter, and the
// current drive) is `driveA`'s, and whose other drives are `host`'s, each
// one only when `host` tells its current directory (NoDrive otherwise).
// Handles from either table come out as handles of the joined table.
FileSystem joinOtherDrives(FileSystem driveA, FileSystem host);
