// Which file a path names, so that two paths are compared as files rather
// than as spellings: a file the run reads must never be what a group file
// replaces, whatever names, links or case lead to it.
#pragma once

#include <cstdint>
#include <string>

#include "files/system.h"

struct FileKey {
    bool found = false;         // something is there (links followed)
    bool numbered = false;      // the file system gave the device and the file number
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    std::string place;          // where it has none: the medium's name and the full path, links followed
};

// The key of the file at `path` (a full path of `system`); not `found` when
// nothing is there.
FileKey fileKeyOf(FileSystem& system, const std::string& path);

// Whether both keys name one file that is there.
bool isSameFile(const FileKey& a, const FileKey& b);
