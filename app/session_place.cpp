/*
 * Chooses the session's place from the command line: --disk first, then the path argument, tried
 * as a folder before it is tried as an image.
 */
#include "app/session_place.h"

#include "files/error_numbers.h"
#include "files/standard_streams.h"

bool enterSessionPlace(FileSystem& host, const CommandLine& commandLine, AttachedImage& image) {
    if (!commandLine.diskImage.empty()) return attachDiskImage(host, commandLine.diskImage, image);
    // With neither given, the session stays in the current folder and `image` keeps its null disk.
    if (commandLine.path.empty()) return true;
    const SystemError entered = host.enterWorkingFolder(commandLine.path);
    if (entered == SystemError::None) return true;
    // Not a folder, or nothing there: the image's opening says which.
    if (entered == SystemError::NotAFolder || entered == SystemError::NotFound) {
        return attachDiskImage(host, commandLine.path, image, ImageNamed::ByPath);
    }
    writeStandard(StandardStream::Errors, "tx2velkara: " + commandLine.path + ": " + folderReasonFor(entered) + "\n");
    return false;
}
