// The directory listing: the folder's line, the cells of the matching
// entries four to a line, and the free space.
#include "console/listing.h"

#include "console/console.h"
#include "files/errors.h"
#include "files/names.h"
#include "files/system.h"

void listDirectory(std::string_view pattern) {
    // Everything that can fail before the first output is settled first.
    const ResolvedName resolved = resolveName(pattern, true);
    std::string workingDirectory;
    if (fileSystem().currentDirectory(resolved.drive, workingDirectory) != SystemError::None) raiseError(68);

    printHostLine(workingDirectory);
    const std::string folder = locateFolder(resolved);
    const std::string wanted = resolved.last.empty() ? "*.*" : resolved.last;
    for (const std::string& cell : matchingCells(folder, wanted)) {
        printText(cell);
        if (consoleColumn() + listingCellWidth >= consoleWidth) printLine("");
    }
    printLine("");
    printInteger(freeBytes(folder));
    printLine("Bytes free");
}
