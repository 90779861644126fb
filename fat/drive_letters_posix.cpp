// No drive letters: the image is the file system.
#include "fat/drive_letters.h"

std::unique_ptr<FileSystem> joinOtherDrives(DiskImage&, FileSystem&) { return nullptr; }
