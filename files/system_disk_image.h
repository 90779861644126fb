// The file seam over a floppy image: drive A: is the image, held whole in
// memory, with its root as the current directory. The other drive letters
// are the host's own drives where the host has drive letters (Windows), and
// "Device unavailable" where it has none (POSIX). After each change the
// whole image replaces the image file: written to a temporary file beside it,
// flushed, and renamed over it, all through the host's own file system, so that a
// run that is killed leaves the last good image.
#pragma once

#include <memory>
#include <string>

#include "files/system.h"

// Reads the image file at `imagePath` through `host` (a link is followed to
// its file, which is what gets replaced) and makes `system` a file system over
// it, drive A:, beside the host's other drives (other_drives.h). `host` must
// outlive it. Fails with the host's error when the file cannot be read, IsAFolder or
// Other when it is not a regular file, TooLarge beyond 32 MiB. An image whose
// contents are no FAT12 or FAT16 volume is taken, and every operation on it
// then fails with UnknownMedium; an image file that cannot be written is a
// write-protected disk (ReadOnly at the first change).
// With `saving` whenAsked (a batch run of many changes), the changes stay in
// memory and reach the image file only through saveHeldImage.
enum class ImageSaving { afterEachChange, whenAsked };
SystemError openDiskImage(const std::string& imagePath, FileSystem& host, std::unique_ptr<FileSystem>& system,
                          ImageSaving saving = ImageSaving::afterEachChange);

// Brings the image file of an image opened with whenAsked up to every change
// made so far, in one save. The host's error when it fails: the image file is
// then as it was, and so is the image in memory.
SystemError saveHeldImage(FileSystem& system);
