// What the directory listing shows, apart from the printing: which entries
// match, and the cell the printer makes of each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/folder_names.h"
#include "files/system.h"

inline constexpr int listingCellWidth = 18;

// One entry's cell: the name before its first dot in 8 columns, the dot and
// extension in 4, then "<DIR> " for a folder or six blanks. Names are shown
// in upper case.
std::string listingCell(std::string_view name, bool isDirectory);

// Whether `name` matches the 8.3 `pattern` (`*` and `?` as wildcards, letters
// compared without regard to case): both are compared as a name field of 8
// and an extension field of 3, filled with blanks.
bool matchesPattern(std::string_view pattern, std::string_view name);

// Whether an entry is shown at all: names beginning with "." are hidden, and
// only names that can be typed back unchanged as one 8.3 name are listed.
bool isListedEntry(std::string_view name);

// One entry the listing shows.
struct ListingEntry {
    std::string name;     // as the folder holds it
    bool folder = false;  // shown as a folder ("<DIR> "): the directory is its only attribute
};

// The cell of a listed entry.
std::string listingCell(const ListingEntry& entry);

// The name a listed entry is shown under, as it can be typed back: upper
// case, without the blanks that fill its cell's fields.
std::string shownName(const ListingEntry& entry);

// The entries of `folder` that match `pattern`, in the order the folder
// yields them. Entries marked hidden or system and the volume label are left
// out. Raises FileNotFound when none matches or the folder does not exist, and the
// numbered error of any other fault. Every entry read, before any is left
// out, goes into `seen` when it is given.
std::vector<ListingEntry> matchingEntries(FileSystem& system, const std::string& folder, std::string_view pattern,
                                          FolderNames* seen = nullptr);

// Bytes free to the user on the file system that holds `folder`.
std::int64_t freeBytes(FileSystem& system, const std::string& folder);
