#include "app/disk_image.h"

#include "files/standard_streams.h"
#include "files/system.h"
#include "files/system_disk_image.h"

namespace {

std::string reasonFor(SystemError error) {
    switch (error) {
    case SystemError::NotFound:
    case SystemError::NotAFolder:
        return "no such file";
    case SystemError::AccessDenied:
    case SystemError::NotPermitted:
        return "permission denied";
    case SystemError::IsAFolder:
        return "a folder, not a disk image file";
    case SystemError::TooLarge:
        return "larger than 32 MiB, which no floppy image is";
    case SystemError::LinkLoop:
        return "too many levels of links";
    case SystemError::Other:
        return "not a regular file";
    default:
        return "cannot be read";
    }
}

}  // namespace

bool attachDiskImage(const std::string& imagePath, ImageNamed named) {
    FileSystem image;
    // The platform's own table stays the image file's host.
    const SystemError error = openDiskImage(imagePath, fileSystem(), image);
    std::string reason;
    if (named == ImageNamed::byPath && (error == SystemError::NotFound || error == SystemError::NotAFolder)) {
        reason = "no such file or folder";
    } else if (error != SystemError::None) {
        reason = reasonFor(error);
    } else if (std::int64_t bytes = 0;
               named == ImageNamed::byPath && image.freeSpace("A:\\", bytes) == SystemError::UnknownMedium) {
        // Contents that are no floppy's answer every call so, the free space first.
        reason = "not a floppy image";
    }
    if (!reason.empty()) {
        writeStandard(StandardStream::Errors, "tx2velkara: " + imagePath + ": " + reason + "\n");
        return false;
    }
    fileSystem() = image;
    return true;
}
