// The directory listing: the folder's line, the cells of the matching
// entries four to a line, and the free space.
#include "console/listing.h"

#include "console/console.h"
#include "console/listing_entries.h"
#include "files/errors.h"
#include "files/files.h"
#include "files/names.h"
#include "files/system.h"

void listDirectory(Files& files, std::string_view pattern) {
    // Everything that can fail before the first output is settled first.
    const ResolvedName resolved = resolveName(files.system, pattern, true);
    // The working directory is asked for once per listing (never kept from
    // one listing to the next: the folder may be renamed in between).
    std::string workingDirectory = resolved.workingDirectory;
    if (workingDirectory.empty() && files.system.currentDirectory(0, workingDirectory) != SystemError::None)
        raiseFileError(ErrorNumber::DeviceUnavailable, pattern);

    printHostLine(workingDirectory);
    const std::string folder = locateFolder(files.system, resolved);
    const std::string wanted = resolved.last.empty() ? "*.*" : resolved.last;
    // A listing's failures (nothing found, a folder that cannot be read) are
    // about the pattern in the folder of the listing's line.
    namingErrors(wanted + " in " + workingDirectory, [&] {
        for (const ListingEntry& entry : matchingEntries(files.system, folder, wanted, &files.listed)) {
            printText(listingCell(entry));
            if (consoleColumn() + listingCellWidth >= consoleWidth) printLine("");
        }
        printLine("");
        printInteger(freeBytes(files.system, folder));
    });
    printLine("Bytes free");
}
