/*
 * Records a folder's names that hold small letters, so that later output names can be compared
 * with them without another read.
 */
#include "files/folder_names.h"

#include <algorithm>

namespace {

constexpr std::size_t longestMadeName = 12;  // eight, the dot and three

}  // namespace

void startFolderNames(FolderNames& names, const std::string& folder) {
    names.folder = folder;
    names.spellings.clear();
}

// "Demo.o01" is kept; "DEMO.O01" has no small letter and "longname1.txt" has 13 characters, so
// both are passed over.
void keepFolderName(FolderNames& names, std::string_view entry) {
    if (entry.size() > longestMadeName) return;
    if (std::any_of(entry.begin(), entry.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        names.spellings.emplace_back(entry);
}

void readFolderNames(FileSystem& system, const std::string& folder, FolderNames& names) {
    startFolderNames(names, folder);
    const SystemError error = system.readFolder(folder, [&](const FolderEntry& entry) {
        keepFolderName(names, entry.name);
        return true;
    });
    // Drops entries gathered before the failure, so a partial list is not taken for a whole one.
    if (error != SystemError::None) startFolderNames(names, {});
}
