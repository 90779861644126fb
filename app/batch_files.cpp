#include "app/batch_files.h"

#include <algorithm>

#include "app/batch_plan.h"
#include "console/listing_entries.h"
#include "files/errors.h"
#include "files/names.h"
#include "files/system.h"
#include "files/text.h"

namespace {

constexpr std::string_view setupPattern = "*.S??";

}  // namespace

bool nameExists(FileSystem& system, std::string_view name) {
    const std::string path = locateFile(system, resolveName(system, name, false));
    FileHandle handle = -1;
    const SystemError error = system.open(path, OpenAccess::ReadOnly, handle);
    if (error == SystemError::None) system.close(handle);
    // Only these two errors mean absent. A file that is there but refuses to open counts as
    // present, so the reader that follows can report the real reason.
    return error != SystemError::NotFound && error != SystemError::NotAFolder;
}

std::string currentFolder(FileSystem& system) {
    return locateFolder(system, resolveName(system, setupPattern, true));
}

std::vector<std::string> listedSetupFiles(FileSystem& system) {
    // Named as the dialogue's listing names what it cannot list: the pattern
    // in the folder.
    std::string folder;
    const std::string about = system.currentDirectory(0, folder) == SystemError::None
                                  ? std::string(setupPattern) + " in " + folder
                                  : std::string(setupPattern);
    std::vector<std::string> names;
    // The listing's own entries, by the names it shows: what it shows is
    // what the dialogue offers.
    for (const ListingEntry& entry :
         namingErrors(about, [&] { return matchingEntries(system, currentFolder(system), setupPattern); })) {
        if (entry.folder) continue;
        std::string name = shownName(entry);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    if (names.empty()) raiseFileError(ErrorNumber::FileNotFound, about);
    return setupFileOrder(names);
}
