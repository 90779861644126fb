#include "app/disk_image.h"

#include "files/standard_streams.h"
#include "files/system.h"
#include "files/system_disk_image.h"

std::string diskImageReason(SystemError error) {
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

bool attachDiskImage(const std::string& imagePath) {
    FileSystem image;
    // The platform's own table stays the image file's host.
    const SystemError error = openDiskImage(imagePath, fileSystem(), image);
    if (error != SystemError::None) {
        writeStandard(StandardStream::Errors, "tx2velkara: " + imagePath + ": " + diskImageReason(error) + "\n");
        return false;
    }
    fileSystem() = image;
    return true;
}
