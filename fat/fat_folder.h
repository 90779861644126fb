// Folders of a mounted volume: their entries in the folder's own order,
// lookup by path (letters compared without regard to case), and the entry
// changes that creating, removing and renaming files need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "fat/fat_volume.h"

// One short-name entry. `folder` and `slot` say where it is stored, so that a
// later change finds it again.
struct FatEntry {
    std::string name;  // "NAME.EXT" as stored, blanks cut; "." and ".." as they are
    unsigned attributes = 0;
    std::uint32_t firstCluster = 0;
    std::uint32_t size = 0;
    std::uint32_t folder = 0;  // first cluster of the folder holding it; 0 for the root folder
    std::size_t slot = 0;      // byte offset of the entry in the image; 0 for the root folder itself
};

// A date and a time in the DOS form of directory entries.
struct DosStamp {
    std::uint16_t date = 0x21;  // 1980-01-01
    std::uint16_t time = 0;
};

// The root folder as an entry (a folder with no slot of its own).
FatEntry rootFolderEntry();

// Calls `each` for every entry of the folder starting at `folder` (0: the
// root folder) until it returns false: deleted and long-name entries left
// out, the volume label and "." and ".." kept; an entry starting with byte 0
// ends the folder.
SystemError listFolder(const FatVolume& volume, std::uint32_t folder,
                       const std::function<bool(const FatEntry&)>& each);

// Finds the entry that `path` names from the root ('\\' or '/' between names;
// "" is the root folder). NotFound, NotAFolder for a file in the middle,
// DeviceFault for a folder that holds itself or one above it.
SystemError findPath(const FatVolume& volume, std::string_view path, FatEntry& entry);

// Finds `name` in one folder (the volume label is no file).
SystemError findInFolder(const FatVolume& volume, std::uint32_t folder, std::string_view name, FatEntry& entry);

// The entry stored at `slot` as it is now.
FatEntry readEntry(const FatVolume& volume, std::uint32_t folder, std::size_t slot);

// Every change below is refused with DeviceFault on a damaged volume.

// Adds an empty entry named `name` (8.3, stored in upper case) to the folder.
// Exists when the name is taken, NoSpace when the root folder is full or no
// cluster is left to grow a sub-folder, NameTooLong for a name that has no
// 8.3 form, NotPermitted for a device name (CON, NUL, AUX, PRN, COM1-COM9,
// LPT1-LPT9, with any extension). Long-name entries left in front of the
// slot taken are marked deleted.
SystemError createEntry(FatVolume& volume, std::uint32_t folder, std::string_view name, unsigned attributes,
                        DosStamp stamp, FatEntry& created);

// Frees a file's clusters and marks its entry, and the long-name entries in
// front of it, deleted. IsAFolder for a folder.
SystemError removeEntry(FatVolume& volume, const FatEntry& entry);

// Gives an entry a new name and attributes in the same folder; the long-name
// entries in front of it no longer fit and are marked deleted. NotPermitted
// for a device name, as for a new entry.
SystemError renameEntry(FatVolume& volume, FatEntry& entry, std::string_view name, unsigned attributes);

// Writes the entry's first cluster and size back to its slot.
void storeEntry(FatVolume& volume, const FatEntry& entry);
