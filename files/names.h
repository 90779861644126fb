// File names: every name the program opens and every pattern it lists is
// resolved into a full path first, with its last component folded to upper
// case in the 8.3 form. Resolution never touches the file; `locateFolder` and
// `locateFile` then find the entries that the name means on a file system that
// distinguishes case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/folder_names.h"
#include "files/system.h"

struct ResolvedName {
    std::string path;                  // the full path in the platform's form ("/A/B", "A:\\A\\B")
    std::string root;                  // where it starts: "/", or a drive's root such as "A:\\"
    std::vector<std::string> folders;  // folder names from the root down
    std::size_t hostFolders = 0;       // the leading folders taken from the working directory as they are
    std::string last;                  // the file name or pattern; empty when the name ends at a folder
    bool hasWildcard = false;
    std::string workingDirectory;      // as the system gave it for this resolution; empty for a name from the root
};

// Resolves `name` against `system`'s working directory of its drive (a prefix such
// as "A:" names one; without it the current drive). Raises BadFileNameOrNumber for
// an empty name (an empty pattern is allowed when `forListing`), DeviceUnavailable
// when the drive's working directory cannot be obtained (a drive the platform does
// not have), BadFileName for a name that breaks the rules (wildcards are allowed
// only when `forListing`).
ResolvedName resolveName(FileSystem& system, std::string_view name, bool forListing);

// `entry` in `folder`, both in the platform's form: one separator between
// them, none added after a root ("/", "A:\\").
std::string appendName(char separator, const std::string& folder, const std::string& entry);

// Whether `name` starts with a drive prefix such as "A:" (any byte before
// the colon: what it names is the resolution's concern).
bool hasDrivePrefix(std::string_view name);

// Whether `name` holds only bytes that the resolution takes in a name: no
// control character, byte from 127 up, wildcard or forbidden character (a
// colon only in a drive prefix). One that holds any names no file in a disk.
bool isTypableName(std::string_view name);

// Whether `name` is a single component that the resolution takes back
// unchanged apart from the folding of letters.
bool isResolvableName(std::string_view name);

// The entry of `folder` that `component` names: the entry of exactly that
// spelling, else the first in byte order that differs from it only in case,
// else `component` itself (a file about to be created). A folder that cannot
// be read counts as holding no such entry.
std::string findEntry(FileSystem& system, const std::string& folder, const std::string& component,
                      const FolderNames* kept = nullptr);

// `findEntry` after the entry of exactly that spelling was not found: the
// first in byte order that differs only in case, else `component` itself.
// Where `kept` is the record of that folder, its entries are searched instead
// of the folder.
std::string findOtherSpelling(FileSystem& system, const std::string& folder, const std::string& component,
                              const FolderNames* kept = nullptr);

// The system path of the name's folder, each folder that the name contributes
// found by `findEntry`.
std::string locateFolder(FileSystem& system, const ResolvedName& name, const FolderNames* kept = nullptr);

// The system path of the named file: its folder, then its last component found
// by `findEntry` (another spelling looked for in `kept` where it is the
// record of that folder).
std::string locateFile(FileSystem& system, const ResolvedName& name, const FolderNames* kept = nullptr);

// Keeps in `names` the entries of the current folder of `system`, read once:
// nothing is read while `names` already is the record of that folder.
void keepCurrentFolderNames(FileSystem& system, FolderNames& names);
