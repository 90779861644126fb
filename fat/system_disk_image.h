// The file seam over a floppy image: drive A: is the image, held whole in
// memory, with its root as the current directory. The other drive letters
// are the host's own drives where the host has drive letters (Windows), and
// "Device unavailable" where it has none (POSIX). The image in memory changes
// by whole operations, each ending in a commit: a group file put in place (its
// temporary entry, its bytes and its replace), an empty file made for a
// missing name, a file removed. A failed operation goes back to the last
// commit, and the open files made or written in it are dead (BadHandle). Each
// commit then replaces the image file whole: written to a temporary file
// beside it, flushed, and renamed over it, all through the host's own file
// system, so that a run that is killed leaves the last commit saved. When the
// host fails that save, the image in memory goes back to what the image file
// holds and the host's error is raised as a numbered error naming the image
// file as given (61 for a full medium, a quota or a file-size limit, 70 for
// any refusal, 57 otherwise): it is the image file's error, not the caller's.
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
//
// With `saving` whenAsked (a batch run of many changes), the changes stay in
// memory and reach the image file only through saveHeldImage.
enum class ImageSaving { afterEachChange, whenAsked };
SystemError openDiskImage(const std::string& imagePath, FileSystem& host, std::unique_ptr<FileSystem>& system,
                          ImageSaving saving = ImageSaving::afterEachChange);

// Brings the image file of an image opened with whenAsked up to its last
// commit, in one save. A failed save is raised as every save's is (above):
// the image file stays as it was, and the image in memory goes back to it.
void saveHeldImage(FileSystem& system);

// Whether the walk over every chain at loading found the image damaged: its
// reads go on, and every change is refused (57).
bool isDamagedImage(FileSystem& system);
