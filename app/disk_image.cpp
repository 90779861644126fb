#include "app/disk_image.h"

#include "files/error_numbers.h"
#include "files/standard_streams.h"
#include "fat/system_disk_image.h"

bool attachDiskImage(FileSystem& host, const std::string& imagePath, std::unique_ptr<FileSystem>& image,
                     ImageNamed named) {
    const SystemError error = openDiskImage(imagePath, host, image);
    std::string reason;
    if (named == ImageNamed::byPath && (error == SystemError::NotFound || error == SystemError::NotAFolder)) {
        reason = "no such file or folder";
    } else if (error != SystemError::None) {
        reason = imageReasonFor(error);
    } else if (std::int64_t bytes = 0;
               named == ImageNamed::byPath && image->freeSpace("A:\\", bytes) == SystemError::UnknownMedium) {
        // Contents that are no floppy's answer every call so, the free space first.
        reason = "not a floppy image";
    }
    if (reason.empty()) return true;
    image.reset();
    writeStandard(StandardStream::Errors, "tx2velkara: " + imagePath + ": " + reason + "\n");
    return false;
}
