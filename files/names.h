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

struct ResolvedName {
    std::string path;                  // the full path, folders and last component joined by the seam's separator
    char drive = 0;                    // the drive the name names ('A'..'Z'), 0 for the current one
    std::string root;                  // the drive of the path as the platform writes it ("C:"), empty without drives
    std::vector<std::string> folders;  // folder names from the root down
    std::size_t hostFolders = 0;       // the leading folders taken from the working directory as they are
    std::string last;                  // the file name or pattern; empty when the name ends at a folder
    bool hasWildcard = false;
};

// Resolves `name` against the current directory of its drive (a drive prefix
// "A:" names one; the seam says which drives there are). Raises 52 for an
// empty name (an empty pattern is allowed when `forListing`), 68 when the
// drive's current directory cannot be obtained (a drive the platform does not
// have included), 64 for a name that breaks the rules (wildcards are allowed
// only when `forListing`).
ResolvedName resolveName(std::string_view name, bool forListing);

// One component brought into its resolved form (upper case, dot after eight
// characters, extension of at most three); raises 64 when it holds a second
// dot. Characters are not checked here.
std::string resolveComponent(std::string_view component);

// Whether `name` is a single component that the resolution takes back
// unchanged apart from the folding of letters.
bool isResolvableName(std::string_view name);

// Letters a to z folded to upper case, nothing else changed.
std::string foldUpper(std::string_view text);

// The entry of `folder` that `component` names: the entry of exactly that
// spelling, else the first in byte order that differs from it only in case,
// else `component` itself (a file about to be created). A folder that cannot
// be read counts as holding no such entry.
std::string findEntry(const std::string& folder, const std::string& component);

// The system path of the name's folder, each folder that the name contributes
// found by `findEntry`.
std::string locateFolder(const ResolvedName& name);

// The system path of the named file: its folder, then its last component found
// by `findEntry`.
std::string locateFile(const ResolvedName& name);
