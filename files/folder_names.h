// What a folder held when it was last read, kept for the names the program
// then makes there: a new output name is checked against it for another
// spelling instead of reading the folder again. A listing fills it as it
// reads (every entry, before its filter); a file another program makes after
// that is not seen, and the new file is then made under its upper-case name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/system.h"

struct FolderNames {
    std::string folder;                  // the folder's system path; empty: none kept
    std::vector<std::string> spellings;  // its entries that another spelling of a made name could be
};

// Starts the record of `folder`, holding nothing yet.
void startFolderNames(FolderNames& names, const std::string& folder);

// Keeps `entry` when it could be another spelling of a name the program makes
// (one with a small letter, short enough to fold into an 8.3 name): the others
// are found by looking the name up.
void keepFolderName(FolderNames& names, std::string_view entry);

// Reads the whole of `folder` into `names`; a folder that cannot be read
// leaves no record.
void readFolderNames(FileSystem& system, const std::string& folder, FolderNames& names);
