#include "app/session_place.h"

#include "app/disk_image.h"
#include "files/standard_streams.h"
#include "files/working_folder.h"

namespace {

std::string folderRefusal(SystemError error) {
    switch (error) {
    case SystemError::AccessDenied:
        return "permission denied";
    case SystemError::LinkLoop:
        return "too many levels of links";
    case SystemError::NameTooLong:
        return "name too long";
    case SystemError::NoMedium:
        return "no disk in the drive";
    default:
        return "cannot be entered";
    }
}

}  // namespace

bool enterSessionPlace(FileSystem& host, const CommandLine& commandLine, std::unique_ptr<FileSystem>& image) {
    if (!commandLine.diskImage.empty()) return attachDiskImage(host, commandLine.diskImage, image);
    if (commandLine.path.empty()) return true;
    const SystemError entered = enterWorkingFolder(commandLine.path);
    if (entered == SystemError::None) return true;
    // Not a folder, or nothing there: the image's opening says which.
    if (entered == SystemError::NotAFolder || entered == SystemError::NotFound) {
        return attachDiskImage(host, commandLine.path, image, ImageNamed::byPath);
    }
    writeStandard(StandardStream::Errors, "tx2velkara: " + commandLine.path + ": " + folderRefusal(entered) + "\n");
    return false;
}
