// The floppy image's file on the host: read whole at the start, and replaced
// whole after each change by way of a temporary file beside it, flushed and
// renamed over it, so that a run that is killed leaves the last good image.
// A save holds the file's lock against other runs of this program from
// before the temporary file is made until the folder is flushed. Before the
// move, with the temporary file written and flushed, the file must still hold
// the bytes loaded or last saved, as an editor will not save over a file
// changed on disk: what another program put there is never lost, unless it
// writes in the last moment between that reading and the move. Everything
// goes through the host's own file system.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "fat/fat_volume.h"
#include "files/system.h"

struct DiskImageFile {
    FileSystem* host = nullptr;       // the platform's file system
    std::string path;                 // the image file, links followed
    std::string folder;               // the folder holding it, for the temporary file
    bool writable = true;             // false when the host refused writing it
    FileIdentity identity;            // the file loaded or last saved
    std::uint64_t placed = 0;         // saves that put their image in place, reported or not
    std::chrono::milliseconds lockWait{10000};  // how long a save waits for another run's lock
};

// Opens `path` through `host` (following a link to its file) and reads it
// whole into `bytes`. The host's error when it cannot be read, IsAFolder
// or Other when it is not a regular file, TooLarge beyond 32 MiB. A file that
// the host lets be read only is taken, not writable.
SystemError loadDiskImageFile(const std::string& path, FileSystem& host, DiskImageFile& file,
                              std::vector<std::uint8_t>& bytes);

// Replaces the file's contents with `image` when they differ. What the file
// holds (loaded or last saved) is `image` with the earlier bytes of the
// `unsaved` blocks put back: no second copy of the image is kept. ReadOnly when
// the host refuses; InUse when another run holds the file's lock for longer
// than `lockWait`; Changed when the file is no longer the one loaded or last
// saved (another identity, or other bytes: an identity that stayed the same
// proves nothing where times are kept to the second). The host's error
// otherwise. The file is then as before, but for a folder that could not be
// flushed after the move: the new image is in place (`placed` counts it).
SystemError saveDiskImageFile(DiskImageFile& file, const std::vector<std::uint8_t>& image,
                              const WrittenBlocks& unsaved);
